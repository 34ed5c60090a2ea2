/*
 * Parses project text line by line into a Project. Each trimmed line is blank, a comment, a
 * [section] header or a "column = value" assignment. Parser tracks the open section, its schema
 * table and the keys given in it. A header resets those keys and, for a row table, appends an
 * empty row that later assignments fill. Values are read as raw text (bare, quoted or @file:) and
 * then typed by the column they target. @file: paths become blob numbers in the order they first
 * appear. Every error throws PackError prefixed with the source name and the current line number.
 */
#include "ProjectFile.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Schema.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// ASCII-only lower-casing; casting to unsigned char keeps bytes above 127 valid arguments for
// std::tolower.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only space and tab count as blanks, because Parse has already removed a trailing CR before lines
// get here.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// What the right-hand side of a line said, before the column's type gives it meaning.
struct RawValue {
  // Typed turns File into a blob number and treats Bare and Quoted text alike, which is why quotes
  // around an integer are accepted.
  enum Kind { Bare, Quoted, File } kind = Bare;
  std::string text;
};

class Parser {
 public:
  // baseDir resolves relative @file paths; source only labels error messages.
  Parser(std::string baseDir, std::string source)
      : baseDir_(std::move(baseDir)), source_(std::move(source)) {}

  Project Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      ++lineNo_;
      // The UTF-8 byte order mark is stripped from the first line only, so an editor-saved file
      // still begins with a valid header.
      if (lineNo_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ParseLine(line);
    }
    return std::move(project_);
  }

 private:
  enum class Section { None, Container, Project, Table };

  // Because it is [[noreturn]], callers such as ReadQuoted may end after Fail without a return
  // statement.
  [[noreturn]] void Fail(const std::string& message) const {
    throw PackError(source_ + ":" + std::to_string(lineNo_) + ": " + message);
  }

  void ParseLine(const std::string& raw) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') return;
    if (line[0] == '[') return OpenSection(line);
    const auto eq = line.find('=');
    if (eq == std::string::npos) Fail("expected \"column = value\" or \"[section]\"");
    const std::string key = Trim(std::string_view(line).substr(0, eq));
    if (key.empty()) Fail("a column name is missing before '='");
    // Only the first '=' splits the line, so "title = a = b" assigns "a = b".
    Assign(key, ParseValue(std::string_view(line).substr(eq + 1)));
  }

  void OpenSection(const std::string& line) {
    const auto close = line.find(']');
    if (close == std::string::npos) Fail("section header without ']'");
    const std::string rest = Trim(std::string_view(line).substr(close + 1));
    if (!rest.empty() && rest[0] != '#') Fail("unexpected text after the section header");
    // Section names are lower-cased before matching, so [Media] opens the media table.
    const std::string name = Lower(Trim(std::string_view(line).substr(1, close - 1)));
    // Duplicate checks are per section, so two [setting] sections may each give effect.
    keys_.clear();
    if (name == "container") {
      if (sawContainer_) Fail("[container] is given twice");
      sawContainer_ = true;
      section_ = Section::Container;
    } else if (name == "project") {
      if (sawProject_) Fail("[project] is given twice");
      sawProject_ = true;
      section_ = Section::Project;
      table_ = FindTable("project");
    } else if (const Table* t = FindTable(name); t && t->userRows) {
      section_ = Section::Table;
      table_ = t;
      // The row is appended as soon as the header is read, so a header with no lines still yields
      // a row of defaults, and Assign fills back().
      project_.tables[t->name].emplace_back();
    } else {
      Fail("unknown section [" + name +
           "]; sections are container, project, setting, media, music, runtimelib, backimage, "
           "accfile");
    }
  }

  // Reads a quoted text starting at s[0] == '"'; returns it and the position after the quote.
  std::pair<std::string, std::size_t> ReadQuoted(std::string_view s) const {
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') return {out, i + 1};
      if (c == '\\') {
        // A backslash as the last character leaves the loop and ends in the missing-quote error.
        if (++i == s.size()) break;
        switch (s[i]) {
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          default: Fail(std::string("unknown escape \\") + s[i] + " in quoted text");
        }
      } else {
        out += c;
      }
    }
    Fail("quoted text without its closing '\"'");
  }

  // Bare text runs to the end of the line or to a '#' that opens it or follows a blank.
  static std::string ReadBare(std::string_view s) {
    // Example: "Photo#1 # mine" yields "Photo#1", because the first '#' follows 'o' and the second
    // follows a blank.
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i] == '#' && (i == 0 || IsBlank(s[i - 1]))) return Trim(s.substr(0, i));
    return Trim(s);
  }

  std::string ReadTextOrQuoted(std::string_view s) const {
    if (s.empty() || s[0] != '"') return ReadBare(s);
    auto [text, end] = ReadQuoted(s);
    const std::string rest = Trim(s.substr(end));
    // After the closing quote and any blanks, only a comment may follow.
    if (!rest.empty() && rest[0] != '#') Fail("unexpected text after the closing quote");
    return text;
  }

  RawValue ParseValue(std::string_view s) const {
    std::size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    s.remove_prefix(b);
    static constexpr std::string_view kFile = "@file:";
    // The prefix must follow the leading blanks directly, so a quoted "@file:x" starts with '"'
    // and stays literal text.
    if (s.substr(0, kFile.size()) == kFile) {
      // The path may itself be quoted, as in @file:"my pics/a.jpg".
      RawValue v{RawValue::File, ReadTextOrQuoted(s.substr(kFile.size()))};
      if (v.text.empty()) Fail("@file: without a path");
      return v;
    }
    const bool quoted = !s.empty() && s[0] == '"';
    return RawValue{quoted ? RawValue::Quoted : RawValue::Bare, ReadTextOrQuoted(s)};
  }

  void Assign(const std::string& key, const RawValue& value) {
    if (section_ == Section::None) Fail("\"" + key + "\" comes before any [section]");
    const std::string lowered = Lower(key);
    if (section_ == Section::Container) return AssignContainer(lowered, value);

    // FindColumn ignores case, and the schema's spelling (column->name) is what gets stored and
    // checked for duplicates.
    const Column* column = FindColumn(*table_, key);
    if (!column) Fail("table \"" + table_->name + "\" has no column \"" + key + "\"");
    if (!keys_.insert(Lower(column->name)).second)
      Fail("column \"" + column->name + "\" is given twice in this [" + table_->name + "]");
    Row& row = section_ == Section::Project ? project_.project : project_.tables[table_->name].back();
    row.emplace_back(column->name, Typed(*column, value));
  }

  void AssignContainer(const std::string& key, const RawValue& value) {
    if (key == "id") {
      // Only id is recorded in keys_, so blob lines may repeat.
      if (!keys_.insert(key).second) Fail("id is given twice in [container]");
      if (!IsProjectId(value.text))
        Fail("id \"" + value.text + "\" is not of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
      project_.projectId = value.text;
    } else if (key == "blob") {
      if (value.kind != RawValue::File) Fail("blob takes @file:PATH");
      AddFileBlob(value.text);
    } else {
      Fail("[container] knows only \"id\" and \"blob\", not \"" + key + "\"");
    }
  }

  Value Typed(const Column& column, const RawValue& value) {
    if (value.kind == RawValue::File) {
      if (column.type != ColumnType::Integer)
        Fail("@file: stores a blob number and needs an integer column; \"" + column.name +
             "\" is text");
      return std::int64_t{AddFileBlob(value.text)};
    }
    // Quoted and bare text both reach text columns unchanged.
    if (column.type == ColumnType::Text) return value.text;
    return ParseInteger(column, value.text);
  }

  std::int64_t ParseInteger(const Column& column, const std::string& text) const {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
      negative = s[0] == '-';
      s.remove_prefix(1);
    }
    int base = 10;
    // At least one character must follow "0x". "0x" alone stays in base 10, parses only "0" and
    // fails the end check.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      s.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    // The bound depends on the sign: up to 2^63 for negatives and 2^63-1 otherwise, which is
    // exactly the int64 range.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || magnitude > limit)
      Fail("column \"" + column.name + "\" takes an integer, not \"" + text + "\"");
    // Negation happens in unsigned arithmetic, so "-9223372036854775808" becomes 2^63 and casts to
    // the smallest int64. For example, "-0x10" gives magnitude 16 and returns -16.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  }

  int AddFileBlob(const std::string& relative) {
    fs::path path = fs::path(relative).is_absolute() ? fs::path(relative) : fs::path(baseDir_) / relative;
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    // The key is the canonical path when it can be resolved, else the lexical normal form, so
    // "a/../b.jpg" and "b.jpg" share one blob.
    const std::string key = ec ? path.lexically_normal().string() : canonical.string();
    if (auto it = fileBlobs_.find(key); it != fileBlobs_.end()) return it->second;
    int number = 0;
    try {
      number = project_.AddFile(path.string());
    } catch (const PackError& e) {
      // Rethrown through Fail so the message gains the source and line number.
      Fail(e.what());
    }
    fileBlobs_.emplace(key, number);
    return number;
  }

  std::string baseDir_;
  std::string source_;
  int lineNo_ = 0;
  Project project_;
  Section section_ = Section::None;
  const Table* table_ = nullptr;
  // Lower-cased column names given in the current section, or "id" in [container].
  std::set<std::string> keys_;
  bool sawProject_ = false;
  bool sawContainer_ = false;
  // Normalized path to blob number, which lets a file named twice be stored once.
  std::map<std::string, int> fileBlobs_;
};

}  // namespace

Project ParseProjectText(const std::string& text, const std::string& baseDir,
                         const std::string& source) {
  return Parser(baseDir, source).Parse(text);
}

Project LoadProjectFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError("cannot open project file \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw PackError("cannot read project file \"" + path + "\"");
  fs::path base = fs::path(path).parent_path();
  // A bare file name has no parent folder, so "." makes its @file paths resolve against the
  // current directory.
  if (base.empty()) base = ".";
  return ParseProjectText(text.str(), base.string(), path);
}

}  // namespace pack
