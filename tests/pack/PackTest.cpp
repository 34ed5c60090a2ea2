// The packer's output read back the way a runtime would: trailer, blob chain, database.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "Pack.h"
#include "support/TestSupport.h"

namespace {

// Reads four bytes little-endian: bytes 01 02 00 00 give 513. The top byte is widened before the
// shift by 24 so it never lands in an int's sign bit. at() throws when the vector is too short.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | std::uint32_t{b.at(at + 3)} << 24;
}

// first is the absolute offset F of the first blob; database is the offset D of the database's
// length prefix.
struct Unpacked {
  std::uint32_t first = 0, database = 0;
  std::string id;
  std::vector<std::vector<std::uint8_t>> blobs;
  std::vector<std::uint8_t> db;
};

// An independent reading of the container: trailer at the end, chain from F up to D.
Unpacked Unpack(const std::vector<std::uint8_t>& file) {
  Unpacked u;
  // The trailer is 46 bytes: F and D as 4 bytes each, then the 38-character project id, the length
  // of kId.
  const std::size_t t = file.size() - 46;
  u.first = U32(file, t);
  u.database = U32(file, t + 4);
  u.id.assign(file.begin() + t + 8, file.end());
  std::size_t at = u.first;
  // Each blob is a 4-byte length followed by its bytes. A 10-byte blob at F=5 puts D at 5+4+10=19.
  while (at < u.database) {
    const std::uint32_t size = U32(file, at);
    if (at + 4 + size > u.database) throw std::runtime_error("blob runs into the database");
    u.blobs.emplace_back(file.begin() + at + 4, file.begin() + at + 4 + size);
    at += 4 + size;
  }
  if (at != u.database) throw std::runtime_error("chain does not end at D");
  const std::uint32_t n = U32(file, u.database);
  // The database image is length-prefixed as well and must end exactly where the trailer begins,
  // so no byte is left unaccounted for.
  if (u.database + 4 + n != t) throw std::runtime_error("database does not end at the trailer");
  u.db.assign(file.begin() + u.database + 4, file.begin() + t);
  return u;
}

// Seeding makes failures reproducible; each byte is the low 8 bits of one generator output.
std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
  return bytes;
}

// A read-only connection to a database file image written to disk.
class Db {
 public:
  // SQLite opens files, so the image is written as extracted.db in the temp dir; that file is
  // counted in later directory listings.
  Db(const zt::TempDir& dir, const std::vector<std::uint8_t>& image) {
    const std::string path = dir.File("extracted.db");
    zt::WriteFile(path, image);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open extracted database");
  }
  ~Db() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }

  // The first column of the first row of sql, with one optional text parameter.
  sqlite3_value* One(const std::string& sql, const std::string* param = nullptr) {
    // The returned value belongs to stmt_ and is valid only until the next One call or
    // destruction, so Int and Text copy it out at once.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    // SQLITE_TRANSIENT makes SQLite copy the text, so the parameter need not outlive the call.
    if (param) sqlite3_bind_text(stmt_, 1, param->c_str(), -1, SQLITE_TRANSIENT);
    // A query with no result row throws, so emptiness has to be checked with aggregates such as
    // count(*).
    if (sqlite3_step(stmt_) != SQLITE_ROW) throw std::runtime_error("no row for " + sql);
    return sqlite3_column_value(stmt_, 0);
  }
  std::int64_t Int(const std::string& sql, const std::string* param = nullptr) {
    return sqlite3_value_int64(One(sql, param));
  }
  std::string Text(const std::string& sql) {
    return reinterpret_cast<const char*>(sqlite3_value_text(One(sql)));
  }
  // A copy would finalize and close the same handles twice.
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Builds "0;1;...;160;", which has 161 entries; the packer writes this as the default effect list
// of a setting row.
std::string EveryEffect() {
  std::string s;
  for (int i = 0; i <= 160; ++i) s += std::to_string(i) + ";";
  return s;
}

const std::string kId = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// The runtime is 777 random bytes that must reappear untouched at the start of the output.
TEST(PackContainer, RoundTripThroughTheFile) {
  zt::TempDir dir;
  const auto runtime = RandomBytes(777, 1);
  zt::WriteFile(dir.File("zemra"), runtime);

  pack::Project p;
  p.projectId = kId;
  // Empty blobs still take a 4-byte length in the chain, and the sizes fall on both sides of
  // 65536.
  const std::vector<std::size_t> sizes = {0, 1, 1000, 65536, 0, 70001};
  for (std::size_t i = 0; i < sizes.size(); ++i)
    p.AddBlob(RandomBytes(sizes[i], static_cast<unsigned>(10 + i)));
  p.project = {{"projectname", std::string("Round trip")}, {"showinterval", std::int64_t{9}}};
  p.tables["media"] = {{{"name", std::string("it's.jpg")}, {"media", std::int64_t{3}}}};
  p.tables["setting"] = {{{"filename", std::string("it's.jpg")}}};

  const std::string out = dir.File("Show.scr");
  pack::WriteScreenSaver(dir.File("zemra"), p, out);
  const auto file = zt::ReadFile(out);

  ASSERT_GT(file.size(), runtime.size() + 46);
  EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), file.begin()));
  const Unpacked u = Unpack(file);
  // F equals the runtime's size because offsets are absolute within the whole file, not relative
  // to where the container starts.
  EXPECT_EQ(u.first, runtime.size());
  EXPECT_EQ(u.id, kId);
  ASSERT_EQ(u.blobs.size(), p.blobs.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(u.blobs[i], p.blobs[i]) << "blob " << i;

  Db db(dir, u.db);
  EXPECT_EQ(db.Int("select count(*) from project"), 1);
  EXPECT_EQ(db.Text("select projectname from project"), "Round trip");
  EXPECT_EQ(db.Int("select showinterval from project"), 9);
  // Columns the project does not set, such as ver, vernum, setting id and effect, come from the
  // packer's defaults.
  EXPECT_EQ(db.Int("select ver from project"), 1);
  EXPECT_EQ(db.Int("select bincludepicturefile from project"), 1);
  EXPECT_EQ(db.Int("select hasimagemedia from project"), 1);
  EXPECT_EQ(db.Int("select vernum from dbver"), 1);
  EXPECT_EQ(db.Int("select id from setting"), 1);
  EXPECT_EQ(db.Text("select effect from setting"), EveryEffect());
  // The runtime looks media up by name without regard to case.
  const std::string upper = "IT'S.JPG";
  // The name is bound as a parameter, so the apostrophe needs no quoting.
  EXPECT_EQ(db.Int("select media from media where name = ?", &upper), 3);

#ifndef _WIN32  // no mode bits there: a ".scr" runs by its name
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // Expects rwxr-xr-x so the result can be run directly.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
#endif
  // Nothing but the runtime and the result: the temporary file was renamed, not left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);  // + extracted.db
}

// The second argument is the offset at which the container will sit in the final file; every
// stored offset includes it.
TEST(PackContainer, OffsetsAreAbsoluteAndBounded) {
  pack::Project p;
  p.projectId = kId;
  auto c = pack::BuildContainer(p, 100);
  // No blobs: the chain is empty and F equals D.
  EXPECT_EQ(U32(c, c.size() - 46), 100u);
  // Offset c.size()-42 holds D, the 4 bytes after F.
  EXPECT_EQ(U32(c, c.size() - 42), 100u);

  p.AddBlob(RandomBytes(10, 2));
  c = pack::BuildContainer(p, 5);
  EXPECT_EQ(U32(c, c.size() - 46), 5u);
  EXPECT_EQ(U32(c, c.size() - 42), 5u + 4 + 10);

  // A base near 2^32 would push D past what a 32-bit offset can hold, so packing is refused.
  EXPECT_THROW(pack::BuildContainer(p, 0xFFFFFFFFull - 1000), pack::PackError);
  p.projectId = "{not-a-guid}";
  EXPECT_THROW(pack::BuildContainer(p, 0), pack::PackError);

  p.projectId.clear();
  c = pack::BuildContainer(p, 0);
  // With an empty id the packer generates one; the last 38 bytes of the container are that id.
  const std::string fresh(c.end() - 38, c.end());
  EXPECT_TRUE(pack::IsProjectId(fresh)) << fresh;
  EXPECT_NE(pack::NewProjectId(), pack::NewProjectId());
}

// Three failures, and the existing Show.scr must survive each: a misspelled column, a missing
// runtime, and an output path equal to the runtime path.
TEST(PackContainer, FailedPackLeavesTheOldFileAlone) {
  zt::TempDir dir;
  zt::WriteFile(dir.File("zemra"), RandomBytes(64, 3));
  zt::WriteText(dir.File("Show.scr"), "previous");
  pack::Project bad;
  bad.tables["setting"] = {{{"efect", std::string("0;")}}};
  EXPECT_THROW(pack::WriteScreenSaver(dir.File("zemra"), bad, dir.File("Show.scr")), pack::PackError);
  EXPECT_THROW(pack::WriteScreenSaver(dir.File("missing"), pack::Project{}, dir.File("Show.scr")),
               pack::PackError);
  EXPECT_THROW(pack::WriteScreenSaver(dir.File("zemra"), pack::Project{}, dir.File("zemra")),
               pack::PackError);
  EXPECT_EQ(zt::ReadText(dir.File("Show.scr")), "previous");
  // Only zemra and Show.scr remain, so no temporary file is left after a failure.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(PackDatabase, RejectsWhatTheTablesCannotHold) {
  struct Case {
    const char* table;
    pack::Row row;
    const char* message;
  };
  // The cases cover an unknown column, text given for an integer column, one column named twice in
  // different case, dbver (which callers may not fill) and an unknown table.
  const std::vector<Case> cases = {
      {"setting", {{"efect", std::string("0;")}}, "has no column \"efect\""},
      {"media", {{"media", std::string("three")}}, "takes an integer"},
      {"music", {{"name", std::string("a")}, {"NAME", std::string("b")}}, "given twice"},
      {"dbver", {}, "no table \"dbver\""},
      {"medias", {}, "no table \"medias\""},
  };
  for (const Case& c : cases) {
    pack::Project p;
    p.tables[c.table] = {c.row};
    try {
      pack::BuildDatabase(p);
      ADD_FAILURE() << c.table << ": accepted";
    } catch (const pack::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  pack::Project p;
  p.project = {{"projectnme", std::string("x")}};
  // Column names in the project row are checked too.
  EXPECT_THROW(pack::BuildDatabase(p), pack::PackError);
}

TEST(PackDatabase, DefaultsAndOverridesReachTheRows) {
  zt::TempDir dir;
  pack::Project p;
  // Column names match regardless of case, and monostate becomes SQL NULL.
  p.project = {{"HasImageMedia", std::int64_t{0}}, {"description", std::monostate{}}};
  // The empty first row still becomes a setting row with id 1, so the second gets id 2. The title
  // is stored verbatim, and the later count on media shows that table still exists.
  p.tables["setting"] = {
      {}, {{"mediatype", std::int64_t{2}}, {"title", std::string("'); drop table media; --")}}};
  p.tables["music"] = {{{"name", std::string("a.mp3")}},
                       {{"name", std::string("b.mp3")}, {"type", std::int64_t{0}}}};
  p.tables["runtimelib"] = {{{"name", std::string("lib.so")}, {"libs", std::int64_t{4}}}};
  p.tables["backimage"] = {{{"name", std::string("back.jpg")}}};
  p.tables["accfile"] = {{{"name", std::string("notes.txt")}}};
  Db db(dir, pack::BuildDatabase(p));
  EXPECT_EQ(db.Int("select hasimagemedia from project"), 0);  // the project's word wins
  EXPECT_EQ(db.Int("select description is null from project"), 1);
  // banner, like accfile below, defaults to -1 when not given.
  EXPECT_EQ(db.Int("select banner from project"), -1);
  EXPECT_EQ(db.Int("select max(id) from setting"), 2);
  EXPECT_EQ(db.Text("select title from setting where id=2"), "'); drop table media; --");
  EXPECT_EQ(db.Int("select count(*) from media"), 0);
  // A music row's type defaults to 1 unless the row sets it.
  EXPECT_EQ(db.Int("select type from music where id=1"), 1);
  EXPECT_EQ(db.Int("select type from music where id=2"), 0);
  EXPECT_EQ(db.Int("select libs from runtimelib"), 4);
  // Names in backimage also compare regardless of case.
  EXPECT_EQ(db.Int("select id from backimage where name='BACK.JPG'"), 1);
  EXPECT_EQ(db.Int("select accfile from accfile"), -1);
}

}  // namespace
