#include "project/SQLiteDB.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "platform/Exception.h"

namespace {

constexpr std::size_t kInitialBuffer = 204800;

// The tables the runtime reads. Each must be a plain table: a view or a virtual table makes
// its rows when they are read, so a small file could describe endless or enormous ones.
constexpr const char* kProjectTables[] = {"project", "runtimelib", "dbver",     "media",
                                          "setting", "accfile",    "backimage", "music"};

// What one step may cost. The instruction budget keeps the bound the same on every machine;
// the wall time catches single instructions that are slow on large values.
constexpr int kProgressPeriod = 1000;               // instructions between two checks
constexpr std::uint32_t kMaxProgressTicks = 10000;  // so 10 million instructions
constexpr auto kMaxStepTime = std::chrono::seconds(2);

struct Limit {
  int id;
  int value;
};
// Far above anything a project holds (its longest texts are effect lists and captions, its
// statements are short), far below what would hurt.
constexpr Limit kLimits[] = {
    {SQLITE_LIMIT_LENGTH, 1 << 20}, {SQLITE_LIMIT_SQL_LENGTH, 1 << 20},
    {SQLITE_LIMIT_EXPR_DEPTH, 100}, {SQLITE_LIMIT_VDBE_OP, 100000},
    {SQLITE_LIMIT_ATTACHED, 0},     {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1024},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

TSQLiteQuery::~TSQLiteQuery() { sqlite3_finalize(Statement); }

void TSQLiteQuery::Next() {
  int rc = Owner->Step(Statement);
  if (rc == SQLITE_DONE) {
    Eof = true;
  } else if (rc == SQLITE_ROW) {
    Eof = false;
  } else {
    Owner->LastError = sqlite3_errmsg(Owner->Handle);
    throw Exception(Owner->LastError);
  }
}

int TSQLiteQuery::FieldIndex(const std::string& name) const {
  std::string lower = Lower(name);
  auto it = std::find(Columns.begin(), Columns.end(), lower);
  if (it == Columns.end()) throw Exception("Field " + lower + " dose not exist.");
  return static_cast<int>(it - Columns.begin());
}

std::string TSQLiteQuery::GetString(const std::string& name) const {
  int index = FieldIndex(name);
  const unsigned char* text = sqlite3_column_text(Statement, index);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(Statement, index)));
}

int TSQLiteQuery::GetInt(const std::string& name) const {
  return sqlite3_column_int(Statement, FieldIndex(name));
}

bool TSQLiteQuery::GetBool(const std::string& name) const { return GetInt(name) == 1; }

TSQLiteDB::TSQLiteDB() : SqlBuffer(kInitialBuffer), SqlBufferSize(kInitialBuffer) {}

TSQLiteDB::~TSQLiteDB() { Close(); }

bool TSQLiteDB::Open(const std::string& path) {
  if (Handle) return true;
  // The file was extracted from outside input: read it only, with the engine's defences on.
  int rc = sqlite3_open_v2(path.c_str(), &Handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_db_config(Handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(Handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(Handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    for (const Limit& limit : kLimits) sqlite3_limit(Handle, limit.id, limit.value);
    // The runtime uses no virtual table, so none may be reached through this connection.
    sqlite3_drop_modules(Handle, nullptr);
    sqlite3_progress_handler(Handle, kProgressPeriod, &TSQLiteDB::OnProgress, this);
    StartBound();
    // Check constraints are the writer's business; reading never needs them evaluated.
    rc = sqlite3_exec(Handle,
                      "PRAGMA mmap_size=0; PRAGMA cell_size_check=ON; PRAGMA ignore_check_constraints=ON;",
                      nullptr, nullptr, nullptr);
  }
  bool sound = rc == SQLITE_OK;
  if (!sound) LastError = Handle ? sqlite3_errmsg(Handle) : sqlite3_errstr(rc);
  try {
    sound = sound && CheckProjectTables();
  } catch (const Exception& error) {
    LastError = error.what();
    sound = false;
  }
  if (!sound) {
    sqlite3_close(Handle);
    Handle = nullptr;
  }
  return sound;
}

// Opening is lazy: reading the schema here is also what tells a database from other bytes.
bool TSQLiteDB::CheckProjectTables() {
  for (const char* table : kProjectTables) {
    auto kind = QueryBound(
        "select type from sqlite_schema where name = ? collate nocase and type in ('table', 'view')",
        {table});
    if (!kind) return false;
    // A missing table is no error: its readers keep their defaults.
    const bool exists = !kind->Eof;
    for (; !kind->Eof; kind->Next()) {
      if (kind->GetString("type") != "table") {
        LastError = std::string(table) + " is a view, not a table";
        return false;
      }
    }
    if (exists && !CheckPlainTable(table)) return false;
  }
  return true;
}

bool TSQLiteDB::CheckPlainTable(const char* table) {
  // A virtual table cannot even be prepared, since its module was dropped.
  sqlite3_stmt* probe = nullptr;
  const std::string sql = std::string("select * from main.") + table;
  StartBound();
  const int rc = sqlite3_prepare_v2(Handle, sql.c_str(), -1, &probe, nullptr);
  sqlite3_finalize(probe);
  if (rc != SQLITE_OK) {
    LastError = std::string(table) + " cannot be read: " + sqlite3_errmsg(Handle);
    return false;
  }
  // Virtual generated columns are computed on every read, like a view.
  auto computed = QueryBound("select count(*) as n from pragma_table_xinfo(?) where hidden = 2", {table});
  if (!computed) return false;
  if (computed->GetInt("n") != 0) {
    LastError = std::string(table) + " has computed columns";
    return false;
  }
  // A damaged tree can lead to the same pages again and again: count(*) over a few kilobytes
  // would never end. The quick check visits each page once and finds that.
  auto check = Query("pragma quick_check(%s)", table);
  if (!check) return false;
  const std::string verdict = check->Eof ? "" : check->GetString("quick_check");
  if (verdict != "ok") {
    LastError = std::string(table) + " is damaged: " + verdict;
    return false;
  }
  return true;
}

void TSQLiteDB::Close() {
  if (!Handle) return;
  sqlite3_close_v2(Handle);
  Handle = nullptr;
}

std::unique_ptr<TSQLiteQuery> TSQLiteDB::Query(const char* format, ...) {
  if (!Handle) return nullptr;
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(SqlBuffer.data(), SqlBuffer.size(), format, args);
  va_end(args);
  if (length < 0) {
    LastError = "cannot format the statement";
    return nullptr;
  }
  if (static_cast<std::size_t>(length) + 1 > SqlBuffer.size()) {
    SqlBuffer.resize(static_cast<std::size_t>(length) + 100);
    SqlBufferSize = static_cast<std::int32_t>(SqlBuffer.size());
    va_start(args, format);
    std::vsnprintf(SqlBuffer.data(), SqlBuffer.size(), format, args);
    va_end(args);
  }
  return Prepare(SqlBuffer.data(), {});
}

std::unique_ptr<TSQLiteQuery> TSQLiteDB::QueryBound(const std::string& sql,
                                                    const std::vector<std::string>& params) {
  if (!Handle) return nullptr;
  return Prepare(sql.c_str(), params);
}

std::unique_ptr<TSQLiteQuery> TSQLiteDB::Prepare(const char* sql, const std::vector<std::string>& params) {
  sqlite3_stmt* statement = nullptr;
  // Preparing may load the schema, which runs statements too.
  StartBound();
  if (sqlite3_prepare_v2(Handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
    char* message = sqlite3_mprintf("SQL:%s , error:%s", sql, sqlite3_errmsg(Handle));
    LastError = message ? message : "";
    sqlite3_free(message);
    sqlite3_finalize(statement);
    return nullptr;
  }
  auto query = std::make_unique<TSQLiteQuery>(this, statement);
  for (std::size_t i = 0; i < params.size(); ++i) {
    sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].c_str(),
                      static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
  }
  int rc = Step(statement);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    LastError = sqlite3_errmsg(Handle);
    return nullptr;
  }
  query->Eof = rc == SQLITE_DONE;
  int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    query->Columns.push_back(Lower(name ? name : ""));
  }
  return query;
}

int TSQLiteDB::Step(sqlite3_stmt* statement) {
  StartBound();
  return sqlite3_step(statement);
}

void TSQLiteDB::StartBound() {
  ProgressTicks = 0;
  Deadline = std::chrono::steady_clock::now() + kMaxStepTime;
}

int TSQLiteDB::OnProgress(void* self) {
  auto* db = static_cast<TSQLiteDB*>(self);
  return ++db->ProgressTicks > kMaxProgressTicks || std::chrono::steady_clock::now() > db->Deadline;
}

std::string SqlQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}
