#include "project/SQLiteDB.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "platform/Exception.h"

namespace {

constexpr std::size_t kInitialBuffer = 204800;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

TSQLiteQuery::~TSQLiteQuery() { sqlite3_finalize(Statement); }

void TSQLiteQuery::Next() {
  int rc = sqlite3_step(Statement);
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
  sqlite3* db = nullptr;
  // The file was extracted from outside input: read it only, with the engine's defences on.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    rc = sqlite3_exec(db, "PRAGMA mmap_size=0; PRAGMA cell_size_check=ON;", nullptr, nullptr, nullptr);
  }
  // Opening is lazy: reading the schema is what tells a database from other bytes.
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    LastError = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return false;
  }
  Handle = db;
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

std::unique_ptr<TSQLiteQuery> TSQLiteDB::Prepare(const char* sql,
                                                 const std::vector<std::string>& params) {
  sqlite3_stmt* statement = nullptr;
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
  int rc = sqlite3_step(statement);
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

std::string SqlQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}
