/*
 * Defines the fixed tables of the project database, with each column's type, key and collation
 * flags and its default value. Schema() builds the list once on first use and returns the same
 * vector on every call, so pointers from FindTable and FindColumn stay valid for the program's
 * life. Tables are found by exact name and columns by ASCII case-insensitive name. CreateStatement
 * renders a Table as its SQL create statement.
 */
#include "Schema.h"

#include <algorithm>
#include <cctype>

namespace pack {
namespace {

Value I(std::int64_t v) { return v; }
Value T(std::string v) { return v; }

// The key column's default is monostate (NULL), which lets SQLite number the row.
Column Key() { return Column{"id", ColumnType::Integer, true, false, {}}; }
Column Int(std::string name, std::int64_t v) {
  return Column{std::move(name), ColumnType::Integer, false, false, I(v)};
}
Column Text(std::string name, std::string v = {}) {
  return Column{std::move(name), ColumnType::Text, false, false, T(std::move(v))};
}
// Name columns default to empty text and compare without case in SQL through COLLATE NOCASE.
Column NoCaseText(std::string name) {
  return Column{std::move(name), ColumnType::Text, false, true, T("")};
}

std::string GradientStyles() {
  std::string list;
  // Yields "0;1;...;11;", twelve entries, the default of gradientstring.
  for (int i = 0; i <= 11; ++i) list += std::to_string(i) + ";";
  return list;
}

// A fresh project shows its pictures fitted to the screen over a black background, each revealed
// by a random effect of the whole catalogue, with captions prepared (white, switched off) so
// that turning one on gives a readable result.
Table ProjectTable() {
  return Table{"project",
               {Key(),
                Int("ver", 1),
                Int("projecttype", 0),
                Int("autofitscreen", 1),
                Int("imgformat", 0),
                Int("bfloataroundscreen", 0),
                Int("brandomshow", 0),
                Int("showinterval", 5),
                Int("brepeat", 1),
                Int("playinterval", 0),
                Int("brandomplay", 0),
                Int("needpicture", 0),
                Int("needauthorinfo", 0),
                Int("needauthorwebsite", 0),
                Int("needauthoremail", 0),
                Int("needaboutinfo", 0),
                Int("bneeddesc", 0),
                Int("bincludepicturefile", 1),
                Int("bincludemusicfile", 1),
                Int("transitionmode", 1),
                Int("imageshowsize", 1),
                Int("lookcurrentpath", 0),
                Int("hasimagemedia", 0),  // set from the media when the project leaves it out
                Text("appname"),
                Text("homesite"),
                Text("projectpath"),
                Text("projectname", "Zemra show"),
                Text("dialogpicture"),
                Text("authorname"),
                Text("authorwebsite"),
                Text("authoremail"),
                Text("aboutpicture"),
                Text("version", "1.0"),
                Text("copyright"),
                Text("description"),
                Text("projectdesc"),
                Int("banner", -1)}};
}

// Column names here mix cases. FindColumn ignores case, so "usepicturetitle" in a project file
// matches, and CreateStatement writes the names as spelled here.
Table SettingTable() {
  return Table{"setting",
               {Key(),
                Int("PictureFormat", 0),
                Int("Transparent", 0),
                Int("EnabledMusic", 1),
                Int("UsePictureTitle", 0),
                Int("PictureTitleFontCharSet", 1),
                Int("PictureTitleFontColor", 0xFFFFFF),
                Int("PictureTitleFontHeight", -24),
                Int("TitleLocation", 0),
                Int("TitleLeft", 0),
                Int("TitleTop", 0),
                Int("UseDescription", 0),
                Int("ScrollDescription", 0),
                Int("DescriptionFontCharSet", 1),
                Int("DescriptionFontColor", 0xFFFFFF),
                Int("DescriptionFontHeight", -16),
                Int("DescriptionPosition", 3),
                Int("DescriptionLeft", 0),
                Int("DescriptionTop", 0),
                Int("bgsolid", 1),
                Int("bgimage", 0),
                Int("bggradient", 0),
                Int("solidcolor", 0x000000),
                Int("gradientcolorfrom", 0xFFFFFF),
                Int("gradientcolorto", 0xFFFF00),
                Int("UseInEffect", 1),
                Int("RandomInEffect", 1),
                Int("InEffectSpeed", 25),
                Int("solidcolorindex", 0),
                Int("gradientcolorindex", 0),
                Int("descriptionfontcolorindex", 0),
                Int("titlefontcolorindex", 0),
                Int("oldpictureformat", 0),
                Int("mediatype", 0),
                Int("flashbackcolor", 0),
                Int("flashalignmode", 0),
                Int("nflashscalemode", 0),
                Int("mpegshowsize", 0),
                Int("imgbkdesktop", 0),
                Int("imgbkexistingpicture", 1),
                Int("imgbkuseraddpicture", 0),
                Int("brandomgradientcolor", 0),
                Int("brandomsolidcolor", 0),
                Int("imagebkshowoptions", 0),
                Int("imagebksize", 1),
                Int("brandombksize", 0),
                Int("isbkimage", 0),
                Int("stoptype", 0),
                Int("specifystopframe", 0),
                Int("isswfloopself", 0),
                Int("useswfloop", 0),
                Int("timelimitation", 0),
                Int("flashusemousemove", 0),
                Int("flashusemouseclick", 0),
                Text("filename"),
                Text("title"),
                Text("titlefontstyle"),
                Text("titlefontname", "Arial"),
                Text("description"),
                Text("descfontstyle"),
                Text("descfontname", "Arial"),
                Text("gradientstring", GradientStyles()),
                Text("effect", AllEffects()),
                Text("selectedimagebackgroundstring"),
                Text("bindsound"),
                Text("accfile")}};
}

// A blob number of -1 points at nothing: the runtime skips such rows or finds no bytes.
Table NamedBlobTable(std::string name, std::string blobColumn) {
  return Table{std::move(name), {Key(), NoCaseText("name"), Int(std::move(blobColumn), -1)}};
}

Table MusicTable() {
  // Music is the only table marked autoIncrement, so its key becomes "primary key autoincrement".
  Table t{"music", {Key(), NoCaseText("name"), Int("type", 1), Int("music", -1)}};
  t.autoIncrement = true;
  return t;
}

std::vector<Table> MakeSchema() {
  std::vector<Table> tables;
  tables.push_back(ProjectTable());
  tables.push_back(SettingTable());
  tables.push_back(NamedBlobTable("media", "media"));
  tables.push_back(MusicTable());
  tables.push_back(NamedBlobTable("runtimelib", "libs"));
  tables.push_back(Table{"backimage", {Key(), NoCaseText("name")}});
  tables.push_back(NamedBlobTable("accfile", "accfile"));
  // dbver has no key column and a single integer. userRows false keeps it out of project files,
  // and the builder fills it itself.
  Table dbver{"dbver", {Int("vernum", 1)}};
  dbver.userRows = false;
  tables.push_back(std::move(dbver));
  return tables;
}

bool SameName(std::string_view a, std::string_view b) {
  // Comparing sizes first guarantees std::equal never reads past the end of b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

const std::string& AllEffects() {
  static const std::string list = [] {
    std::string s;
    // Builds "0;1;...;160;", which is 161 entries.
    for (int i = 0; i <= 160; ++i) s += std::to_string(i) + ";";
    return s;
  }();
  return list;
}

const std::vector<Table>& Schema() {
  // A function-local static is initialised once, thread-safely, on first call.
  static const std::vector<Table> tables = MakeSchema();
  return tables;
}

const Table* FindTable(std::string_view name) {
  // The match is exact and case-sensitive. Every schema table name is lower case, so callers must
  // pass lower-case names, as OpenSection does.
  for (const Table& t : Schema())
    if (t.name == name) return &t;
  return nullptr;
}

const Column* FindColumn(const Table& table, std::string_view name) {
  for (const Column& c : table.columns)
    if (SameName(c.name, name)) return &c;
  return nullptr;
}

// Example for music: "create table music (id integer primary key autoincrement, name text collate
// nocase, type integer, music integer)".
std::string CreateStatement(const Table& table) {
  std::string sql = "create table " + table.name + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& c = table.columns[i];
    if (i) sql += ", ";
    sql += c.name;
    sql += c.type == ColumnType::Integer ? " integer" : " text";
    if (c.key) sql += table.autoIncrement ? " primary key autoincrement" : " primary key";
    if (c.noCase) sql += " collate nocase";
  }
  sql += ")";
  return sql;
}

}  // namespace pack
