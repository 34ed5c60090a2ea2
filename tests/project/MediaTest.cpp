/*
 * Tests CMedia's lookups in a project's media table, whose rows pair a name with a blob index.
 * FindBlob and LoadByName match a whole name regardless of case. FindName matches the file-name
 * part of a path as a LIKE pattern. A detached CMedia or a closed database answers nothing.
 * Further tests cover ListPictureMedia over the setting table, TIntArray, and ReadIntList's
 * parsing of semicolon-terminated integer lists.
 */
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "project/IntArray.h"
#include "project/Media.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "support/TestSupport.h"

namespace {

pack::Row MediaRow(const std::string& name, std::int64_t blob) { return {{"name", name}, {"media", blob}}; }

class MediaTest : public ::testing::Test {
 protected:
  void Open(const pack::Project& project) {
    ASSERT_TRUE(opened.Open(project));
    media.Attach(&db, &container);
  }

  zt::FakeEnvironment env;
  TScrFile container;
  TSQLiteDB db;
  zt::OpenedProject opened{env, container, db};
  CMedia media;
};

TEST_F(MediaTest, FindsBlobsByExactNameIgnoringCase) {
  pack::Project project;
  // Blob indexes as AddBlob returns them; the rows below name them by number.
  int first = project.AddBlob({'a'});
  int second = project.AddBlob({'b', 'b'});
  // Two names share the second blob. The -1 and 9 rows point at no blob that exists.
  project.tables["media"] = {MediaRow("Sunset.JPG", first), MediaRow("it's.png", second),
                             MediaRow("img_1.png", second), MediaRow("gone.png", -1),
                             MediaRow("past.png", 9)};
  Open(project);
  struct Case {
    std::string name;
    int blob;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"sunset.jpg", first, {'a'}},
      {"SUNSET.JPG", first, {'a'}},
      {"it's.png", second, {'b', 'b'}},
      {"img_1.png", second, {'b', 'b'}},
      {"imgx1.png", -1, {}},  // "_" is no wildcard for "="
      {"sunset", -1, {}},
      {"x' or '1'='1", -1, {}},
      {"gone.png", -1, {}},
      {"past.png", 9, {}},  // a row that points past the chain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(media.FindBlob(c.name), c.blob);
    // The stream starts with 'z', so the comparison shows that loading appends and that a failed
    // load adds nothing.
    std::vector<std::uint8_t> stream{'z'};
    EXPECT_EQ(media.LoadByName(c.name, stream), !c.bytes.empty());
    std::vector<std::uint8_t> expected{'z'};  // appended to what the stream held
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(stream, expected);
  }
}

TEST_F(MediaTest, FindNameIsALikeTestOnTheFileNamePart) {
  pack::Project project;
  project.tables["media"] = {MediaRow("C:\\clips\\myclip.avi", 0),  MediaRow("C:\\clips\\Clip.AVI", 1),
                             MediaRow("D:\\shows\\O'Brien.mpg", 2), MediaRow("/home/u/img_1.jpg", 3),
                             MediaRow("E:\\a\\imgx1.jpg", 4),       MediaRow("E:\\a\\50%off.jpg", 5),
                             MediaRow("E:\\a\\500off.jpg", 6),      MediaRow("E:\\a\\holiday-2020.jpg", 7)};
  Open(project);
  struct Case {
    std::string path, name;
  } cases[] = {
      {"X:\\elsewhere\\clip.avi", "C:\\clips\\myclip.avi"},  // the first row containing it
      {"myclip.avi", "C:\\clips\\myclip.avi"},
      {"F:/other/o'brien.MPG", "D:\\shows\\O'Brien.mpg"},
      {"imgx1.jpg", "E:\\a\\imgx1.jpg"},
      {"c:\\x\\IMG_1.jpg", "/home/u/img_1.jpg"},
      {"img_2.jpg", ""},
      {"holiday_2020.jpg", "E:\\a\\holiday-2020.jpg"},  // "_" matches any one character
      {"50%off.jpg", "E:\\a\\50%off.jpg"},
      {"5%off.jpg", "E:\\a\\50%off.jpg"},
      {"2020.jpg", "E:\\a\\holiday-2020.jpg"},  // a contained name still finds its medium
      {"C:\\clips\\", ""},                      // no file-name part matches nothing, not everything
      {"", ""},
      {"missing.avi", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(media.FindName(c.path), c.name);
  }
}

// Without Attach and with a database never opened, every lookup gives its empty answer instead of
// failing.
TEST_F(MediaTest, AnswersNothingWithoutAProject) {
  CMedia detached;
  std::vector<std::uint8_t> stream;
  EXPECT_EQ(detached.FindBlob("a.jpg"), -1);
  EXPECT_FALSE(detached.LoadByName("a.jpg", stream));
  EXPECT_EQ(detached.FindName("a.jpg"), "");

  TSQLiteDB closed;
  detached.Attach(&closed, nullptr);
  EXPECT_EQ(detached.FindBlob("a.jpg"), -1);
  EXPECT_EQ(detached.FindName("a.jpg"), "");
  EXPECT_TRUE(ListPictureMedia(closed).empty());
}

TEST_F(MediaTest, ListsPictureMediaOnly) {
  pack::Project project;
  // The first row has no mediatype, the second is 2 and the third is 0.
  project.tables["setting"] = {{{"filename", std::string("a.jpg")}},
                               {{"filename", std::string("clip.avi")}, {"mediatype", std::int64_t{2}}},
                               {{"filename", std::string("b's.png")}, {"mediatype", std::int64_t{0}}}};
  Open(project);
  auto list = ListPictureMedia(db);
  // Rows with no mediatype or with 0 count as pictures, the 2 is left out, and ids follow table
  // order from 1.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, 1);
  EXPECT_EQ(list[0].filename, "a.jpg");
  EXPECT_EQ(list[1].id, 3);
  EXPECT_EQ(list[1].filename, "b's.png");
}

TEST(MediaIntArrayTest, AddGetDeleteClear) {
  TIntArray a;
  for (int v : {7, -3, 2147483647, 0}) a.Add(v);
  // Deleting index 1 removes -3 and shifts the later entries down.
  a.Delete(1);
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a.Get(0), 7);
  EXPECT_EQ(a.Get(1), 2147483647);
  EXPECT_EQ(a.Get(2), 0);
  // Indexes out of range throw on both sides, and Delete throws even on the empty array after
  // Clear.
  EXPECT_THROW(a.Get(3), Exception);
  EXPECT_THROW(a.Get(-1), Exception);
  EXPECT_THROW(a.Delete(3), Exception);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_THROW(a.Delete(0), Exception);
}

// An entry counts only when a ";" follows it. Spaces around numbers are trimmed and empty entries
// skipped. Entries that are not whole numbers, have trailing letters or do not fit 32 bits are
// dropped, while a leading "+" is accepted.
TEST(MediaIntArrayTest, ReadsSemicolonTerminatedLists) {
  struct Case {
    std::string text;
    std::vector<std::int32_t> items;
  } cases[] = {
      {"", {}},
      {"5;7", {5}},  // no ";" after the last entry: dropped
      {"0;1;160;", {0, 1, 160}},
      {" 3; 12 ;;-1;", {3, 12, -1}},
      {"x;4;12abc;99999999999;+8;", {4, 8}},
      {";;;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadIntList(c.text).Items, c.items);
  }
}

}  // namespace
