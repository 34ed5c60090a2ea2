#pragma once
// A read-only connection to the project database and its forward-only query results,
// whose columns are read by name.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class TSQLiteDB;

class TSQLiteQuery {
 public:
  TSQLiteQuery(TSQLiteDB* owner, sqlite3_stmt* statement) : Statement(statement), Owner(owner) {}
  ~TSQLiteQuery();
  TSQLiteQuery(const TSQLiteQuery&) = delete;
  TSQLiteQuery& operator=(const TSQLiteQuery&) = delete;

  // Steps to the next row; throws Exception with SQLite's message on an error.
  void Next();
  // Throws Exception when the result has no column of that name.
  int FieldIndex(const std::string& name) const;
  std::string GetString(const std::string& name) const;  // empty for NULL
  int GetInt(const std::string& name) const;             // SQLite's conversion; NULL is 0
  bool GetBool(const std::string& name) const;           // true only for the value 1

  sqlite3_stmt* Statement;
  TSQLiteDB* Owner;
  std::vector<std::string> Columns;  // lower-cased, in column order
  bool Eof = true;
};

class TSQLiteDB {
 public:
  TSQLiteDB();
  ~TSQLiteDB();
  TSQLiteDB(const TSQLiteDB&) = delete;
  TSQLiteDB& operator=(const TSQLiteDB&) = delete;

  // Opens the file read-only and defensively; false (with LastError) when it cannot be
  // opened, is not a database, or holds a project table that is not a plain, sound table.
  // True at once when already open.
  bool Open(const std::string& path);
  void Close();

  // Formats a fixed statement with printf rules, prepares it and steps to the first row.
  // Null when closed or on failure (LastError says why). Text from data must not be
  // formatted in raw: use SqlQuote or QueryBound.
  std::unique_ptr<TSQLiteQuery> Query(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A statement with '?' parameters bound to `params` as text.
  std::unique_ptr<TSQLiteQuery> QueryBound(const std::string& sql, const std::vector<std::string>& params);

  sqlite3* Handle = nullptr;
  std::vector<char> SqlBuffer;
  std::int32_t SqlBufferSize = 0;
  std::string LastError;

  // Steps `statement` within the bound every step of this connection gets; a step that runs
  // past it ends with SQLITE_INTERRUPT.
  int Step(sqlite3_stmt* statement);

 private:
  std::unique_ptr<TSQLiteQuery> Prepare(const char* sql, const std::vector<std::string>& params);
  bool CheckProjectTables();
  bool CheckPlainTable(const char* table);
  void StartBound();
  static int OnProgress(void* self);

  std::uint32_t ProgressTicks = 0;
  std::chrono::steady_clock::time_point Deadline;
};

// `text` as an SQL string literal, quotes doubled.
std::string SqlQuote(const std::string& text);
