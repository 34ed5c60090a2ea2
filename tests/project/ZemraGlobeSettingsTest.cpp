/*
 * Tests CZemraGlobeSettings, which reads the project row from the container's database, and
 * ExtractRuntimeLibraries, which writes each runtimelib row's blob into the project folder. Open
 * must run first: zt::OpenedProject packs and opens the project into container and db, then
 * settings is attached to both. ExtractLogged sets up the global FileLog for one extraction,
 * records whether it completed, and returns the log lines. The tests cover the bad names, missing
 * blobs, size limits, reserved names and stop requests that extraction must handle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/FileLog.h"
#include "platform/Exception.h"
#include "project/RecordingFileSystem.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"
#include "support/TestSupport.h"

namespace {

class ProjectSettingsTest : public ::testing::Test {
 protected:
  void Open(const pack::Project& project) {
    ASSERT_TRUE(opened.Open(project));
    // Load and LoadBanner read through these two pointers, so they are attached only after the
    // project opened.
    settings.Attach(&db, &container);
  }

  // Runs the extraction with the log on; the log's lines.
  std::vector<std::string> ExtractLogged(const KeepGoing& keepGoing = {}) {
    env.EnableLog();
    // FileLog is global; it is deleted and set back to null straight after, so nothing later logs
    // through a freed object.
    FileLog = new CFileLog();
    completed = ExtractRuntimeLibraries(db, container, keepGoing);
    delete FileLog;
    FileLog = nullptr;
    return env.LogLines();
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
    // rfind with start 0 only matches at position 0, making this a starts-with test.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }

  zt::FakeEnvironment env;
  bool completed = false;
  TScrFile container;
  TSQLiteDB db;
  // Declared after container and db, so it is constructed after them and can take both.
  zt::OpenedProject opened{env, container, db};
  CZemraGlobeSettings settings;
};

TEST_F(ProjectSettingsTest, LoadsTheProjectRow) {
  pack::Project project;
  project.AddBlob({1, 2, 3});
  // The name holds UTF-8 bytes, which must come back unchanged.
  project.project = {{"projectname", std::string("Caf\xC3\xA9 nights")},
                     {"projecttype", std::int64_t{1}},
                     {"showinterval", std::int64_t{7}},
                     {"brandomshow", std::int64_t{2}},
                     {"bincludepicturefile", std::int64_t{1}},
                     {"copyright", std::string("(c) us")},
                     {"banner", std::int64_t{0}}};
  Open(project);
  settings.Load();
  EXPECT_EQ(settings.projectname, "Caf\xC3\xA9 nights");
  EXPECT_EQ(settings.projecttype, 1);
  EXPECT_EQ(settings.showinterval, 7);
  // A stored 2 reads as false: only the value 1 counts as true.
  EXPECT_FALSE(settings.brandomshow);  // only 1 is true
  EXPECT_TRUE(settings.bincludepicturefile);
  EXPECT_EQ(settings.copyright, "(c) us");
  std::vector<std::uint8_t> banner;
  // banner 0 is the index of the project's only blob, {1, 2, 3}.
  EXPECT_TRUE(settings.LoadBanner(banner));
  EXPECT_EQ(banner, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ProjectSettingsTest, BannerPastTheLastBlob) {
  pack::Project project;
  // Index 4 with no blobs is past the chain, so LoadBanner fails and leaves the vector empty.
  project.project = {{"banner", std::int64_t{4}}};
  Open(project);
  settings.Load();
  std::vector<std::uint8_t> banner;
  EXPECT_FALSE(settings.LoadBanner(banner));
  EXPECT_TRUE(banner.empty());
}

TEST_F(ProjectSettingsTest, RuntimeLibrariesAreWrittenInsideTheProjectFolder) {
  pack::Project project;
  int lib = project.AddBlob({'l', 'i', 'b'});
  // Rows cover a real blob, index -1 (skipped), index 9 past the chain (written empty) and names
  // with path parts. Each file lands in the project folder under its last component.
  project.tables["runtimelib"] = {
      {{"name", std::string("codec.so")}, {"libs", std::int64_t{lib}}},
      {{"name", std::string("skipped.so")}, {"libs", std::int64_t{-1}}},
      {{"name", std::string("empty.so")}, {"libs", std::int64_t{9}}},
      {{"name", std::string("../../escape.so")}, {"libs", std::int64_t{lib}}},
      {{"name", std::string("C:\\dlls\\win.dll")}, {"libs", std::int64_t{lib}}},
      {{"name", std::string("..")}, {"libs", std::int64_t{lib}}},
  };
  Open(project);
  ExtractRuntimeLibraries(db, container);
  const std::string folder = container.ProjectFolder();
  EXPECT_EQ(zt::ReadText(folder + "codec.so"), "lib");
  EXPECT_FALSE(zt::Exists(folder + "skipped.so"));
  EXPECT_TRUE(zt::Exists(folder + "empty.so"));
  EXPECT_EQ(zt::ReadText(folder + "empty.so"), "");
  EXPECT_EQ(zt::ReadText(folder + "escape.so"), "lib");
  EXPECT_EQ(zt::ReadText(folder + "win.dll"), "lib");
  // The "../../" name must not reach the temp folder or the test directory.
  EXPECT_FALSE(zt::Exists(env.backend.system.tempFolder + "escape.so"));
  EXPECT_FALSE(zt::Exists(env.dir.File("escape.so")));
}

// Nothing in the runtime loads these files: one that cannot be written is logged and the
// start-up goes on with the others.
TEST_F(ProjectSettingsTest, LibraryThatCannotBeWrittenIsLoggedAndTheRestFollow) {
  pack::Project project;
  int lib = project.AddBlob({'l', 'i', 'b'});
  // A 300-character name is too long for a file, so only that row fails.
  const std::string tooLong(300, 'n');
  project.tables["runtimelib"] = {
      {{"name", std::string("first.so")}, {"libs", std::int64_t{lib}}},
      {{"name", tooLong}, {"libs", std::int64_t{lib}}},
      {{"name", std::string("last.so")}, {"libs", std::int64_t{lib}}},
  };
  Open(project);
  const auto log = ExtractLogged();
  // A failed library does not stop the run: completed stays true and the next row is written.
  EXPECT_TRUE(completed);
  const std::string folder = container.ProjectFolder();
  EXPECT_EQ(zt::ReadText(folder + "first.so"), "lib");
  EXPECT_EQ(zt::ReadText(folder + "last.so"), "lib");
#ifdef _WIN32  // the reason in the system's own words
  const std::string named =
      "runtime library " + tooLong + " not written: Cannot create file \"" + folder + tooLong + "\". ";
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
    return line.rfind(named, 0) == 0 && line.size() > named.size();
  }));
#else
  EXPECT_TRUE(Has(log, "runtime library " + tooLong + " not written: Cannot create file \"" + folder +
                           tooLong + "\". File name too long"));
#endif
}

// Many rows naming one blob, and one name in several rows: each file is written once (the
// last row's blob), and all of them together stay within the size of the container file.
TEST_F(ProjectSettingsTest, LibrariesWriteEachFileOnceAndNoMoreThanTheContainerHolds) {
  pack::Project project;
  const std::vector<std::uint8_t> big(65536, 0xAB);
  int bigBlob = project.AddBlob(big);
  int one = project.AddBlob({'o', 'n', 'e'});
  int two = project.AddBlob({'t', 'w', 'o'});
  auto& rows = project.tables["runtimelib"];
  rows.push_back({{"name", std::string("twice.so")}, {"libs", std::int64_t{one}}});
  // 200 copies of a 65536-byte blob would write more than the container file holds, so extraction
  // stops writing before copy199.
  for (int i = 0; i < 200; ++i) {
    rows.push_back({{"name", "copy" + std::to_string(i) + ".so"}, {"libs", std::int64_t{bigBlob}}});
  }
  rows.push_back({{"name", std::string("twice.so")}, {"libs", std::int64_t{two}}});
  Open(project);
  zt::RecordingFileSystem files;
  const auto log = ExtractLogged();
  EXPECT_TRUE(completed);

  const std::string folder = container.ProjectFolder();
  EXPECT_LE(files.bytes, container.FileSize());
  EXPECT_EQ(container.FileSize(), zt::ReadFile(env.ProgramPath()).size());
  // Each path is created once, even the name that appears in two rows.
  for (const auto& [path, times] : files.created) EXPECT_EQ(times, 1) << path;
  // The later row for twice.so wins.
  EXPECT_EQ(zt::ReadText(folder + "twice.so"), "two");
  EXPECT_EQ(zt::ReadFile(folder + "copy0.so"), big);
  EXPECT_FALSE(zt::Exists(folder + "copy199.so"));
  EXPECT_TRUE(Has(log, "runtime library copy199.so not written: the libraries would outgrow the container"));
}

// A library named like the runtime's own files does not replace them.
TEST_F(ProjectSettingsTest, LibrariesNeverReplaceTheRuntimesOwnFiles) {
  pack::Project project;
  int evil = project.AddBlob({'e', 'v', 'i', 'l'});
  // Names that match the database, its journal or the desktop bitmap, in any case and behind a
  // folder part, must each be refused and logged.
  const char* names[] = {"setting.tmp", "setting.tmp-journal", "zemradsk.bmp", "SETTING.TMP",
                         "sub/Zemradsk.BMP"};
  for (const char* name : names) {
    project.tables["runtimelib"].push_back({{"name", std::string(name)}, {"libs", std::int64_t{evil}}});
  }
  Open(project);
  const std::string folder = container.ProjectFolder();
  // A desktop file already in the folder must survive extraction.
  zt::WriteText(folder + "zemradsk.bmp", "desktop");
  const auto log = ExtractLogged();
  EXPECT_EQ(zt::ReadFile(container.GetDatabasePath()), pack::BuildDatabase(project));
  EXPECT_FALSE(zt::Exists(folder + "setting.tmp-journal"));
  EXPECT_EQ(zt::ReadText(folder + "zemradsk.bmp"), "desktop");
#ifndef _WIN32  // there it names the database itself
  EXPECT_FALSE(zt::Exists(folder + "SETTING.TMP"));
#endif
  for (const char* name : names) {
    EXPECT_TRUE(Has(
        log, std::string("runtime library ") + name + " not written: the runtime's own file has that name"))
        << name;
  }
  // The database still reads.
  settings.Load();
}

// Libraries are streamed to their files in pieces, and a stop request ends the extraction
// within a piece, leaving no partial file.
TEST_F(ProjectSettingsTest, LibrariesAreStreamedAndAStopEndsThemPromptly) {
  pack::Project project;
  std::vector<std::uint8_t> large(1 << 20);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 13);
  int lib = project.AddBlob(large);
  project.tables["runtimelib"] = {
      {{"name", std::string("a.so")}, {"libs", std::int64_t{lib}}},
      {{"name", std::string("b.so")}, {"libs", std::int64_t{lib}}},
  };
  Open(project);
  const std::string folder = container.ProjectFolder();
  {
    zt::RecordingFileSystem files;
    ExtractLogged();
    EXPECT_TRUE(completed);
    EXPECT_EQ(zt::ReadFile(folder + "a.so"), large);
    // A 1 MiB library is written in pieces of no more than 65536 bytes.
    EXPECT_EQ(files.largestWrite, 65536u);
  }
  struct Case {
    int answersBeforeStop;
    std::uint64_t maxBytes;
  } cases[] = {{0, 0}, {1, 65536}, {3, 3 * 65536}};
  for (const Case& c : cases) {
    // a.so is removed before each case so a leftover partial file would be caught.
    std::remove((folder + "a.so").c_str());
    zt::RecordingFileSystem files;
    int asked = 0;
    ExtractLogged([&] { return asked++ < c.answersBeforeStop; });
    EXPECT_FALSE(completed) << c.answersBeforeStop;
    EXPECT_LE(files.bytes, c.maxBytes) << c.answersBeforeStop;
    EXPECT_EQ(asked, c.answersBeforeStop + 1) << "asked again after the stop";
    EXPECT_FALSE(zt::Exists(folder + "b.so")) << c.answersBeforeStop;
    EXPECT_FALSE(zt::Exists(folder + "a.so")) << "a partial file was left, " << c.answersBeforeStop;
  }
}

}  // namespace
