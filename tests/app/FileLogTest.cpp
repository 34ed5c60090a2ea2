/*
 * Checks CFileLog against a fake environment whose directory holds zemra.log. Without EnableLog no
 * file appears. With it, each message line starts with a date-time stamp, ends in CR LF and sits
 * between Begin and End banners written when the log is made and destroyed. A location written
 * before a message is prefixed to it. Existing text is kept and appended to, and on POSIX a link
 * or FIFO under the log's name is never opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "app/FileLog.h"
#include "support/TestSupport.h"

namespace {

class FileLogTest : public ::testing::Test {
 protected:
  // Every test reads and writes the log through this one path inside the fixture's directory.
  std::string LogPath() const { return env.dir.File("zemra.log"); }
  zt::FakeEnvironment env;
};

TEST_F(FileLogTest, NoFileMeansNoLog) {
  {
    CFileLog log;
    EXPECT_FALSE(log.IsOpen());
    log.WriteLocation("a.cpp", 1);
    log.Print("hello %d", 1);
  }
  EXPECT_FALSE(zt::Exists(LogPath()));
}

TEST_F(FileLogTest, LinesCarryLocationStampAndCrLf) {
  env.EnableLog();
  // 0x80000005 read as a signed 32-bit value is -2147483643, the number the expected text shows in
  // parentheses before the location.
  env.backend.system.tick = 0x80000005u;  // shown as a signed 32-bit number
  {
    CFileLog log;
    ASSERT_TRUE(log.IsOpen());
    log.WriteLocation("/src/project/some_very_long_source_file_name_over_39_chars.cpp", 42);
    log.Print("dbfile=%s", "/tmp/x/setting.tmp");
  }
  std::string text = zt::ReadText(LogPath());
  const std::string stamp = R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] : )";
  // The location keeps only the file name, cut to its first 39 characters
  // ("some_very_long_source_file_name_over_39"), then the line number in parentheses and " : ";
  // the message's own stamp follows on the same line.
  std::regex expected(stamp + "----------------------------Begin-----------------------------\r\n" +
                      R"(\(-2147483643\)\[some_very_long_source_file_name_over_39,\(42\)\] : )" + stamp +
                      "dbfile=/tmp/x/setting.tmp\r\n" + stamp +
                      "----------------------------End-------------------------------\r\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(FileLogTest, EmptyMessageWritesNothingAndTheLocationStays) {
  env.EnableLog();
  {
    CFileLog log;
    log.WriteLocation("a.cpp", 7);
    log.Print("%s", "");
    log.WriteLocation("b.cpp", 8);
    log.Print("next");
  }
  std::string text = zt::ReadText(LogPath());
  // The empty message wrote no stamped line, so the a.cpp location is left open and the b.cpp
  // location, with its own tick of (0), lands directly after it.
  EXPECT_NE(text.find("[a.cpp,(7)] : (0)[b.cpp,(8)] : ["), std::string::npos) << text;
  EXPECT_EQ(text.find("[a.cpp,(7)] : ["), std::string::npos);
}

TEST_F(FileLogTest, LongMessagesAreKeptWholeAndTheLogAppends) {
  env.EnableLog();
  zt::WriteText(LogPath(), "earlier\r\n");
  // 3000 characters, so a message longer than any small fixed buffer must still come out whole.
  std::string longText(3000, 'x');
  {
    CFileLog log;
    log.Print("%s!", longText.c_str());
  }
  std::string text = zt::ReadText(LogPath());
  // The earlier text must still open the file, so the log appends instead of truncating.
  EXPECT_EQ(text.rfind("earlier\r\n", 0), 0u);
  EXPECT_NE(text.find(longText + "!\r\n"), std::string::npos);
}

// Links and FIFOs as POSIX makes them; the Windows backend has tests of its own.
#ifndef _WIN32
TEST_F(FileLogTest, OnlyARegularFileInItsOwnNameIsWritten) {
  const std::string other = env.dir.File("other.txt");
  zt::WriteText(other, "someone else's\n");
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a link to another file", [&] { symlink(other.c_str(), LogPath().c_str()); }},
      {"a FIFO", [&] { mkfifo(LogPath().c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    // Clears the previous case's link or FIFO so each case makes its own.
    unlink(LogPath().c_str());
    c.make();
    {
      CFileLog log;
      EXPECT_FALSE(log.IsOpen()) << c.what;
      log.Print("hello");
    }
    // The link's target must stay untouched, whatever Print was asked to write.
    EXPECT_EQ(zt::ReadText(other), "someone else's\n") << c.what;
  }
}
#endif

}  // namespace
