#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/posix/Posix.h"
#include "support/TestSupport.h"

namespace {

using platform::SettingsValue;
using platform::ValueType;

const std::string kKey = "Software\\Lumbrek\\Apps\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

TEST(FileSettingsStore, KeepsEveryValueByteForByte) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.Path());
  EXPECT_FALSE(store->ReadKey(kKey).has_value());

  std::vector<std::uint8_t> record(72);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 37);
  platform::SettingsValues values = {
      {"data", {ValueType::Binary, record}},
      {"transition effects", {ValueType::ExpandString, {'1', ';', '\n', '"', '2', ';'}}},
      {"screenmode", {ValueType::Dword, {3, 0, 0, 0x80}}},
      {"odd \"name\" \\ here", {ValueType::String, {}}},
  };
  ASSERT_EQ(store->WriteKey(kKey, values), 0);
  EXPECT_TRUE(zt::Exists(dir.File("Software/Lumbrek/Apps/{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}.reg")));
  auto read = store->ReadKey(kKey);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, values);

  // Writing one value keeps the others; nothing is left beside the file.
  ASSERT_EQ(store->WriteKey(kKey, {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}}}), 0);
  read = store->ReadKey(kKey);
  EXPECT_EQ(read->at("data").data, record);
  EXPECT_EQ(read->at("screenmode").data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.File("Software/Lumbrek/Apps"))) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(FileSettingsStore, KeysCannotNameAPlaceOutsideTheRoot) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.File("root"));
  for (const char* key :
       {"Software\\..\\..\\evil", "Software\\a/b", "", "Software\\\\x", "..", "Software\\."}) {
    EXPECT_NE(store->WriteKey(key, {{"v", {ValueType::Dword, {1, 0, 0, 0}}}}), 0) << key;
    EXPECT_FALSE(store->ReadKey(key).has_value()) << key;
  }
  EXPECT_FALSE(zt::Exists(dir.File("evil.reg")));
}

TEST(FileSettingsStore, DamagedLinesAreSkipped) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.Path());
  std::filesystem::create_directories(dir.File("K"));
  zt::WriteText(dir.File("K.reg"), "garbage\n\"a\"=hex:zz\n\"b\"=hex:01,02\n\"c\"=dword:0000000a\n\"d\n");
  auto read = store->ReadKey("K");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), 2u);
  EXPECT_EQ(read->at("b").data, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(read->at("c").data, (std::vector<std::uint8_t>{10, 0, 0, 0}));
}

const std::string kValidKeyText = "\"data\"=hex:01,00,00,00\n\"screenmode\"=dword:00000002\n";

// A person's edits and values of other programs survive a save; only the lines of the values
// written change, in place, and a value written twice before is left once.
TEST(FileSettingsStore, WriteKeepsEveryOtherLineAsItWas) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.Path());
  const std::string before =
      "; my notes\n"
      "\"screenmode\"=dword:00000002\n"
      "\n"
      "\"other\"=hex:0a,0b\n"
      "not a value line at all\n"
      "\"broken\"=hex:zz\n"
      "\"screenmode\"=dword:00000003\n"
      "; last words without a line end";
  zt::WriteText(dir.File("K.reg"), before);
  ASSERT_EQ(store->WriteKey("K", {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}},
                                  {"data", {ValueType::Binary, {5, 6}}}}),
            0);
  EXPECT_EQ(zt::ReadText(dir.File("K.reg")),
            "; my notes\n"
            "\"screenmode\"=dword:00000001\n"
            "\n"
            "\"other\"=hex:0a,0b\n"
            "not a value line at all\n"
            "\"broken\"=hex:zz\n"
            "; last words without a line end\n"
            "\"data\"=hex:05,06\n");
  auto read = store->ReadKey("K");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->at("screenmode").data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(read->at("other").data, (std::vector<std::uint8_t>{0x0a, 0x0b}));
}

// The file is replaced, not written in place: whoever holds the old file (a reader, another
// name for it) keeps the old text whole.
TEST(FileSettingsStore, WriteReplacesTheFileWhole) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.Path());
  zt::WriteText(dir.File("K.reg"), kValidKeyText);
  ASSERT_EQ(link(dir.File("K.reg").c_str(), dir.File("old-name").c_str()), 0);
  ASSERT_EQ(store->WriteKey("K", {{"screenmode", {ValueType::Dword, {7, 0, 0, 0}}}}), 0);
  EXPECT_EQ(zt::ReadText(dir.File("old-name")), kValidKeyText);
  EXPECT_EQ(store->ReadKey("K")->at("screenmode").data, (std::vector<std::uint8_t>{7, 0, 0, 0}));
  struct stat st {};
  ASSERT_EQ(stat(dir.File("K.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link where the file or one of its folders should be is never followed: a link to the
// file becomes a file of its own, without a byte of what the link named; a folder link
// makes the write fail; the link's target stays as it was either way.
TEST(FileSettingsStore, WriteNeverFollowsALink) {
  zt::TempDir dir;
  const std::string secret = "\"password\"=hex:73,65,63,72,65,74\n";
  zt::WriteText(dir.File("secret.reg"), secret);
  std::filesystem::create_directories(dir.File("root/Software"));
  std::filesystem::create_directories(dir.File("elsewhere"));
  auto store = platform::posix::CreateFileSettingsStore(dir.File("root"));

  ASSERT_EQ(symlink(dir.File("secret.reg").c_str(), dir.File("root/Software/K.reg").c_str()), 0);
  ASSERT_EQ(store->WriteKey("Software\\K", {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}}}), 0);
  struct stat st {};
  ASSERT_EQ(lstat(dir.File("root/Software/K.reg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  auto read = store->ReadKey("Software\\K");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), 1u);
  EXPECT_EQ(zt::ReadText(dir.File("secret.reg")), secret);

  ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("root/Software/Lumbrek").c_str()), 0);
  EXPECT_NE(store->WriteKey("Software\\Lumbrek\\K", {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}}}), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("elsewhere")));
  zt::WriteText(dir.File("elsewhere/K.reg"), kValidKeyText);
  EXPECT_FALSE(store->ReadKey("Software\\Lumbrek\\K").has_value());
}

// A file too large to be ours, or no file at all, is not thrown away by a save.
TEST(FileSettingsStore, WriteLeavesWhatItCannotReadWhole) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.Path());
  const std::string large(100 * 1024, ';');
  zt::WriteText(dir.File("Big.reg"), large);
  EXPECT_NE(store->WriteKey("Big", {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}}}), 0);
  EXPECT_EQ(zt::ReadText(dir.File("Big.reg")), large);
  // Nor is a file that a save would grow past what a read takes.
  const std::string nearlyFull = "; " + std::string(60 * 1024, 'x') + "\n";
  zt::WriteText(dir.File("Full.reg"), nearlyFull);
  EXPECT_NE(store->WriteKey("Full", {{"data", {ValueType::Binary, std::vector<std::uint8_t>(4096)}}}), 0);
  EXPECT_EQ(zt::ReadText(dir.File("Full.reg")), nearlyFull);
  ASSERT_EQ(mkfifo(dir.File("Fifo.reg").c_str(), 0600), 0);
  EXPECT_NE(store->WriteKey("Fifo", {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}}}), 0);
  struct stat st {};
  ASSERT_EQ(lstat(dir.File("Fifo.reg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Puts at `path` a FIFO that a writer fills with a valid key and then closes, so a reader
// that opened it would get a complete key, after waiting for the writer.
class FilledFifo {
 public:
  explicit FilledFifo(const std::string& path) : path_(path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    writer_ = std::thread([path] {
      // Blocks until some reader opens the FIFO; a reader gone by then gets nothing.
      int fd = open(path.c_str(), O_WRONLY);
      if (fd < 0) return;
      ssize_t written = write(fd, kValidKeyText.data(), kValidKeyText.size());
      (void)written;
      close(fd);
    });
  }
  ~FilledFifo() {
    // Lets a writer still waiting for a reader finish.
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    writer_.join();
    if (fd >= 0) close(fd);
  }

 private:
  std::string path_;
  std::thread writer_;
};

TEST(FileSettingsStore, OnlySmallRegularFilesAreRead) {
  // A writer facing a reader that left must see an error, not end the process.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.Path());
  zt::WriteText(dir.File("valid.txt"), kValidKeyText);
  std::string padded = kValidKeyText;
  while (padded.size() <= 64 * 1024) padded += "; padding that keeps the key valid\n";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a link to a valid key",
       [&](const std::string& p) { symlink(dir.File("valid.txt").c_str(), p.c_str()); }},
      {"a link to an endless device", [](const std::string& p) { symlink("/dev/zero", p.c_str()); }},
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }},
      {"a valid key over the size cap", [&](const std::string& p) { zt::WriteText(p, padded); }},
  };
  for (const Case& c : cases) {
    const std::string key = "K" + std::to_string(&c - cases);
    c.make(dir.File(key + ".reg"));
    ASSERT_FALSE(store->ReadKey(key).has_value()) << c.what;
  }
  {
    FilledFifo fifo(dir.File("Fifo.reg"));
    EXPECT_FALSE(store->ReadKey("Fifo").has_value()) << "a FIFO";
  }
  // The same text in a plain file of its own is read.
  zt::WriteText(dir.File("Plain.reg"), kValidKeyText);
  auto plain = store->ReadKey("Plain");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->at("screenmode").data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
  sigaction(SIGPIPE, &previous, nullptr);
}

TEST(FileSettingsStore, AnEmptyRootHoldsNothing) {
  auto store = platform::posix::CreateFileSettingsStore("");
  EXPECT_NE(store->WriteKey(kKey, {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}}}), 0);
  EXPECT_FALSE(store->ReadKey(kKey).has_value());
  EXPECT_FALSE(zt::Exists("/Software/Lumbrek"));
}

// Sets an environment variable for the life of the object; null unsets it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FileSettingsStore, ConfigHomeIsTheUsersOwn) {
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const std::string fromPasswd = std::string(user->pw_dir) + "/.config";
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/x/config", "/h", "/x/config"},
      {nullptr, "/h", "/h/.config"},
      {"relative/config", nullptr, fromPasswd},
      {nullptr, nullptr, fromPasswd},
      {"", "", fromPasswd},
      {nullptr, "relative", fromPasswd},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(platform::posix::ConfigHome(), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

}  // namespace
