/*
 * Runs CScreensaverApp start-up and shut-down on a fake environment and checks the chosen start
 * mode, the parent window and the log text. Also covered: the single-instance lock, the system's
 * running flag, the project folder and the exit code. Run packs the fixture's project into the
 * program file, enables logging, makes the global FileLog before the app and deletes it after
 * Finish, so the log's Begin and End banners frame everything the app wrote. ZemraMain is driven
 * directly where the whole program's clean-up, including the log, is under test.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "app/FileLog.h"
#include "app/ScreensaverApp.h"
#include "platform/posix/Posix.h"
#include "support/TestSupport.h"

namespace {

// The project id packed into the container; the project folder the tests check is derived from it
// through ProjectFolder.
const char* const kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

struct Outcome {
  // What Start returned.
  bool started = false;
  TStartMode mode = smNone;
  // The window handle read from the command line, 0 when none was given.
  std::uintptr_t parent = 0;
  std::vector<std::string> log;  // messages between the banners
  // Sampled between Start and Finish, so they show the state during the run; afterwards the tests
  // read the environment directly.
  bool lockHeldWhileRunning = false;
  bool runningFlagWhileRunning = false;
  // Read after Finish.
  int exitCode = 0;
};

// The stand-in runtime with no blobs and `database` as the database blob.
std::vector<std::uint8_t> RawContainer(const std::vector<std::uint8_t>& database) {
  // Used by the tests that need a container whose database blob is broken or hand-made instead of
  // a packed project.
  return zt::WithRawContainer(zt::StandInRuntime(), database, kId);
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    project.projectId = kId;
    // The project name the start-up reads; other tests add rows to this list before packing.
    project.project = {{"projectname", std::string("Harbour")}};
  }

  // Packs the project under `fileName`, then starts and finishes one run with `args`.
  Outcome Run(const std::vector<std::string>& args, const std::string& fileName = "Saver.scr") {
    // Packing on every call means changes a test makes to `project` between runs reach the next
    // run.
    env.Pack(project, fileName);
    env.EnableLog();
    const std::string program = env.ProgramPath();
    // The program path goes first, as argv[0] does for a real process.
    std::vector<const char*> argv = {program.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    TCommandLine line = TCommandLine::FromArgs(static_cast<int>(argv.size()), argv.data());

    Outcome out;
    // Made before the app is constructed, so the app's lines go to this log.
    FileLog = new CFileLog();
    {
      CScreensaverApp app;
      out.started = app.Start(line);
      out.mode = app.StartMode;
      out.parent = app.ParentWindow;
      // Sampled before Finish, which releases the lock and clears the flag.
      out.lockHeldWhileRunning = platform::fake::FakeSystem::HeldLocks().count("lumbrekscreensaver") > 0;
      out.runningFlagWhileRunning = env.backend.system.screenSaverRunning;
      app.Finish();
      out.exitCode = app.ExitCode;
    }
    // Deleting the log writes the End banner and closes the file before it is read back.
    delete FileLog;
    FileLog = nullptr;
    out.log = env.LogLines();
    EXPECT_EQ(out.log.front(), "----------------------------Begin-----------------------------");
    EXPECT_EQ(out.log.back(), "----------------------------End-------------------------------");
    // Drops the two banners so tests compare only the app's own lines.
    out.log = std::vector<std::string>(out.log.begin() + 1, out.log.end() - 1);
    // Empties the log file so a later Run in the same test reads only its own lines.
    zt::WriteText(env.dir.File("zemra.log"), "");
    return out;
  }

  // The first line every run logs: "CMD: " followed by the program path and each argument, joined
  // by single spaces.
  std::string Cmd(const std::vector<std::string>& args) const {
    std::string raw = env.ProgramPath();
    for (const auto& a : args) raw += " " + a;
    return "CMD: " + raw;
  }

  zt::FakeEnvironment env;
  pack::Project project;
};

// Each case runs a whole start-up. The window number may follow a colon, follow the letter
// directly or come as the next argument, in decimal or hexadecimal, and a bare "0x" gives 0.
// Switches ignore case and a leading '/' or '-', and "p" also means preview. No arguments means
// configure, which returns false from Start. An unknown switch gives smNone yet still starts.
// "/SETDEF" here is read as a run, while "/setdef" is a one-shot job in
// OneShotSwitchesTouchNoFolder.
TEST_F(StartupTest, ModesFromTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    TStartMode mode;
    std::uintptr_t parent;
    bool started;
  } cases[] = {
      {{}, smConfigure, 0, false},
      {{"/c"}, smConfigure, 0, false},
      {{"/c:4321"}, smConfigure, 4321, false},
      {{"-C", "77"}, smConfigure, 77, false},
      {{"/p", "1234"}, smPreview, 1234, true},
      {{"/p:1234"}, smPreview, 1234, true},
      {{"-P1234"}, smPreview, 1234, true},
      {{"p", "1234"}, smPreview, 1234, true},
      {{"/l", "99"}, smPreview, 99, true},
      // X11 tools print window ids in hexadecimal.
      {{"/p", "0x2a00007"}, smPreview, 0x2a00007, true},
      {{"/p:0X2A00007"}, smPreview, 0x2a00007, true},
      {{"/p", "0xffffffff"}, smPreview, 0xffffffff, true},
      {{"/p", "0x"}, smPreview, 0, true},
      {{"/c", "0x1c"}, smConfigure, 0x1c, false},
      {{"/p"}, smPreview, 0, true},
      {{"/s"}, smRun, 0, true},
      {{"-S"}, smRun, 0, true},
      {{"/SETDEF"}, smRun, 0, true},
      {{"-a", "1234"}, smChangePassword, 1234, true},
      {{"/x"}, smNone, 0, true},
  };
  for (const Case& c : cases) {
    Outcome out = Run(c.args);
    // Labels by the first argument only, so failures of cases sharing it look alike.
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(out.mode, c.mode) << label;
    EXPECT_EQ(out.parent, c.parent) << label;
    EXPECT_EQ(out.started, c.started) << label;
  }
}

TEST_F(StartupTest, RunLogsEveryStepAndHoldsTheLock) {
  Outcome out = Run({"/s"});
  // ProjectFolder ends in a separator, so "setting.tmp" is appended directly.
  const std::string folder = env.ProjectFolder(kId);
  EXPECT_EQ(out.log, (std::vector<std::string>{
                         Cmd({"/s"}),
                         "screensaver file : " + env.ProgramPath(),
                         "dbfile=" + folder + "setting.tmp",
                         "start mode : Normal or Press Preview button!",
                         "notify windows a screensaver is running",
                         "notify windows screensaver is stopped!",
                     }));
  // Held and set while running, then the flag cleared, every lock released and the project folder
  // removed by Finish.
  EXPECT_TRUE(out.lockHeldWhileRunning);
  EXPECT_TRUE(out.runningFlagWhileRunning);
  EXPECT_FALSE(env.backend.system.screenSaverRunning);
  EXPECT_TRUE(platform::fake::FakeSystem::HeldLocks().empty());
  EXPECT_FALSE(zt::Exists(folder));
}

TEST_F(StartupTest, ConfigureAndOtherModesLogTheirText) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> tail;  // after "dbfile=..."
  } cases[] = {
      {{},
       {"start mode : Configure", "Openning the configuration dialog!", "Show configuration dialog.",
        "Exit configuration dialog.", "Exit from the configuration dialog!"}},
      {{"/p", "5"},
       {"start mode : Preview in small screen", "notify windows a screensaver is running",
        "notify windows screensaver is stopped!"}},
      {{"-a", "5"}, {"start mode : change password"}},
      {{"/x"}, {}},
  };
  for (const Case& c : cases) {
    Outcome out = Run(c.args);
    ASSERT_GE(out.log.size(), 3u);
    // The first three lines are the command, the program file and the database path; only what
    // follows depends on the mode.
    std::vector<std::string> tail(out.log.begin() + 3, out.log.end());
    EXPECT_EQ(tail, c.tail) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

TEST_F(StartupTest, SnapshotOfTheChosenScreenIsSavedInTheProjectFolder) {
  auto& display = env.backend.display;
  // Rectangles are left, top, right, bottom: the second monitor spans x 40 to 60 and y 0 to 20, so
  // it is 20 by 20.
  display.monitors = {{0, 0, 40, 30}, {40, 0, 60, 20}};
  display.desktop = gfx::Bitmap(60, 30, 0x00112233);
  // Only the second monitor's area gets the distinct colour, so a pixel tells which part of the
  // desktop was taken.
  display.desktop.Fill({40, 0, 60, 20}, 0x00ABCDEF);
  env.Pack(project);
  const std::string program = env.ProgramPath();
  // Change-password mode starts and shows without taking the instance lock.
  const char* argv[] = {program.c_str(), "-a", "1"};  // a showing mode that takes no lock
  CScreensaverApp app;
  ASSERT_TRUE(app.Start(TCommandLine::FromArgs(3, argv)));
  const std::string snapshotPath = env.ProjectFolder(kId) + "zemradsk.bmp";
  const int kBmp = 1;
  // Screen 0 is the whole virtual screen, taken from (0, 0).
  gfx::Bitmap snapshot = env.backend.decoder.DecodeFile(snapshotPath, kBmp);
  EXPECT_EQ(snapshot.Width(), 60);
  EXPECT_EQ(snapshot.Height(), 30);
  ASSERT_FALSE(snapshot.IsEmpty());
  // (50, 5) lies inside the second monitor's area.
  EXPECT_TRUE(gfx::SameRgb(snapshot.GetPixel(50, 5), 0x00ABCDEF));
  ASSERT_FALSE(display.captures.empty());
  EXPECT_EQ(display.captures.back(), (gfx::Rect{0, 0, 60, 30}));

  // ShowOnScreen 2 picks the second listed monitor; the snapshot is retaken only when
  // SaveDesktopSnapshot is called again.
  app.UserSettings.ShowOnScreen = 2;
  app.SaveDesktopSnapshot();
  snapshot = env.backend.decoder.DecodeFile(snapshotPath, kBmp);
  EXPECT_EQ(snapshot.Width(), 20);
  EXPECT_EQ(snapshot.Height(), 20);
  ASSERT_FALSE(snapshot.IsEmpty());
  // Snapshot (5, 5) is desktop (45, 5), inside the second monitor.
  EXPECT_TRUE(gfx::SameRgb(snapshot.GetPixel(5, 5), 0x00ABCDEF));
  EXPECT_EQ(display.captures.back(), (gfx::Rect{40, 0, 60, 20}));
  app.Finish();
  // Finish removes the folder along with the snapshot in it.
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(kId)));
}

TEST_F(StartupTest, RunAsProgramByNameOrProjectType) {
  // A file name ending ".EXE.scr" runs as a program even with /s, and without the lock.
  Outcome byName = Run({"/s"}, "Saver.EXE.scr");
  EXPECT_EQ(byName.mode, smRunAsExe);
  EXPECT_TRUE(byName.started);
  EXPECT_FALSE(byName.lockHeldWhileRunning);
  EXPECT_EQ(byName.log.back(), "start mode : run as an exe file");

  // A program name ending ".exe" with no arguments runs instead of opening the configuration
  // dialog.
  Outcome noArgs = Run({}, "show.exe");
  EXPECT_EQ(noArgs.mode, smRunAsExe);
  EXPECT_TRUE(noArgs.started);

  // A projecttype of 1 alone forces program mode, and that mode leaves the system's running flag
  // alone.
  project.project.push_back({"projecttype", std::int64_t{1}});
  Outcome byType = Run({"/s"});
  EXPECT_EQ(byType.mode, smRunAsExe);
  EXPECT_FALSE(byType.runningFlagWhileRunning);
}

// Each switch does its one job, logs it after the two common lines, returns false from Start and
// makes no project folder.
TEST_F(StartupTest, OneShotSwitchesTouchNoFolder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {{"/setdef"},
       {"set as system's default screensaver!", "default screen saver: " + env.ProgramPath(),
        "default screensaver is set!"}},
      {{"/ins"},
       {"open screensaver setting dialog!", "screen-saver settings opened", "setting dialog closed!"}},
      {{"/a", "1234"}, {"checking password in win9x", "finish checking password!"}},
      {{"/A:1234"}, {"checking password in win9x", "finish checking password!"}},
  };
  for (const Case& c : cases) {
    // The fake system's counters are not reset between cases, so the totals checked after the loop
    // add up all four runs.
    Outcome out = Run(c.args);
    EXPECT_FALSE(out.started);
    std::vector<std::string> expected = {Cmd(c.args), "screensaver file : " + env.ProgramPath()};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(out.log, expected);
    EXPECT_FALSE(zt::Exists(env.ProjectFolder(kId))) << c.args[0];
  }
  // Only /setdef registered a default screen saver, and only /ins opened the settings.
  EXPECT_EQ(env.backend.system.defaultScreenSavers, std::vector<std::string>{env.ProgramPath()});
  EXPECT_EQ(env.backend.system.settingsOpened, 1);
  // "/A:1234" is one argument: the window comes from a second one, which is missing.
  EXPECT_EQ(env.backend.system.passwordChanges, (std::vector<std::uintptr_t>{1234, 0}));
}

// Started by the desktop's screen saver, the run plays in the window it was given, whatever
// the arguments, with no lock (the desktop's screen saver may start the next run before the
// last one has ended) and with the system told.
TEST_F(StartupTest, DesktopScreenSaverWindowDecidesTheMode) {
  // With a host window present, the command line no longer picks the mode or the window.
  env.backend.system.hostWindow = 0x60000c;
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"-root"}, {"--root"}, {"/s"}, {"/p", "12"}, {}}) {
    const std::string label = args.empty() ? "(none)" : args[0];
    Outcome out = Run(args);
    EXPECT_TRUE(out.started) << label;
    EXPECT_EQ(out.mode, smHosted) << label;
    EXPECT_EQ(out.parent, 0x60000cu) << label;
    EXPECT_FALSE(out.lockHeldWhileRunning) << label;
    EXPECT_TRUE(out.runningFlagWhileRunning) << label;
    EXPECT_NE(std::find(out.log.begin(), out.log.end(),
                        "start mode : Normal in the screen saver window of the desktop"),
              out.log.end())
        << label;
  }
  // The one-shot jobs stay what they are.
  Outcome setdef = Run({"/setdef"});
  EXPECT_FALSE(setdef.started);
  // Still one, so no hosted run registered itself as the default.
  EXPECT_EQ(env.backend.system.defaultScreenSavers.size(), 1u);
}

TEST_F(StartupTest, SecondRunOfTheSameProjectEndsAtTheLockAndLeavesTheFirstAlone) {
  // The first run: its lock, its hold on the project folder, a file of its own and the
  // running flag it set.
  bool exists = false;
  // `first` stays alive to the end of the test, so the lock is held throughout the second run.
  auto first = env.backend.system.CreateInstanceLock("lumbrekscreensaver", &exists);
  ASSERT_FALSE(exists);
  const std::string folder = env.ProjectFolder(kId);
  auto firstFiles = platform::CreateLocalFileSystem();
  // The first run's hold on the folder comes from a separate file-system object, released only at
  // the end.
  ASSERT_EQ(firstFiles->EnterFolder(folder).result, platform::FolderEntry::kEntered);
  zt::WriteText(folder + "first.tmp", "in use");
  env.backend.system.screenSaverRunning = true;

  Outcome second = Run({"/s"});
  // Refused at the lock, yet with exit code 0.
  EXPECT_FALSE(second.started);
  EXPECT_EQ(second.exitCode, 0);
  // The refused run told the system nothing, so it has no stop to report.
  ASSERT_FALSE(second.log.empty());
  // Its database went to a folder of its own, next to the first run's.
  EXPECT_EQ(second.log.back(), "dbfile=" + folder.substr(0, folder.size() - 1) + ".2/setting.tmp");
  // The refused run leaves the first run's flag, file and lock as they were.
  EXPECT_TRUE(env.backend.system.screenSaverRunning);
  EXPECT_EQ(zt::ReadText(folder + "first.tmp"), "in use");
  EXPECT_EQ(platform::fake::FakeSystem::HeldLocks().count("lumbrekscreensaver"), 1u);
  // Releases the first run's hold on the folder.
  firstFiles->LeaveFolder(folder, true);
}

TEST_F(StartupTest, WithoutADisplayOnlyTheModesThatShowSomethingFail) {
  const std::string noDisplay = "cannot open the display \":9\"";
  // Every attempt to open the display now fails with this text.
  env.backend.system.displayError = noDisplay;
  struct Case {
    std::vector<std::string> args;
    bool needsDisplay;
  } cases[] = {
      {{"/s"}, true}, {{"/p", "5"}, true},  {{}, true},        {{"-a", "5"}, true},
      {{"/x"}, true}, {{"/setdef"}, false}, {{"/ins"}, false}, {{"/a", "1234"}, false},
  };
  for (const Case& c : cases) {
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    // Reset per case so each run's count of display opens is checked alone.
    env.backend.system.displayOpens = 0;
    Outcome out = Run(c.args);
    EXPECT_FALSE(out.started) << label;
    // Modes needing a display fail with exit code 1 after one try, and log the error last.
    // One-shot jobs never open the display and exit 0.
    EXPECT_EQ(out.exitCode, c.needsDisplay ? 1 : 0) << label;
    ASSERT_FALSE(out.log.empty()) << label;
    EXPECT_EQ(out.log.back() == noDisplay, c.needsDisplay) << label << ": " << out.log.back();
    EXPECT_EQ(env.backend.system.displayOpens, c.needsDisplay ? 1 : 0) << label;
    EXPECT_FALSE(out.runningFlagWhileRunning) << label;
    EXPECT_TRUE(env.backend.display.captures.empty()) << label;
    // A failed start leaves no folder, lock, capture or running flag behind.
    EXPECT_FALSE(zt::Exists(env.ProjectFolder(kId))) << label;
    EXPECT_TRUE(platform::fake::FakeSystem::HeldLocks().empty()) << label;
  }
}

TEST_F(StartupTest, BadContainerOrDatabaseEndsQuietly) {
  // Neither needs a display.
  env.backend.system.displayError = "cannot open the display: DISPLAY is not set";
  // The runtime alone, with nothing appended.
  zt::WriteFile(env.ProgramPath(), zt::StandInRuntime());
  env.EnableLog();
  FileLog = new CFileLog();
  {
    CScreensaverApp app;
    const std::string program = env.ProgramPath();
    const char* argv[] = {program.c_str()};
    TCommandLine line = TCommandLine::FromArgs(1, argv);
    EXPECT_FALSE(app.Start(line));
    app.Finish();
  }
  delete FileLog;
  FileLog = nullptr;
  auto lines = env.LogLines();
  // Index 0 is the Begin banner, 1 the command and 2 the program file, so the read failure is the
  // fourth line.
  EXPECT_EQ(lines[3].rfind("Failed to read screensaver file : ", 0), 0u) << lines[3];
  // No message box is shown for either failure.
  EXPECT_TRUE(env.backend.system.messages.empty());

  // A container whose database blob is not a database.
  zt::WriteFile(env.ProgramPath(), RawContainer(std::vector<std::uint8_t>(2048, 'j')));
  zt::WriteText(env.dir.File("zemra.log"), "");
  FileLog = new CFileLog();
  {
    CScreensaverApp app;
    const std::string program = env.ProgramPath();
    const char* argv[] = {program.c_str()};
    TCommandLine line = TCommandLine::FromArgs(1, argv);
    EXPECT_FALSE(app.Start(line));
    app.Finish();
  }
  delete FileLog;
  FileLog = nullptr;
  lines = env.LogLines();
  // The line just before the End banner.
  EXPECT_EQ(lines[lines.size() - 2], "Failed to open settings db");
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(kId)));
  // Neither failed start opened the display.
  EXPECT_EQ(env.backend.system.displayOpens, 0);
}

TEST_F(StartupTest, ExceptionIsShownOnceAndTheFolderStillGoes) {
  // A project table without the columns the runtime reads ends the start-up with an exception.
  std::string dbPath = env.dir.File("bare.db");
  sqlite3* db = nullptr;
  // A project table with only an `id` column, so the runtime's read of further columns throws.
  sqlite3_open(dbPath.c_str(), &db);
  sqlite3_exec(db, "create table project (id integer); insert into project values (1);", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  zt::WriteFile(env.ProgramPath(), RawContainer(zt::ReadFile(dbPath)));
  env.EnableLog();

  const char* argv[] = {"Saver.scr", "/s"};
  // ZemraMain catches the exception and still returns 0.
  EXPECT_EQ(ZemraMain(TCommandLine::FromArgs(2, argv)), 0);
  ASSERT_EQ(env.backend.system.messages.size(), 1u);
  // The box's text, word for word.
  EXPECT_EQ(env.backend.system.messages[0].second, "Field ver dose not exist.");
  // The log keeps what the box said.
  const auto log = env.LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Field ver dose not exist.");
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(kId)));
  // ZemraMain deletes the global log itself and leaves the pointer null.
  EXPECT_EQ(FileLog, nullptr);
}

TEST_F(StartupTest, StopRequestedDuringTheStartUpEndsTheRunWithItsCleanUp) {
  env.Pack(project);
  env.EnableLog();
  // The session's request came while the start-up ran, before any message loop could see it.
  env.backend.system.terminationRequested = true;
  const std::string program = env.ProgramPath();
  const char* argv[] = {program.c_str(), "/s"};
  EXPECT_EQ(ZemraMain(TCommandLine::FromArgs(2, argv)), 0);

  const auto log = env.LogLines();
  // The main form is never positioned: the run ends before showing anything.
  EXPECT_EQ(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) { return line.rfind("Main form Init Pos", 0) == 0; }),
            log.end());
  ASSERT_GE(log.size(), 2u);
  // The system is still told the run stopped, and the lock and folder are cleaned up.
  EXPECT_EQ(log[log.size() - 2], "notify windows screensaver is stopped!");
  EXPECT_FALSE(env.backend.system.screenSaverRunning);
  EXPECT_TRUE(platform::fake::FakeSystem::HeldLocks().empty());
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(kId)));
}

TEST(CommandLineText, QuotesTheProgramPathWithBlanks) {
  const char* argv[] = {"/opt/my savers/Saver.scr", "/p", "12"};
  TCommandLine line = TCommandLine::FromArgs(3, argv);
  // FromArgs quotes argv[0] because it contains blanks.
  EXPECT_EQ(line.Raw, "\"/opt/my savers/Saver.scr\" /p 12");
  CScreensaverApp app;
  // The quoted path is read as one item, so its blank does not split it and "/p 12" gives preview
  // with window 12.
  EXPECT_EQ(app.ParseCommandLine(line.Raw), 12u);
  EXPECT_EQ(app.StartMode, smPreview);
  // Only the quoted path, no switch, so configure mode with no window.
  EXPECT_EQ(app.ParseCommandLine("\"/opt/my savers/Saver.scr\""), 0u);
  EXPECT_EQ(app.StartMode, smConfigure);
}

}  // namespace
