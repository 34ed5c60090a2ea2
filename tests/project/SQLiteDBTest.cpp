/*
 * Tests TSQLiteDB, which opens a project database read-only and runs statements built printf-style
 * or with bound values. Its query results expose Columns, Eof, Next and typed getters found by
 * lower-cased column name. A failed open or statement returns false or null and leaves the message
 * in LastError, while an error while stepping in Next throws Exception. Other cases check the
 * limits the connection keeps: no writes or attach; no project tables that are views, virtual or
 * computed; no damaged table tree; no endless statements; and bounded sizes for values and
 * patterns.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include "platform/Exception.h"
#include "project/SQLiteDB.h"
#include "support/TestSupport.h"

namespace {

// Runs `sql` on a new database file at `path`, as a builder (or an attacker) would write it.
void MakeDatabase(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // The error text is printed only on failure. sqlite3_free accepts the null pointer left when
  // there was none.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

class SQLiteDBTest : public ::testing::Test {
 protected:
  // Three rows covering a doubled quote, a NULL note, a UTF-8 name and a note that starts with
  // digits.
  void SetUp() override {
    path = dir.File("project.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql =
        "create table setting (id integer primary key, flag integer, name text, note text);"
        "insert into setting values (1, 1, 'Ab''c', null);"
        "insert into setting values (2, 2, 'Zeta', 'x');"
        "insert into setting values (3, -1, '\xC3\xA9t\xC3\xA9', '12abc');";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  zt::TempDir dir;
  std::string path;
  TSQLiteDB db;
};

// Query gives null before Open and after Close. A second Open on an open database still succeeds.
TEST_F(SQLiteDBTest, QueryIsNullWhileClosed) {
  EXPECT_EQ(db.Query("%s", "select * from setting"), nullptr);
  ASSERT_TRUE(db.Open(path));
  EXPECT_TRUE(db.Open(path));  // already open
  db.Close();
  EXPECT_EQ(db.Query("%s", "select * from setting"), nullptr);
}

TEST_F(SQLiteDBTest, ColumnsAreFoundByLowerCasedName) {
  ASSERT_TRUE(db.Open(path));
  auto q = db.Query("%s", "select count(*) as rc from setting");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Columns, std::vector<std::string>{"rc"});
  // The alias "rc" is found as "RC". The error message names the missing column in lower case.
  EXPECT_EQ(q->GetInt("RC"), 3);
  try {
    q->GetInt("Missing");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Field missing dose not exist.");
  }
}

TEST_F(SQLiteDBTest, RowsReadAsTheirTypes) {
  ASSERT_TRUE(db.Open(path));
  auto q = db.Query("select id, flag, name, note from setting order by id");
  ASSERT_NE(q, nullptr);
  struct Expected {
    bool flag;
    int flagInt;
    std::string name, note;
    int noteInt;
  } rows[] = {
      {true, 1, "Ab'c", "", 0}, {false, 2, "Zeta", "x", 0}, {false, -1, "\xC3\xA9t\xC3\xA9", "12abc", 12}};
  for (const Expected& row : rows) {
    ASSERT_FALSE(q->Eof);
    // GetBool is true only for 1, so the 2 and the -1 read as false.
    EXPECT_EQ(q->GetBool("flag"), row.flag);
    EXPECT_EQ(q->GetInt("FLAG"), row.flagInt);
    EXPECT_EQ(q->GetString("name"), row.name);
    // NULL reads as an empty string and as 0. "12abc" reads as 12, by SQLite's conversion of
    // leading digits.
    EXPECT_EQ(q->GetString("note"), row.note);
    EXPECT_EQ(q->GetInt("note"), row.noteInt);
    q->Next();
  }
  EXPECT_TRUE(q->Eof);
}

TEST_F(SQLiteDBTest, EmptyResultStillHasColumns) {
  ASSERT_TRUE(db.Open(path));
  auto q = db.Query("%s", "select * from setting where id > 100");
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->Eof);
  // Column names are known even with no row to read.
  EXPECT_EQ(q->Columns.size(), 4u);
}

TEST_F(SQLiteDBTest, BadStatementGivesNullAndLastError) {
  ASSERT_TRUE(db.Open(path));
  EXPECT_EQ(db.Query("%s", "select * from nowhere"), nullptr);
  // LastError reads "SQL:" plus the statement, then " , error:" plus the SQLite message.
  EXPECT_EQ(db.LastError, "SQL:select * from nowhere , error:no such table: nowhere");
}

TEST_F(SQLiteDBTest, NamesFromDataCannotChangeTheStatement) {
  ASSERT_TRUE(db.Open(path));
  const std::string hostile = "x' or '1'='1";
  // SqlQuote doubles each quote and wraps the value, so the whole text is compared as one name and
  // matches no row.
  auto quoted = db.Query("select count(*) as n from setting where name = %s", SqlQuote(hostile).c_str());
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->GetInt("n"), 0);
  auto bound = db.QueryBound("select id from setting where name = ?", {"Ab'c"});
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->GetInt("id"), 1);
  EXPECT_EQ(SqlQuote("Ab'c"), "'Ab''c'");
}

// The statement is 33 characters plus 204800 spaces, so the buffer ends at 33 + 204800 + 100 =
// 204933.
TEST_F(SQLiteDBTest, LongStatementGrowsTheBuffer) {
  ASSERT_TRUE(db.Open(path));
  std::string padding(204800, ' ');
  auto q = db.Query("select count(*) as n from setting%s", padding.c_str());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetInt("n"), 3);
  EXPECT_EQ(db.SqlBufferSize,
            static_cast<std::int32_t>(std::string("select count(*) as n from setting").size() +
                                      padding.size() + 100));
}

// Both the delete and the attach fail. Opened directly afterwards, the file still holds all three
// rows.
TEST_F(SQLiteDBTest, OpensReadOnlyAndDefensively) {
  ASSERT_TRUE(db.Open(path));
  EXPECT_EQ(db.Query("%s", "delete from setting"), nullptr);
  EXPECT_EQ(db.Query("%s", "attach database ':memory:' as other"), nullptr);
  db.Close();
  sqlite3* check = nullptr;
  sqlite3_open(path.c_str(), &check);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(check, "select count(*) from setting", -1, &st, nullptr);
  sqlite3_step(st);
  EXPECT_EQ(sqlite3_column_int(st, 0), 3);
  sqlite3_finalize(st);
  sqlite3_close(check);
}

// 4096 bytes of 'z' are no database: Open fails with a message and leaves Handle null. A missing
// path is not created by the attempt.
TEST_F(SQLiteDBTest, FilesThatAreNoDatabaseDoNotOpen) {
  const std::string garbage = dir.File("garbage.db");
  zt::WriteText(garbage, std::string(4096, 'z'));
  EXPECT_FALSE(db.Open(garbage));
  EXPECT_FALSE(db.LastError.empty());
  EXPECT_EQ(db.Handle, nullptr);
  EXPECT_FALSE(db.Open(dir.File("missing.db")));
  EXPECT_FALSE(zt::Exists(dir.File("missing.db")));  // never created
}

TEST_F(SQLiteDBTest, StepErrorInNextThrowsWithTheMessage) {
  ASSERT_TRUE(db.Open(path));
  // abs() of the smallest integer overflows on the second row.
  sqlite3* raw = nullptr;
  // The change is made on a separate raw connection while TSQLiteDB is closed, as TSQLiteDB opens
  // read-only.
  db.Close();
  sqlite3_open(path.c_str(), &raw);
  // The smallest 64-bit integer, whose absolute value has no 64-bit form; the first row still
  // reads, so Query succeeds.
  sqlite3_exec(raw, "update setting set flag = -9223372036854775808 where id = 2", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  ASSERT_TRUE(db.Open(path));
  auto q = db.Query("%s", "select abs(flag) as a from setting order by id");
  ASSERT_NE(q, nullptr);
  EXPECT_THROW(q->Next(), Exception);
  EXPECT_EQ(db.LastError, "integer overflow");
}

TEST_F(SQLiteDBTest, ProjectTablesMustBePlainTables) {
  struct Case {
    const char* what;
    const char* sql;
    const char* table;
  } cases[] = {
      {"endless recursive view",
       "create view setting as with recursive c(x) as (select 1 union all select x + 1 from c) "
       "select x as id from c",
       "setting"},
      {"view of huge computed values",
       "create view project as select printf('%.*c', 1000000000, 'x') as projectname", "project"},
      {"cross-join view",
       "create table m(x); create view media as select a.x as name from m a, m b, m c, m d", "media"},
      {"view named in capitals", "create view SETTING as select 1 as id", "setting"},
      {"virtual table", "create virtual table music using fts5(name)", "music"},
      {"computed column",
       "create table setting (id integer primary key, title text as (printf('%.*c', 100000000, 'x')))",
       "setting"},
  };
  for (const Case& c : cases) {
    // The case index (&c - cases, from 0 to 5) keeps each database in its own file.
    const std::string file = dir.File(std::string(c.table) + std::to_string(&c - cases) + ".db");
    MakeDatabase(file, c.sql);
    TSQLiteDB other;
    EXPECT_FALSE(other.Open(file)) << c.what;
    EXPECT_EQ(other.Handle, nullptr) << c.what;
    // Each refusal leaves Handle null and names the offending table in LastError.
    EXPECT_NE(other.LastError.find(c.table), std::string::npos) << c.what << ": " << other.LastError;
  }
}

TEST_F(SQLiteDBTest, OtherObjectsAndMissingTablesAreLeftAlone) {
  const std::string file = dir.File("other.db");
  // A stored generated column on setting is accepted, unlike the virtual one refused above. A view
  // and a virtual table under names the project does not use are ignored.
  MakeDatabase(file,
               "create table setting (id integer primary key, g integer as (id * 2) stored);"
               "insert into setting (id) values (1);"
               "create view endless as with recursive c(x) as (select 1 union all select x + 1 from c) "
               "select x from c;"
               "create virtual table notes using fts5(text);");
  ASSERT_TRUE(db.Open(file)) << db.LastError;
  auto q = db.Query("%s", "select g from setting");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetInt("g"), 2);
  // A missing project table only makes its query fail.
  EXPECT_EQ(db.Query("%s", "select * from project"), nullptr);
}

TEST_F(SQLiteDBTest, TablesWhoseTreeLeadsToAPageTwiceAreRefused) {
  const std::string file = dir.File("shared.db");
  // With 512-byte pages, 100 rows of 60 characters no longer fit one page, so the setting table's
  // root becomes an interior page: page 2, at byte offset 512.
  MakeDatabase(file,
               "pragma page_size = 512; create table setting (id integer primary key, x text);"
               "with recursive c(n) as (select 1 union all select n + 1 from c where n < 100) "
               "insert into setting (x) select printf('%.*c', 60, 'x') from c;");
  // Every child pointer of the root (page 2, an interior page) now names the last child: a
  // tree that counts some leaves many times. Deeper chains of such pages never end.
  std::vector<std::uint8_t> bytes = zt::ReadFile(file);
  const std::size_t root = 512;
  ASSERT_EQ(bytes[root], 0x05);
  // In the SQLite file format, bytes 3 and 4 of a page header hold the cell count. The cell
  // pointers start at byte 12, and bytes 8 to 11 hold the right-most child; copying these over
  // each cell's first four bytes, its left child, points every child at the same page.
  const int cells = bytes[root + 3] << 8 | bytes[root + 4];
  for (int i = 0; i < cells; ++i) {
    const std::size_t cell = root + (bytes[root + 12 + 2 * i] << 8 | bytes[root + 13 + 2 * i]);
    std::memcpy(&bytes[cell], &bytes[root + 8], 4);
  }
  zt::WriteFile(file, bytes);
  EXPECT_FALSE(db.Open(file));
  EXPECT_NE(db.LastError.find("setting is damaged"), std::string::npos) << db.LastError;
}

TEST_F(SQLiteDBTest, EndlessStatementsEndWithAnError) {
  ASSERT_TRUE(db.Open(path));
  const char* endless = "with recursive c(x) as (select 1 union all select x + 1 from c) ";
  // count(*) over an endless recursion never yields a row, so the step is interrupted and Query
  // gives null.
  EXPECT_EQ(db.Query("%sselect count(*) as n from c", endless), nullptr);
  EXPECT_EQ(db.LastError, "interrupted");
  // The first row comes at once; the search for a second one never would.
  auto q = db.Query("%sselect x from c where x = 1 or x = 0", endless);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetInt("x"), 1);
  // The second row would need the endless search, so Next throws with the same message.
  EXPECT_THROW(q->Next(), Exception);
  EXPECT_EQ(db.LastError, "interrupted");
  // The bound is per step: the connection stays usable.
  auto count = db.Query("%s", "select count(*) as n from setting");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetInt("n"), 3);
}

TEST_F(SQLiteDBTest, ValuesAndPatternsAreBoundInSize) {
  // MakeDatabase opens the fixture's existing file, so this only adds a fourth row, whose note is
  // 2,000,000 characters.
  MakeDatabase(path, "insert into setting values (4, 0, 'big', printf('%.*c', 2000000, 'y'));");
  ASSERT_TRUE(db.Open(path));
  // hex doubles 600000 bytes to 1,200,000 characters, which is refused; reading the stored note is
  // refused in the same way.
  EXPECT_EQ(db.Query("%s", "select hex(zeroblob(600000)) as v"), nullptr);
  EXPECT_EQ(db.LastError, "string or blob too big");
  EXPECT_EQ(db.Query("%s", "select note from setting where id = 4"), nullptr);
  EXPECT_EQ(db.LastError, "string or blob too big");
  // A LIKE pattern of 2000 characters is refused as well.
  EXPECT_EQ(db.QueryBound("select id from setting where name like ?", {std::string(2000, '%')}), nullptr);
  // Ordinary rows and values stay readable.
  auto q = db.Query("%s", "select name, length(printf('%.*c', 500000, 'x')) as n from setting where id = 2");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetString("name"), "Zeta");
  EXPECT_EQ(q->GetInt("n"), 500000);
}

}  // namespace
