#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/FileLog.h"
#include "platform/Exception.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "show/SoundTable.h"
#include "support/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

unsigned gSeed = 1;
unsigned TestSeed() { return gSeed++; }

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class SoundTableTest : public ::testing::Test {
 protected:
  ~SoundTableTest() override {
    delete FileLog;
    FileLog = nullptr;
  }

  // A `music` row whose blob holds the row's name as its bytes.
  static pack::Row Track(pack::Project& project, const std::string& name, std::int64_t type = 1) {
    const int blob = project.AddBlob(Bytes("bytes of " + name));
    return {{"name", name}, {"type", type}, {"music", std::int64_t{blob}}};
  }

  void Open(pack::Project project) {
    ASSERT_TRUE(opened.Open(project));
    table = CSoundTable();
    table.ShuffleSeed = TestSeed;
    table.LoadMusic(&database, &container);
  }

  // Three playlist tracks "a.mp3", "b.mp3", "c.mp3" in the container.
  void OpenThreeTracks() {
    pack::Project project;
    auto& music = project.tables["music"];
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) music.push_back(Track(project, name));
    Open(project);
  }

  std::string Next(bool random, bool repeat) {
    return table.NextMusicFile(env.ProgramPath(), random, repeat, true, false);
  }
  std::string FileName(const std::string& path) const {
    if (path.empty()) return "";
    EXPECT_EQ(path.rfind(Folder(), 0), 0u) << path;
    return path.substr(Folder().size());
  }
  Names Take(int count, bool random, bool repeat) {
    Names names;
    for (int i = 0; i < count; ++i) names.push_back(FileName(Next(random, repeat)));
    return names;
  }
  const std::string& Folder() const { return container.ProjectFolder(); }

  zt::FakeEnvironment env;
  TScrFile container;
  TSQLiteDB database;
  zt::OpenedProject opened{env, container, database};
  CSoundTable table;
};

TEST_F(SoundTableTest, InOrderThePlaylistRunsOnceOrRepeats) {
  OpenThreeTracks();
  EXPECT_EQ(Take(7, false, true), (Names{"a.mp3", "b.mp3", "c.mp3", "a.mp3", "b.mp3", "c.mp3", "a.mp3"}));
  OpenThreeTracks();
  EXPECT_EQ(Take(5, false, false), (Names{"a.mp3", "b.mp3", "c.mp3", "", ""}));
}

TEST_F(SoundTableTest, ShuffledPassesPlayEveryTrackOncePerPass) {
  OpenThreeTracks();
  const Names all = {"a.mp3", "b.mp3", "c.mp3"};
  std::vector<Names> passes;
  for (int pass = 0; pass < 6; ++pass) {
    Names order = Take(3, true, true);
    passes.push_back(order);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, all) << "pass " << pass;
  }
  // Each pass is dealt anew.
  EXPECT_TRUE(std::any_of(passes.begin(), passes.end(), [&](const Names& p) { return p != passes[0]; }));
  EXPECT_EQ(table.Playlist.size(), 3u);
}

TEST_F(SoundTableTest, RandomWithoutRepeatPlaysEachTrackOnceThenStops) {
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE(run);
    OpenThreeTracks();
    Names order = Take(3, true, false);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (Names{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(Take(2, true, false), (Names{"", ""}));
    EXPECT_TRUE(table.Playlist.empty());
  }
}

// Only rows of type 1 are background tracks, and the playlist addresses its n-th row as the
// row with id n + 1: rows whose ids do not run 1, 2, 3 ... are reached by other ids or not at all.
TEST_F(SoundTableTest, ThePlaylistAddressesRowsByPosition) {
  pack::Project project;
  auto& music = project.tables["music"];
  music.push_back(Track(project, "voice.wav", 2));
  music.push_back(Track(project, "one.mp3"));
  music.push_back(Track(project, "two.mp3"));
  Open(project);
  EXPECT_EQ(table.Playlist, (std::vector<int>{1, 2}));
  // Positions 1 and 2 are ids 2 and 3: here, by chance, the right rows.
  EXPECT_EQ(Take(3, false, false), (Names{"one.mp3", "two.mp3", ""}));

  pack::Project gaps;
  auto& rows = gaps.tables["music"];
  rows.push_back(Track(gaps, "first.mp3"));
  rows.back().emplace_back("id", std::int64_t{5});
  rows.push_back(Track(gaps, "second.mp3"));
  rows.back().emplace_back("id", std::int64_t{2});
  Open(gaps);
  // Query order is id order: "second.mp3" (id 2) at position 0, "first.mp3" (id 5) at 1;
  // position 0 reads id 1, which is missing, position 1 reads id 2.
  EXPECT_EQ(Take(3, false, false), (Names{"", "second.mp3", ""}));
}

TEST_F(SoundTableTest, ATrackIsWrittenToTheProjectFolderWhenItIsFirstAskedFor) {
  pack::Project project;
  auto& music = project.tables["music"];
  music.push_back(Track(project, "C:\\Music\\Dawn.mp3"));
  music.push_back(Track(project, "../../escape.ogg"));
  music.push_back(Track(project, ".."));
  Open(project);
  EXPECT_FALSE(zt::Exists(Folder() + "Dawn.mp3"));

  const std::string dawn = Next(false, true);
  EXPECT_EQ(dawn, Folder() + "Dawn.mp3");
  EXPECT_EQ(table.MusicTempPath, dawn);
  EXPECT_EQ(zt::ReadFile(dawn), Bytes("bytes of C:\\Music\\Dawn.mp3"));
  // A name with path parts lands in the project folder, nowhere else.
  EXPECT_EQ(Next(false, true), Folder() + "escape.ogg");
  EXPECT_FALSE(
      zt::Exists(std::filesystem::path(Folder()).parent_path().parent_path().string() + "/escape.ogg"));
  EXPECT_EQ(Next(false, true), "");  // ".." names no file

  // The file written once is played again as it is.
  zt::WriteText(dawn, "kept");
  EXPECT_EQ(Next(false, true), dawn);
  EXPECT_EQ(zt::ReadText(dawn), "kept");
}

TEST_F(SoundTableTest, AFileThatCannotBeWrittenIsLoggedAndNamedAnyway) {
  pack::Project project;
  project.tables["music"].push_back(Track(project, "blocked.mp3"));
  env.EnableLog();
  FileLog = new CFileLog();
  Open(project);
  // A folder in the way of the file.
  ASSERT_TRUE(std::filesystem::create_directory(Folder() + "blocked.mp3"));
  EXPECT_EQ(Next(false, false), Folder() + "blocked.mp3");
  const auto lines = env.LogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("get sound file data error : ", 0) == 0;
  }));
}

TEST_F(SoundTableTest, TracksOutsideTheContainerAreFoundOnDiskOrRaiseAnError) {
  pack::Project project;
  auto& music = project.tables["music"];
  music.push_back(Track(project, "/builder/music/near.mp3"));
  music.push_back(Track(project, "/nowhere/far.mp3"));
  Open(project);
  const std::string near = std::filesystem::path(env.ProgramPath()).parent_path().string() + "/near.mp3";
  zt::WriteText(near, "x");

  EXPECT_EQ(table.NextMusicFile(env.ProgramPath(), false, false, false, true), near);
  try {
    table.NextMusicFile(env.ProgramPath(), false, false, false, true);
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cann't find " + std::filesystem::path(env.ProgramPath()).parent_path().string() + "/far.mp3");
  }
  // At its stored path, which does not exist here.
  table.Current = -1;
  EXPECT_THROW(table.NextMusicFile(env.ProgramPath(), false, false, false, false), Exception);
  EXPECT_FALSE(zt::Exists(Folder() + "near.mp3"));
}

TEST_F(SoundTableTest, BoundSoundsAreFoundByTheLowerCasedFileNameTheyContain) {
  pack::Project project;
  auto& music = project.tables["music"];
  music.push_back(Track(project, "intro.mp3"));
  music.push_back(Track(project, "Birds_Song.WAV", 0));
  music.push_back(Track(project, "o'clock.wav", 3));
  Open(project);
  struct Case {
    std::string bound;
    std::string found;
  } cases[] = {
      {"D:\\Sounds\\BIRDS_SONG.wav", "Birds_Song.WAV"},
      {"/any/where/song.wav", "Birds_Song.WAV"},  // contained in the stored name
      {"o'clock.wav", "o'clock.wav"},             // the quote stays data
      {"intro", "intro.mp3"},                     // playlist rows are sounds too
      {"rain.wav", ""},
      {"C:\\Sounds\\", ""},  // no file-name part
      {"%", "intro.mp3"},    // LIKE's wildcards keep their meaning
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    const std::string file = table.FindSoundFile(env.ProgramPath(), c.bound, true, false);
    EXPECT_EQ(FileName(file), c.found);
    if (!c.found.empty()) {
      EXPECT_EQ(table.SoundTempPath, file);
      EXPECT_EQ(zt::ReadFile(file), Bytes("bytes of " + c.found));
    }
  }
  EXPECT_TRUE(table.MusicTempPath.empty());
}

TEST_F(SoundTableTest, NoMusicTableOrNoTracksGivesNothingToPlay) {
  Open(pack::Project{});
  EXPECT_TRUE(table.Playlist.empty());
  for (bool random : {false, true})
    for (bool repeat : {false, true}) EXPECT_EQ(Next(random, repeat), "");
  CSoundTable unloaded;
  EXPECT_EQ(unloaded.NextMusicFile("", false, true, true, false), "");
  EXPECT_EQ(unloaded.FindSoundFile("", "a.wav", true, false), "");
}

}  // namespace
