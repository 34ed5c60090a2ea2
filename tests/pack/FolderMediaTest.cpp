// Folders of pictures with videos among them, background music and bound sounds, checked
// through the runtime's own reading of the packed project.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Pack.h"
#include "project/Media.h"
#include "project/MediaSetting.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "show/SoundTable.h"
#include "support/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

class PackFolderMedia : public ::testing::Test {
 protected:
  PackFolderMedia() {
    for (const char* folder : {"media", "music", "sounds"})
      std::filesystem::create_directory(dir.File(folder));
  }
  // Each file's content is "bytes of " plus its path relative to the temp dir, so a later read
  // shows which source file the packed bytes came from.
  void Put(const std::string& file) { zt::WriteText(dir.File(file), "bytes of " + file); }

  // Points the packer at the three folders that the constructor creates for every test.
  pack::FolderOptions Options() const {
    pack::FolderOptions o;
    o.picturesDir = dir.File("media");
    o.musicDir = dir.File("music");
    o.soundsDir = dir.File("sounds");
    return o;
  }

  // Opens the packed project as the runtime does.
  void Open(const pack::Project& project) {
    ASSERT_TRUE(opened.Open(project));
    sounds.LoadMusic(&database, &container);
    walk.Open(&database, &container);
  }
  std::string Folder() const { return container.ProjectFolder(); }

  // Members are initialised in declaration order, so opened must stay declared after env,
  // container and database, which it receives by reference.
  zt::TempDir dir;
  zt::FakeEnvironment env;
  TScrFile container;
  TSQLiteDB database;
  zt::OpenedProject opened{env, container, database};
  CSoundTable sounds;
  CMediaSetting walk;
};

// Files are written out of order and with mixed case. The packer must still list media in name
// order, give videos type 2 and pictures type 0, and bind "A-DAWN.wav" to "a-dawn.jpg" regardless
// of case.
TEST_F(PackFolderMedia, VideosTakeTheirPlaceAmongThePicturesAndSoundsBindByName) {
  for (const char* file :
       {"media/b-clip.MP4", "media/a-dawn.jpg", "media/c-sea.png", "media/d-night.webm", "music/2-calm.ogg",
        "music/1-intro.mp3", "sounds/A-DAWN.wav", "sounds/d-night.mp3"})
    Put(file);
  const pack::Project project = pack::FromFolders(Options());
  Open(project);

  struct Shown {
    std::string name;
    int type;
    std::string sound;  // the file the runtime finds for its bound sound
  };
  const std::vector<Shown> expected = {{"a-dawn.jpg", 0, "A-DAWN.wav"},
                                       {"b-clip.MP4", 2, ""},
                                       {"c-sea.png", 0, ""},
                                       {"d-night.webm", 2, "d-night.mp3"}};
  // Only the four pictures and videos count as media; the music and sound files do not.
  ASSERT_EQ(walk.GetCount(), 4);
  CMedia media;
  media.Attach(&database, &container);
  for (const Shown& s : expected) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(walk.filename, s.name);
    EXPECT_EQ(walk.mediatype, s.type);
    std::vector<std::uint8_t> bytes;
    // Loading by the walked name and comparing against "bytes of media/" plus the name proves that
    // each medium's own bytes were packed under that name.
    ASSERT_TRUE(media.LoadByName(walk.filename, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "bytes of media/" + s.name);
    // An empty result means no sound is bound; otherwise the found file lies in the project
    // folder.
    const std::string sound = sounds.FindSoundFile(env.ProgramPath(), walk.bindsound, true, false);
    EXPECT_EQ(sound, s.sound.empty() ? "" : Folder() + s.sound);
    if (!s.sound.empty()) {
      EXPECT_EQ(zt::ReadText(sound), "bytes of sounds/" + s.sound);
    }
    // Steps to the next setting row, so expected must follow the same order as the walk.
    walk.Advance(false);
  }

  // The playlist holds the tracks only, in name order.
  Names tracks;
  // NextMusicFile returns an empty string once the playlist is exhausted, which ends the loop.
  for (std::string file;
       !(file = sounds.NextMusicFile(env.ProgramPath(), false, false, true, false)).empty();)
    tracks.push_back(zt::ReadText(file));
  EXPECT_EQ(tracks, (Names{"bytes of music/1-intro.mp3", "bytes of music/2-calm.ogg"}));
}

// A sound found inside a longer name or through LIKE's '_' would play for the wrong medium.
TEST_F(PackFolderMedia, ShorterSoundNamesComeFirstSoNoneIsFoundForAnother) {
  // In name order "a-bell.wav", which contains "bell.wav", would come first.
  for (const char* file : {"media/bell.png", "media/a-bell.png", "sounds/a-bell.wav", "sounds/bell.wav"})
    Put(file);
  const pack::Project project = pack::FromFolders(Options());
  Open(project);
  // The walk visits "a-bell" first, then "bell". Each must find exactly its own .wav, not the
  // other one whose name contains it.
  for (const char* name : {"a-bell", "bell"}) {
    SCOPED_TRACE(name);
    const std::string file = sounds.FindSoundFile(env.ProgramPath(), walk.bindsound, true, false);
    EXPECT_EQ(file, Folder() + name + ".wav");
    walk.Advance(false);
  }
  // No music files were put, so the playlist stays empty.
  EXPECT_TRUE(sounds.Playlist.empty());
}

TEST_F(PackFolderMedia, RefusesSoundsThatWouldNotPlayForTheirMedium) {
  struct Case {
    Names files;
    std::string message;
  } cases[] = {
      {{"media/a.png", "sounds/b.wav"}, "named like no picture or video"},
      {{"media/a.png", "sounds/a.wav", "sounds/A.mp3"}, "are both named like"},
      {{"media/a.png", "sounds/a.wav", "music/a.wav"}, "is both a sound and a music track"},
      {{"media/a1.png", "media/a_.png", "sounds/a1.wav", "sounds/a_.wav"}, "would play \"a1.wav\""},
      {{"music/x.mp3"}, "no pictures or videos"},
  };
  // The folders are rebuilt for each case so that files from an earlier case cannot affect a later
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (const char* folder : {"media", "music", "sounds"}) {
      std::filesystem::remove_all(dir.File(folder));
      std::filesystem::create_directory(dir.File(folder));
    }
    for (const std::string& file : c.files) Put(file);
    try {
      pack::FromFolders(Options());
      // ADD_FAILURE rather than FAIL lets the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const pack::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
