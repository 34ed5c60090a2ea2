#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/Exception.h"
#include "project/SQLiteDB.h"
#include "support/TestSupport.h"

namespace {

class SQLiteDBTest : public ::testing::Test {
 protected:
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
  } rows[] = {{true, 1, "Ab'c", "", 0}, {false, 2, "Zeta", "x", 0}, {false, -1, "\xC3\xA9t\xC3\xA9", "12abc", 12}};
  for (const Expected& row : rows) {
    ASSERT_FALSE(q->Eof);
    EXPECT_EQ(q->GetBool("flag"), row.flag);
    EXPECT_EQ(q->GetInt("FLAG"), row.flagInt);
    EXPECT_EQ(q->GetString("name"), row.name);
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
  EXPECT_EQ(q->Columns.size(), 4u);
}

TEST_F(SQLiteDBTest, BadStatementGivesNullAndLastError) {
  ASSERT_TRUE(db.Open(path));
  EXPECT_EQ(db.Query("%s", "select * from nowhere"), nullptr);
  EXPECT_EQ(db.LastError, "SQL:select * from nowhere , error:no such table: nowhere");
}

TEST_F(SQLiteDBTest, NamesFromDataCannotChangeTheStatement) {
  ASSERT_TRUE(db.Open(path));
  const std::string hostile = "x' or '1'='1";
  auto quoted = db.Query("select count(*) as n from setting where name = %s", SqlQuote(hostile).c_str());
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->GetInt("n"), 0);
  auto bound = db.QueryBound("select id from setting where name = ?", {"Ab'c"});
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->GetInt("id"), 1);
  EXPECT_EQ(SqlQuote("Ab'c"), "'Ab''c'");
}

TEST_F(SQLiteDBTest, LongStatementGrowsTheBuffer) {
  ASSERT_TRUE(db.Open(path));
  std::string padding(204800, ' ');
  auto q = db.Query("select count(*) as n from setting%s", padding.c_str());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetInt("n"), 3);
  EXPECT_EQ(db.SqlBufferSize, static_cast<std::int32_t>(std::string("select count(*) as n from setting").size() + padding.size() + 100));
}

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
  db.Close();
  sqlite3_open(path.c_str(), &raw);
  sqlite3_exec(raw, "update setting set flag = -9223372036854775808 where id = 2", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  ASSERT_TRUE(db.Open(path));
  auto q = db.Query("%s", "select abs(flag) as a from setting order by id");
  ASSERT_NE(q, nullptr);
  EXPECT_THROW(q->Next(), Exception);
  EXPECT_EQ(db.LastError, "integer overflow");
}

}  // namespace
