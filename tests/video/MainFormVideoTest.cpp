/*
 * Tests how the main show form plays video media from a packed project on the fake window and
 * media systems. PackClips builds a project whose media table stores each clip's bytes as a blob,
 * or nothing, with a matching setting row, then opens it and loads the project settings. Each
 * opened file is given one 2000 ms video script. Tests start the show, advance fake time with
 * RunFor or RunUntil, and check the two video-player slots, the copies written into the project
 * folder, the log lines and the ordered media calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "show/MainForm.h"
#include "show/ShowFixture.h"

namespace {

using platform::fake::FakeMediaScript;
using showtest::Medium;
using Names = std::vector<std::string>;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Clip {
  std::string name;
  std::string content;  // empty: not in the container
  // Passed to Medium for the setting row; the picture medium in these tests uses 0.
  int type = 2;
};

class MainFormVideoTest : public showtest::ShowFixture {
 protected:
  MainFormVideoTest() {
    FakeMediaScript video;
    video.length = 2000;
    video.hasVideo = true;
    video.width = 320;
    video.height = 240;
    video.deviceType = platform::kMediaTypeDigitalVideo;
    // Each file the fake media system opens gets this 2000 ms script, which sets the pace of every
    // test: a clip ends 2 s after it starts.
    env.backend.media.existingFiles = video;
    script.reportDone = true;
  }

  // Media kept in the container (or beside the program, with `inContainer` false).
  void PackClips(const std::vector<Clip>& clips, int showInterval, bool inContainer = true,
                 bool lookCurrentPath = false) {
    pack::Project project;
    for (const Clip& clip : clips) {
      pack::Row media = {{"name", clip.name}};
      // With no content there is no media column, so the row has no bytes in the container.
      if (!clip.content.empty())
        media.emplace_back("media", std::int64_t{project.AddBlob(Bytes(clip.content))});
      project.tables["media"].push_back(media);
      project.tables["setting"].push_back(Medium(clip.name, clip.type));
    }
    // bincludepicturefile selects container media (1) or files beside the program (0);
    // lookcurrentpath is set from the last argument.
    project.project = {{"showinterval", std::int64_t{showInterval}},
                       {"projectname", std::string("Harbour")},
                       {"bincludepicturefile", std::int64_t{inContainer ? 1 : 0}},
                       {"lookcurrentpath", std::int64_t{lookCurrentPath ? 1 : 0}}};
    ASSERT_TRUE(opened.Open(project));
    // Settings are attached to the database and container before Load reads them; the program path
    // is set after loading.
    app.ProjectSettings.Attach(&app.Database, &app.Container);
    app.ProjectSettings.Load();
    app.ProjectSettings.SetProgramPath(env.ProgramPath());
    app.Title = app.ProjectSettings.projectname;
  }

  platform::fake::FakeMediaSystem& Media() { return env.backend.media; }
  // The folder that container videos are copied into before they play.
  std::string Folder() const { return app.Container.ProjectFolder(); }
  // The files the devices opened, in order.
  Names Opened() const {
    Names files;
    for (const auto& call : env.backend.media.calls)
      if (call.name.rfind("Open ", 0) == 0) files.push_back(call.name.substr(5));
    return files;
  }
  // The calls of every device, "Open <file>" included, in order.
  Names Calls() const {
    Names calls;
    for (const auto& call : env.backend.media.calls) calls.push_back(call.name);
    return calls;
  }
  // Counts log lines equal to `line` as a whole.
  int Count(const std::string& line) const {
    const auto lines = Log();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(MainFormVideoTest, VideosAlternateBetweenTheTwoSlots) {
  PackClips({{"a.avi", "AAAA"}, {"b.avi", "BBBB"}, {"c.avi", "CCCC"}}, 0);
  EnableLog();
  Start(smRun);
  // The first video uses slot 1.
  EXPECT_EQ(form->GetVideoSlot(), 1);
  ASSERT_NE(form->GetVideoPlayer(1), nullptr);
  EXPECT_EQ(form->GetVideoPlayer(0), nullptr);
  Tfvideoplayer* first = form->GetVideoPlayer(1);
  EXPECT_TRUE(first->Window().IsVisible());
  EXPECT_EQ(first->FileName, Folder() + "97.avi");

  // Each plays 2 s and is checked once a second, so the next one starts about 3 s later.
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "b.avi"; }, 5000));
  EXPECT_EQ(form->GetVideoSlot(), 0);
  EXPECT_EQ(form->GetVideoPlayer(1), nullptr);
  ASSERT_NE(form->GetVideoPlayer(0), nullptr);
  EXPECT_TRUE(form->GetVideoPlayer(0)->Window().IsVisible());
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "c.avi"; }, 5000));
  EXPECT_EQ(form->GetVideoSlot(), 1);
  EXPECT_EQ(form->GetVideoPlayer(0), nullptr);
  Windows().RunFor(100);

  const auto lines = Log();
  Names slots;
  for (const std::string& line : lines)
    if (line.rfind("Video Player", 0) == 0) slots.push_back(line);
  // The slot log lines show the alternation 1, 0, 1.
  EXPECT_EQ(slots, (Names{"Video Player1 working", "Video Player0 working", "Video Player1 working"}));
  EXPECT_EQ(Count("Exit from PlayVideo()"), 3);
  EXPECT_EQ(Count("Movie stops , Show Next Media!"), 2);
  // Each container clip is copied under a name made from its file name and opened from the project
  // folder.
  EXPECT_EQ(Opened(), (Names{Folder() + "97.avi", Folder() + "98.avi", Folder() + "99.avi"}));

  // The video on screen is stopped and closed, with the commands, before the next one opens.
  const Names calls = Calls();
  const auto open = std::find(calls.begin(), calls.end(), "Open " + Folder() + "98.avi");
  ASSERT_NE(open, calls.end());
  const Names before(calls.begin(), open);
  // The two calls just before the second file opens are the first device's Stop and then its
  // Close.
  EXPECT_EQ(std::vector<std::string>(before.end() - 2, before.end()), (Names{"Stop", "Close"}));
}

TEST_F(MainFormVideoTest, AContainerVideoIsCopiedIntoTheProjectFolderUnderItsEncodedName) {
  // One name carries a folder, one carries parent steps and non-ASCII bytes, and the picture has
  // no bytes.
  PackClips({{"clips/ab.avi", "first clip"}, {"../../\xE9t\xE9.mp4", "second clip"}, {"m.jpg", "", 0}}, 0);
  Start(smRun);
  EXPECT_EQ(form->GetTempVideo(), Folder() + "9798.avi");
  EXPECT_EQ(zt::ReadText(Folder() + "9798.avi"), "first clip");
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() != "clips/ab.avi"; }, 5000));
  // Only the file-name part counts: nothing of the stored name leads out of the folder.
  EXPECT_EQ(form->GetTempVideo(), Folder() + "-23116-23.mp4");
  EXPECT_EQ(zt::ReadText(Folder() + "-23116-23.mp4"), "second clip");
  // A short run so the second device has opened before the calls are read.
  Windows().RunFor(20);
  EXPECT_EQ(Opened(), (Names{Folder() + "9798.avi", Folder() + "-23116-23.mp4"}));
}

TEST_F(MainFormVideoTest, MediaOfOneFileNameInTwoFoldersEachPlayTheirOwnBytes) {
  PackClips({{"a/clip.avi", "from a"}, {"b/clip.avi", "from b"}}, 0);
  Start(smRun);
  // Both media map to this one copy path, since only the file name counts; each play rewrites it
  // with that medium's bytes.
  const std::string copy = Folder() + "99108105112.avi";
  EXPECT_EQ(zt::ReadText(copy), "from a");
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "b/clip.avi"; }, 5000));
  EXPECT_EQ(zt::ReadText(copy), "from b");
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "a/clip.avi"; }, 5000));
  EXPECT_EQ(zt::ReadText(copy), "from a");
}

TEST_F(MainFormVideoTest, ACopyIsWrittenOnceAndPlayedAgain) {
  PackClips({{"a.avi", "AAAA"}, {"m.jpg", "", 0}}, 0);
  Start(smRun);
  const std::string copy = Folder() + "97.avi";
  // Written with a second's pause after it; the player starts 10 ms later.
  zt::WriteText(copy, "kept");
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "m.jpg"; }, 5000));
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "a.avi"; }, 5000));
  // The copy written during the first play is not written again before the second, so the test's
  // text survives.
  EXPECT_EQ(zt::ReadText(copy), "kept");
  EXPECT_EQ(form->GetTempVideo(), copy);
}

TEST_F(MainFormVideoTest, APictureAfterAVideoPushesTheVideoFormAwayHidden) {
  PackClips({{"a.avi", "AAAA"}, {"m.jpg", "", 0}}, 0);
  Start(smRun);
  Tfvideoplayer* video = form->GetVideoPlayer(1);
  ASSERT_NE(video, nullptr);
  Windows().RunFor(100);
  ASSERT_TRUE(video->Window().IsVisible());
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "m.jpg"; }, 5000));
  // The same player object stays in slot 1: it is hidden and its device is closed, not destroyed.
  ASSERT_EQ(form->GetVideoPlayer(1), video);
  EXPECT_FALSE(video->Window().IsVisible());
  EXPECT_FALSE(video->Player.IsOpen);
  // It is last in the form's z-order list and sized to the form's client area.
  EXPECT_EQ(Windows().ZOrder(form->Handle()).back(), video->Handle());
  const gfx::Rect client = FormWindow().Bounds();
  EXPECT_EQ(video->Window().Bounds(), gfx::Rect::FromSize(0, 0, client.Width(), client.Height()));
  EXPECT_EQ(Calls().back(), "Close");
}

TEST_F(MainFormVideoTest, AVideoThatCannotBeFoundIsPassedAtOnce) {
  // Kept beside the program: one is there, one is not; a container medium without bytes.
  PackClips({{"here.avi", ""}, {"gone.avi", ""}, {"m.jpg", "", 0}}, 3, false, true);
  // Only here.avi exists beside the program.
  zt::WriteText(FolderPart(env.ProgramPath()) + "here.avi", "x");
  EnableLog();
  Start(smRun);
  // Nothing opens at Start; the device opens after a short run.
  EXPECT_EQ(Opened(), Names{});
  Windows().RunFor(20);
  EXPECT_EQ(Opened(), (Names{FolderPart(env.ProgramPath()) + "here.avi"}));
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "gone.avi"; }, 5000));
  const std::uint32_t gone = Tick();
  ASSERT_TRUE(Windows().RunUntil([&] { return form->GetCurrentName() == "m.jpg"; }, 5000));
  // Not after the show interval: the medium before it does not stay on screen for it.
  EXPECT_EQ(Tick() - gone, 0u);
  EXPECT_TRUE(Logged("File not found : " + FolderPart(env.ProgramPath()) + "gone.avi"));
}

TEST_F(MainFormVideoTest, AContainerVideoWithoutBytesIsPassedAtOnce) {
  PackClips({{"gone.avi", ""}, {"m.jpg", "", 0}}, 5);
  EnableLog();
  Start(smRun);
  Windows().RunFor(10);
  // gone.avi never reached the screen; the picture came next at once.
  EXPECT_EQ(script.Names(), Names{"m.jpg"});
  EXPECT_TRUE(Logged("File not found : gone.avi"));
  EXPECT_EQ(Opened(), Names{});
}

// Passing missing videos at once still stops after two whole passes: the show does not spin
// through a project where nothing can be found.
TEST_F(MainFormVideoTest, AProjectOfMissingVideosStopsPassingThem) {
  PackClips({{"gone.avi", ""}, {"lost.avi", ""}}, 1);
  EnableLog();
  Start(smRun);
  // The loop runs for the full 5000 ms without ending, after the two passes described above.
  EXPECT_EQ(Windows().RunFor(5000), platform::fake::FakeWindowSystem::LoopEnd::TimeLimit);
  EXPECT_EQ(Count("File not found : gone.avi"), 2);
  EXPECT_EQ(Count("File not found : lost.avi"), 2);
  EXPECT_EQ(Opened(), Names{});
}

TEST_F(MainFormVideoTest, AProjectOfOneVideoLoopsIt) {
  PackClips({{"a.avi", "AAAA"}}, 0);
  EnableLog();
  Start(smRun);
  Windows().RunFor(10000);
  // 2 s long and checked each second: replayed at 2 s, 4 s, 6 s and 8 s.
  EXPECT_EQ(Count("Movie stops , Loop Media!"), 4);
  EXPECT_EQ(Count("Show Next media file"), 0);
  // The one device is reused for every loop; it was opened only once.
  EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(MainFormVideoTest, ClosingLetsTheDevicesGoWithoutCommands) {
  PackClips({{"a.avi", "AAAA"}, {"b.avi", "BBBB"}}, 0);
  Start(smRun);
  Windows().RunFor(500);
  ASSERT_EQ(Media().open.size(), 1u);
  // Taken while one device is open, so any command sent by Exit1Click would add to this count.
  const std::size_t before = Media().calls.size();
  form->Exit1Click();
  EXPECT_EQ(form->GetVideoPlayer(0), nullptr);
  EXPECT_EQ(form->GetVideoPlayer(1), nullptr);
  EXPECT_TRUE(Media().open.empty());
  EXPECT_EQ(Media().calls.size(), before);
}

TEST_F(MainFormVideoTest, InputOverAVideoClosesTheRun) {
  PackClips({{"a.avi", "AAAA"}, {"b.avi", "BBBB"}}, 0);
  app.UserSettings.CloseOnLeftClick = 1;
  Start(smRun);
  form->Show();
  // The first run arms input; the short second run starts the video on screen.
  Windows().RunFor(2100);  // armed
  Windows().RunFor(50);    // the video on screen has started
  Windows().SetCursorPos({400, 300});
  Tfvideoplayer* video = form->GetVideoPlayer(form->GetVideoSlot());
  ASSERT_NE(video, nullptr);
  // The click lands on the video's panel, which is under the cursor.
  EXPECT_EQ(Windows().Click(platform::fake::MouseButton::Left), video->Panel->Handle());
  Windows().RunFor(10);
  // A left click over the video closes the run, as CloseOnLeftClick asks.
  EXPECT_TRUE(form->IsClosed());
}

}  // namespace
