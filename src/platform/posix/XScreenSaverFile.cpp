// ~/.xscreensaver is a resource file: "name: value" settings, comments starting with '#' or
// '!', and values that go on over the next line when a line ends in a backslash. The
// `programs:` value is a list of shell commands, each ended by the two characters "\n":
//
//   programs:                                   \
//             maze -root                     \n\
//   - GL:     sproingies -root               \n\
//             '/opt/my savers/Harbour.scr' -root \n
//
// An entry may start with '-' (not chosen at random), a visual name with a colon and a name in
// double quotes before its command. `selected:` is an entry's place in that list, from 0.
//
// The file is the user's, written by hand or by xscreensaver's own settings program, so it is
// edited line by line: the lines of our entry, `mode:` and `selected:` change, every other
// line stays byte for byte.

#include "platform/posix/XScreenSaverFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/Posix.h"

namespace platform::posix {

namespace {

// Far beyond any preferences file; a larger one is not ours to rewrite.
constexpr std::size_t kMaxFileSize = 1024 * 1024;
const char* const kFileName = ".xscreensaver";

struct Line {
  std::string text;  // without the line end
  bool newline = true;
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({text.substr(start), false});
      break;
    }
    lines.push_back({text.substr(start, end - start), true});
    start = end + 1;
  }
  return lines;
}

// A line ending in an odd number of backslashes goes on over the next line ("\\" is a
// backslash of the value itself).
bool Continues(const std::string& line) {
  size_t count = 0;
  for (size_t i = line.size(); i > 0 && line[i - 1] == '\\'; --i) ++count;
  return count % 2 == 1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsBlankLine(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// One setting, comment or blank line of the file: the lines it spans and, for a setting, its
// name and where its value starts on the first line.
struct Setting {
  size_t first = 0, last = 0;
  std::string name;  // empty for a comment or a blank line
  size_t valueColumn = 0;
};

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '*' || c == '-';
}

bool ReadSettings(const std::vector<Line>& lines, std::vector<Setting>* settings, std::string* reason) {
  for (size_t i = 0; i < lines.size();) {
    const std::string& text = lines[i].text;
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos || text[start] == '#' || text[start] == '!') {
      settings->push_back({i, i, "", 0});
      ++i;
      continue;
    }
    size_t end = start;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    const size_t colon = text.find_first_not_of(" \t", end);
    if (end == start || colon == std::string::npos || text[colon] != ':') {
      *reason = "line " + std::to_string(i + 1) + " is not a setting";
      return false;
    }
    size_t last = i;
    while (Continues(lines[last].text) && last + 1 < lines.size()) ++last;
    settings->push_back({i, last, text.substr(start, end - start), colon + 1});
    i = last + 1;
  }
  return true;
}

struct Position {
  size_t line = 0, column = 0;
};

// One entry of the programs list: where its text (without the blanks around it) lies.
struct Entry {
  Position begin, end;  // end: just after the last character, on the same line
  std::string text;
};

struct ProgramList {
  std::vector<Entry> entries;
  bool openTail = false;  // the last entry has no "\n" after it
};

// The value of a setting character by character, with the place of each in the file; the
// backslashes that join lines are not part of it.
struct ValueChar {
  char c;
  Position at;
};

std::vector<ValueChar> ValueOf(const std::vector<Line>& lines, const Setting& setting) {
  std::vector<ValueChar> value;
  for (size_t k = setting.first; k <= setting.last; ++k) {
    const std::string& text = lines[k].text;
    const size_t from = k == setting.first ? setting.valueColumn : 0;
    const size_t to = Continues(text) ? text.size() - 1 : text.size();
    for (size_t col = from; col < to; ++col) value.push_back({text[col], {k, col}});
  }
  return value;
}

ProgramList ReadPrograms(const std::vector<Line>& lines, const Setting& setting) {
  const std::vector<ValueChar> value = ValueOf(lines, setting);
  ProgramList list;
  std::vector<const ValueChar*> segment;
  auto closeSegment = [&](bool separated) {
    size_t a = 0, b = segment.size();
    while (a < b && IsBlank(segment[a]->c)) ++a;
    while (b > a && IsBlank(segment[b - 1]->c)) --b;
    list.openTail = !separated && a < b;
    if (a < b) {
      Entry entry{segment[a]->at, {segment[b - 1]->at.line, segment[b - 1]->at.column + 1}, {}};
      for (size_t i = a; i < b; ++i) entry.text += segment[i]->c;
      list.entries.push_back(std::move(entry));
    }
    segment.clear();
  };
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i].c == '\\' && i + 1 < value.size()) {
      if (value[i + 1].c == 'n') {
        closeSegment(true);
      } else {
        segment.push_back(&value[i]);
        segment.push_back(&value[i + 1]);
      }
      ++i;
      continue;
    }
    segment.push_back(&value[i]);
  }
  closeSegment(false);
  return list;
}

// The file an entry runs: the first word of its command, unquoted as the shell would.
std::string CommandFile(const std::string& entry) {
  size_t i = 0, n = entry.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(entry[i])) ++i;
  };
  skipBlanks();
  if (i < n && entry[i] == '-') ++i;
  skipBlanks();
  size_t j = i;
  while (j < n && (std::isalnum(static_cast<unsigned char>(entry[j])) || entry[j] == '-' || entry[j] == '_'))
    ++j;
  if (j > i && j < n && entry[j] == ':') i = j + 1;
  skipBlanks();
  if (i < n && entry[i] == '"') {
    const size_t close = entry.find('"', i + 1);
    if (close == std::string::npos) return {};
    i = close + 1;
    skipBlanks();
  }
  std::string word;
  while (i < n && !IsBlank(entry[i])) {
    const char c = entry[i++];
    if (c == '\'') {
      const size_t close = entry.find('\'', i);
      if (close == std::string::npos) return {};
      word += entry.substr(i, close - i);
      i = close + 1;
    } else if (c == '"') {
      while (i < n && entry[i] != '"') {
        if (entry[i] == '\\' && i + 1 < n) ++i;
        word += entry[i++];
      }
      if (i++ >= n) return {};
    } else if (c == '\\' && i < n) {
      word += entry[i++];
    } else {
      word += c;
    }
  }
  return word;
}

// Where the text of a setting's value starts: after the colon and the blanks that follow it.
size_t ValueStart(const std::string& line, size_t valueColumn) {
  size_t at = valueColumn;
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}

// What becomes of the file: lines replaced (an empty list removes one) and lines put
// before a line (or at the end).
class Edit {
 public:
  explicit Edit(const std::vector<Line>& lines)
      : lines_(lines), replaced_(lines.size()), removed_(lines.size()), before_(lines.size() + 1) {}

  void Replace(size_t line, std::string text) { replaced_[line] = std::move(text); }
  void Remove(size_t line) { removed_[line] = true; }
  void InsertBefore(size_t line, std::string text) { before_[line].push_back(std::move(text)); }
  const std::string& Current(size_t line) const {
    return replaced_[line] ? *replaced_[line] : lines_[line].text;
  }

  std::string Text() const {
    std::vector<Line> out;
    for (size_t i = 0; i <= lines_.size(); ++i) {
      for (const std::string& text : before_[i]) out.push_back({text, true});
      if (i == lines_.size() || removed_[i]) continue;
      out.push_back({Current(i), lines_[i].newline});
    }
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
      text += out[i].text;
      if (out[i].newline || i + 1 < out.size()) text += '\n';
    }
    return text;
  }

 private:
  const std::vector<Line>& lines_;
  std::vector<std::optional<std::string>> replaced_;
  std::vector<bool> removed_;
  std::vector<std::vector<std::string>> before_;
};

// Sets a one-word setting's value in place, on its first line; lines it went on over go.
void SetValue(Edit& edit, const std::vector<Line>& lines, const Setting& setting, const std::string& value) {
  const std::string& line = lines[setting.first].text;
  std::string head = line.substr(0, ValueStart(line, setting.valueColumn));
  if (head.size() == setting.valueColumn) head += '\t';
  edit.Replace(setting.first, head + value);
  for (size_t k = setting.first + 1; k <= setting.last; ++k) edit.Remove(k);
}

std::string EntryLine(const std::string& command, bool more) {
  return "\t\t" + command + (more ? "\t\\n\\" : "\t\\n");
}

// Puts our entry after the last one of the list. Returns its place in the list.
int AppendEntry(Edit& edit, const std::vector<Line>& lines, const Setting& programs, const ProgramList& list,
                const std::string& command) {
  const size_t last = programs.last;
  const std::string& lastText = lines[last].text;
  if (Continues(lastText)) {
    // The file ends inside the list.
    edit.InsertBefore(last + 1, (list.openTail ? "\\n" : "") + EntryLine(command, false));
  } else if (list.openTail) {
    edit.Replace(last, lastText + " \\n\\");
    edit.InsertBefore(last + 1, EntryLine(command, false));
  } else if (last > programs.first && IsBlankLine(lastText)) {
    // The usual shape: one entry a line, and a blank line that ends the list.
    edit.InsertBefore(last, EntryLine(command, true));
  } else {
    edit.Replace(last, lastText + "\\");
    edit.InsertBefore(last + 1, EntryLine(command, false));
  }
  return static_cast<int>(list.entries.size());
}

// Our entry in place of `entry`, whatever else its lines hold staying.
void ReplaceEntry(Edit& edit, const std::vector<Line>& lines, const Entry& entry,
                  const std::string& command) {
  const std::string head = lines[entry.begin.line].text.substr(0, entry.begin.column);
  const std::string tail = lines[entry.end.line].text.substr(entry.end.column);
  edit.Replace(entry.begin.line, head + command + tail);
  for (size_t k = entry.begin.line + 1; k <= entry.end.line; ++k) edit.Remove(k);
}

XScreenSaverChoice Refuse(const std::string& reason) {
  XScreenSaverChoice choice;
  choice.reason = reason;
  return choice;
}

const Setting* FindOnly(const std::vector<Setting>& settings, const std::string& name, std::string* reason) {
  const Setting* found = nullptr;
  for (const Setting& setting : settings) {
    if (setting.name != name) continue;
    if (found) {
      *reason = "it sets " + name + ": twice (lines " + std::to_string(found->first + 1) + " and " +
                std::to_string(setting.first + 1) + ")";
      return nullptr;
    }
    found = &setting;
  }
  return found;
}

bool SafeInShellWord(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._+,@%=-", c) != nullptr;
}

}  // namespace

std::string XScreenSaverCommand(const std::string& programPath) {
  if (programPath.empty() || programPath[0] != '/') return {};
  bool plain = true;
  for (char c : programPath) {
    const unsigned char u = static_cast<unsigned char>(c);
    // A quote or a backslash would need escapes at two levels, the file's and the shell's.
    if (u < 0x20 || u == 0x7f || c == '\'' || c == '\\') return {};
    plain = plain && SafeInShellWord(c);
  }
  return (plain ? programPath : "'" + programPath + "'") + " -root";
}

XScreenSaverChoice ChooseInXScreenSaverFile(const std::optional<std::string>& old,
                                            const std::string& programPath) {
  const std::string command = XScreenSaverCommand(programPath);
  if (command.empty()) return Refuse("the program's path cannot be written there safely");
  XScreenSaverChoice choice;
  if (!old) {
    choice.ok = true;
    choice.selected = 0;
    choice.text = "# XScreenSaver preferences\nmode:\t\tone\nselected:\t0\nprograms:\t\\\n" +
                  EntryLine(command, false) + "\n";
    return choice;
  }
  if (old->find('\0') != std::string::npos) return Refuse("it is not text");
  const std::vector<Line> lines = SplitLines(*old);
  std::vector<Setting> settings;
  std::string reason;
  if (!ReadSettings(lines, &settings, &reason)) return Refuse(reason);
  const Setting* programs = FindOnly(settings, "programs", &reason);
  if (!reason.empty()) return Refuse(reason);

  Edit edit(lines);
  // New settings go before the list, or at the end with a new list.
  size_t insertAt = programs ? programs->first : lines.size();
  if (!programs && !lines.empty() && Continues(lines.back().text)) edit.InsertBefore(insertAt, "");
  if (programs) {
    const ProgramList list = ReadPrograms(lines, *programs);
    choice.selected = -1;
    for (size_t i = 0; i < list.entries.size() && choice.selected < 0; ++i) {
      if (CommandFile(list.entries[i].text) != programPath) continue;
      ReplaceEntry(edit, lines, list.entries[i], command);
      choice.selected = static_cast<int>(i);
    }
    if (choice.selected < 0) choice.selected = AppendEntry(edit, lines, *programs, list, command);
  } else {
    choice.selected = 0;
  }

  bool hasMode = false, hasSelected = false;
  for (const Setting& setting : settings) {
    if (setting.name == "mode") {
      SetValue(edit, lines, setting, "one");
      hasMode = true;
    } else if (setting.name == "selected") {
      SetValue(edit, lines, setting, std::to_string(choice.selected));
      hasSelected = true;
    }
  }
  if (!hasMode) edit.InsertBefore(insertAt, "mode:\t\tone");
  if (!hasSelected) edit.InsertBefore(insertAt, "selected:\t" + std::to_string(choice.selected));
  if (!programs) {
    edit.InsertBefore(insertAt, "programs:\t\\");
    edit.InsertBefore(insertAt, EntryLine(command, false));
  }
  choice.ok = true;
  choice.text = edit.Text();
  return choice;
}

std::string ChooseXScreenSaver(const std::string& home, const std::string& programPath) {
  if (home.empty()) return "xscreensaver: no home folder, no ~/.xscreensaver to write";
  const std::string path = home + "/" + kFileName;
  const int folder = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return "xscreensaver: cannot open " + home + ": " + std::strerror(errno);
  int error = 0;
  std::optional<std::string> old = ReadSmallFileAt(folder, kFileName, kMaxFileSize, &error);
  std::string result;
  mode_t mode = 0600;
  struct stat st {};
  if (!old && error != ENOENT) {
    result = error == ELOOP    ? "it is a symbolic link"
             : error == EFBIG  ? "it is too large"
             : error == EINVAL ? "it is not a plain file"
                               : std::strerror(error);
  } else {
    if (old && fstatat(folder, kFileName, &st, AT_SYMLINK_NOFOLLOW) == 0) mode = st.st_mode & 0777;
    XScreenSaverChoice choice = ChooseInXScreenSaverFile(old, programPath);
    if (!choice.ok) {
      result = choice.reason;
    } else if ((error = ReplaceFileAt(folder, kFileName, choice.text, mode)) != 0) {
      result = std::string("cannot write it: ") + std::strerror(error);
    } else {
      close(folder);
      return "xscreensaver: " + path + " runs entry " + std::to_string(choice.selected) + ": " +
             XScreenSaverCommand(programPath);
    }
  }
  close(folder);
  return "xscreensaver: " + path + " is left as it is: " + result;
}

}  // namespace platform::posix
