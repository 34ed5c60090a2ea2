// Builds the project database in memory and hands back its file image. Values only ever reach
// SQL as bound parameters; the statements themselves are made from our own table definitions.
#include <sqlite3.h>

#include <memory>
#include <set>

#include "Pack.h"
#include "Schema.h"

namespace pack {
namespace {

// These deleters let the handles close or finalize themselves when Fail throws partway through.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// A null handle means open could not even allocate one, so there is no SQLite message to read.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw PackError("database: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void Exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

std::string Describe(const Value& v) {
  if (std::holds_alternative<std::string>(v)) return "text \"" + std::get<std::string>(v) + "\"";
  return "a number";
}

// Checks a row against its table and returns one value per column, defaults filled in.
std::vector<Value> Resolve(const Table& table, const Row& row) {
  std::vector<Value> values;
  values.reserve(table.columns.size());
  // Every column starts at its default, so a row only needs to name the columns it changes.
  for (const Column& c : table.columns) values.push_back(c.defaultValue);
  std::set<std::size_t> seen;
  for (const auto& [name, value] : row) {
    const Column* c = FindColumn(table, name);
    if (!c) throw PackError("table \"" + table.name + "\" has no column \"" + name + "\"");
    // The column's position comes from its address within table.columns, matching the order in
    // which Inserter names the columns.
    std::size_t i = static_cast<std::size_t>(c - table.columns.data());
    // Two entries that resolve to the same column are refused rather than letting the later one
    // win.
    if (!seen.insert(i).second)
      throw PackError("column \"" + c->name + "\" of table \"" + table.name + "\" is given twice");
    // Only text in an integer column is refused; numbers pass into any column.
    if (c->type == ColumnType::Integer && std::holds_alternative<std::string>(value))
      throw PackError("column \"" + c->name + "\" of table \"" + table.name +
                      "\" takes an integer, not " + Describe(value));
    values[i] = value;
  }
  return values;
}

void Bind(sqlite3* db, sqlite3_stmt* stmt, int index, const Value& v) {
  int rc = SQLITE_OK;
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    rc = sqlite3_bind_int64(stmt, index, *i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    rc = sqlite3_bind_double(stmt, index, *d);
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the bind.
    rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    // Any other alternative of Value is stored as NULL.
    rc = sqlite3_bind_null(stmt, index);
  }
  if (rc != SQLITE_OK) Fail(db, "bind");
}

// Prepares one insert naming every column of the table once and reuses it for each row. Insert
// expects the values in column order, which is the order Resolve returns them.
class Inserter {
 public:
  Inserter(sqlite3* db, const Table& table) : db_(db), table_(table) {
    std::string cols, marks;
    for (const Column& c : table.columns) {
      if (!cols.empty()) cols += ", ", marks += ", ";
      cols += c.name;
      marks += "?";
    }
    std::string sql = "insert into " + table.name + " (" + cols + ") values (" + marks + ")";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) Fail(db, sql);
    stmt_.reset(raw);
  }

  void Insert(const std::vector<Value>& values) {
    // Resetting makes the statement stepped for the previous row runnable again. The new bindings
    // replace the old ones.
    sqlite3_reset(stmt_.get());
    for (std::size_t i = 0; i < values.size(); ++i)
      Bind(db_, stmt_.get(), static_cast<int>(i + 1), values[i]);
    if (sqlite3_step(stmt_.get()) != SQLITE_DONE)
      Fail(db_, "insert into " + table_.name);
  }

 private:
  sqlite3* db_;
  // This is a reference, so the Table must outlive the Inserter.
  const Table& table_;
  Stmt stmt_;
};

bool Given(const Row& row, const Table& table, std::string_view column) {
  for (const auto& entry : row)
    if (FindColumn(table, entry.first) == FindColumn(table, column)) return true;
  return false;
}

// The settings dialog shows its transition page only for projects with pictures, so unless the
// project says otherwise the flag follows the media list (a row without `mediatype` is a picture).
bool HasPictures(const Project& project) {
  auto it = project.tables.find("setting");
  if (it == project.tables.end()) return false;
  const Table& setting = *FindTable("setting");
  const Column* mediatype = FindColumn(setting, "mediatype");
  for (const Row& row : it->second) {
    Value v = mediatype->defaultValue;
    for (const auto& [name, value] : row)
      if (FindColumn(setting, name) == mediatype) v = value;
    // Only an integer 0 counts as a picture; a double 0.0 or text does not.
    if (const auto* i = std::get_if<std::int64_t>(&v); i && *i == 0) return true;
  }
  return false;
}

std::vector<std::uint8_t> Serialize(sqlite3* db) {
  sqlite3_int64 size = 0;
  // With flags 0 SQLite returns its own copy of the image, which is copied into the vector and
  // then freed.
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  if (!bytes) Fail(db, "serialize");
  std::vector<std::uint8_t> image(bytes, bytes + size);
  sqlite3_free(bytes);
  return image;
}

}  // namespace

std::vector<std::uint8_t> BuildDatabase(const Project& project) {
  // All table names are checked before any database work, so an unknown or refused table fails
  // first.
  for (const auto& [name, rows] : project.tables) {
    const Table* t = FindTable(name);
    if (!t || name == "project" || !t->userRows)
      throw PackError("no table \"" + name + "\" takes rows (tables: setting, media, music, "
                      "runtimelib, backimage, accfile; the project row is separate)");
  }

  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // The guard closes any handle that open returns despite failing. Fail reads that handle's
    // message before the guard closes it during unwinding.
    Db guard(raw);
    Fail(raw, "open");
  }
  Db db(raw);
  // All inserts run in one transaction committed at the end. If an error escapes, the uncommitted
  // in-memory database is simply closed.
  Exec(db.get(), "begin");
  for (const Table& t : Schema()) Exec(db.get(), CreateStatement(t));

  const Table& projectTable = *FindTable("project");
  Row projectRow = project.project;
  // hasimagemedia is derived from the setting rows only when the project row does not give it.
  if (!Given(projectRow, projectTable, "hasimagemedia"))
    projectRow.emplace_back("hasimagemedia", std::int64_t{HasPictures(project) ? 1 : 0});
  Inserter(db.get(), projectTable).Insert(Resolve(projectTable, projectRow));

  const Table& dbver = *FindTable("dbver");
  // dbver gets a single row made entirely of defaults.
  Inserter(db.get(), dbver).Insert(Resolve(dbver, {}));

  // Tables are filled in Schema order, not in the order of project.tables. Empty lists are skipped
  // without preparing a statement.
  for (const Table& t : Schema()) {
    auto it = project.tables.find(t.name);
    if (it == project.tables.end() || it->second.empty()) continue;
    Inserter inserter(db.get(), t);
    for (const Row& row : it->second) {
      try {
        inserter.Insert(Resolve(t, row));
      } catch (const PackError& e) {
        // The row number counts from 1, so a failure in the third media row reads "media row 3:
        // ...".
        auto n = &row - it->second.data() + 1;
        throw PackError(t.name + " row " + std::to_string(n) + ": " + e.what());
      }
    }
  }
  Exec(db.get(), "commit");
  return Serialize(db.get());
}

}  // namespace pack
