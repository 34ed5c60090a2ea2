// The screen saver as the desktop runs it: /setdef chooses it in ~/.xscreensaver, and the real
// xscreensaver, on a private X server, starts it in its own window when activated and stops it
// when deactivated. xscreensaver refuses to run as root, so under root the test runs it, and
// every program it starts, as an ordinary user of its own.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/Process.h"
#include "e2e/ShowHarness.h"
#include "e2e/XServer.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

const char* const kId = "{6A7B8C9D-0E1F-4A2B-8C3D-4E5F6A7B8C9D}";
const char* const kUser = "zemra-e2e";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 100;
const QRgb kBackgroundRgb = qRgb(0x20, 0x40, 0x80);  // stored as 0x00804020
const QRgb kLeftHalf = qRgb(200, 40, 40);
const QRgb kRightHalf = qRgb(40, 200, 40);

std::vector<std::uint8_t> Png() {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, kPictureWidth / 2, kPictureHeight, QColor(kLeftHalf));
  painter.fillRect(kPictureWidth / 2, 0, kPictureWidth - kPictureWidth / 2, kPictureHeight,
                   QColor(kRightHalf));
  painter.end();
  return zt::PngBytes(image);
}

using zt::Hex;
using zt::Near;

// The account the desktop's programs run under: ourselves, or under root an ordinary user
// made for the tests. Empty `error` when it can be had.
struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string error;
};

Account OrdinaryAccount() {
  Account account;
  if (geteuid() != 0) {
    account.uid = geteuid();
    account.gid = getegid();
    return account;
  }
  if (getpwnam(kUser) == nullptr) {
    const auto made = zt::RunProcess(
        {"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kUser}, {}, 60);
    if (made.exitCode != 0) {
      account.error = "cannot create the user \"" + std::string(kUser) +
                      "\" that xscreensaver must run as (it refuses root): " + made.output;
      return account;
    }
  }
  const passwd* user = getpwnam(kUser);
  if (user == nullptr) {
    account.error = "the user \"" + std::string(kUser) + "\" does not exist after useradd";
    return account;
  }
  account.uid = user->pw_uid;
  account.gid = user->pw_gid;
  return account;
}

class XScreenSaverE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xscreensaver", "/usr/bin/xscreensaver-command",
                             "/usr/bin/setpriv", "/usr/bin/env"})
      ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing (scripts/setup installs it)";
    account_ = OrdinaryAccount();
    ASSERT_TRUE(account_.error.empty()) << account_.error;

    // Everything the user's programs touch lies in a home of the user's own; the folder
    // above it only lets them through.
    chmod(dir_.Path().c_str(), 0711);
    home_ = dir_.File("home");
    std::filesystem::create_directories(home_ + "/run");
    saver_ = home_ + "/Harbour.scr";
    Pack();
    zt::WriteText(home_ + "/zemra.log", "");
    zt::WriteText(home_ + "/.xscreensaver", kPreferences);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_))
      ASSERT_EQ(lchown(entry.path().c_str(), account_.uid, account_.gid), 0) << entry.path();
    ASSERT_EQ(chown(home_.c_str(), account_.uid, account_.gid), 0);
    chmod(home_.c_str(), 0700);
    chmod((home_ + "/run").c_str(), 0700);

    display_ =
        zt::StartXvfb(server_, std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }

  void TearDown() override {
    if (HasFailure()) {
      for (const char* name : {"/xscreensaver.txt", "/zemra.log"}) {
        if (zt::Exists(dir_.Path() + name))
          std::printf("%s:\n%s\n", name, zt::ReadText(dir_.Path() + name).c_str());
        if (zt::Exists(home_ + name)) std::printf("%s:\n%s\n", name, zt::ReadText(home_ + name).c_str());
      }
    }
    xscreensaver_.reset();
  }

  void Pack() {
    pack::Project project;
    project.projectId = kId;
    project.project = {{"projectname", std::string("Harbour")},
                       {"showinterval", std::int64_t{30}},
                       {"imageshowsize", std::int64_t{0}},
                       {"hasimagemedia", std::int64_t{1}}};
    const int blob = project.AddBlob(Png());
    project.tables["media"].push_back({{"name", std::string("a.png")}, {"media", std::int64_t{blob}}});
    project.tables["setting"].push_back({{"filename", std::string("a.png")},
                                         {"mediatype", std::int64_t{0}},
                                         {"effect", std::string("0;")},
                                         {"RandomInEffect", std::int64_t{0}},
                                         {"bgsolid", std::int64_t{1}},
                                         {"solidcolor", std::int64_t{0x00804020}},
                                         {"UsePictureTitle", std::int64_t{1}},
                                         {"title", std::string("ZEMRA ZEMRA")},
                                         {"PictureTitleFontColor", std::int64_t{0xFFFFFF}},
                                         {"TitleLocation", std::int64_t{0}}});
    pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);
    chmod(saver_.c_str(), 0755);
  }

  // `command` as the ordinary user, with only the environment a desktop session would give.
  std::vector<std::string> AsUser(const std::vector<std::string>& command, bool withDisplay = true) const {
    std::vector<std::string> argv;
    if (geteuid() == 0) {
      argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(account_.uid),
              "--regid=" + std::to_string(account_.gid), "--clear-groups", "--"};
    }
    argv.insert(argv.end(), {"/usr/bin/env", "-i", "HOME=" + home_, "PATH=/usr/bin:/bin",
                             "XDG_RUNTIME_DIR=" + home_ + "/run", "XDG_CONFIG_HOME=" + home_ + "/config"});
    if (withDisplay) argv.push_back("DISPLAY=" + display_);
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }

  zt::ProcessResult Command(const std::string& what) const {
    return zt::RunProcess(AsUser({"/usr/bin/xscreensaver-command", what}), {}, 20);
  }

  std::vector<std::string> Log() const { return zt::LogMessages(home_ + "/zemra.log"); }

  bool Logged(const std::string& message) const {
    const auto log = Log();
    return std::find(log.begin(), log.end(), message) != log.end();
  }

  bool WaitForLog(const std::string& message, std::chrono::milliseconds limit) const {
    return zt::WaitFor([&] { return Logged(message); }, limit);
  }

  std::string ProjectFolder() const { return home_ + "/run/zemra/" + kId; }

  // A file as the settings program writes it, with a disabled entry and one for another
  // program before ours will be.
  static inline const std::string kPreferences =
      "# XScreenSaver Preferences File\n"
      "timeout:\t0:10:00\n"
      "lock:\t\tFalse\n"
      "fade:\t\tFalse\n"
      "unfade:\t\tFalse\n"
      "splash:\t\tFalse\n"
      "mode:\t\trandom\n"
      "selected:\t-1\n"
      "\n"
      "programs:\t\t\t\t\t\t\t      \\\n"
      "-\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
      "  GL: \t\t\t\tsproingies -root\t\t    \\n\\\n"
      "\n"
      "\n"
      "pointerHysteresis:\t10\n";

  zt::TempDir dir_;
  Account account_;
  std::string home_;
  std::string saver_;
  std::optional<zt::Spawned> server_;
  std::string display_;
  std::optional<zt::Spawned> xscreensaver_;
};

TEST_F(XScreenSaverE2E, SetdefChoosesTheSaverThatXscreensaverThenPlaysInItsWindow) {
  // /setdef, as the user, with no display at all.
  const auto setdef = zt::RunProcess(AsUser({saver_, "/setdef"}, false), {}, 60);
  ASSERT_EQ(setdef.exitCode, 0) << setdef.output;
  const std::string entry = "\t\t" + saver_ + " -root\t\\n\\";
  const std::string chosen = zt::ReadText(home_ + "/.xscreensaver");
  std::string expected = kPreferences;
  expected.replace(expected.find("random"), 6, "one");
  expected.replace(expected.find("-1"), 2, "2");
  expected.insert(expected.find("\n\n\npointer") + 1, entry + "\n");
  EXPECT_EQ(chosen, expected);
  EXPECT_TRUE(Logged("set as system's default screensaver!"));
  EXPECT_TRUE(Logged("xscreensaver: " + home_ + "/.xscreensaver runs entry 2: " + saver_ + " -root"));
  EXPECT_TRUE(Logged("default screensaver is set!"));

  // The real xscreensaver on that file; it answers commands once it is up.
  zt::SpawnOptions options;
  options.outputFile = dir_.File("xscreensaver.txt");
  xscreensaver_.emplace(AsUser({"/usr/bin/xscreensaver", "-no-splash", "-verbose"}), options);
  ASSERT_TRUE(zt::WaitFor([&] { return Command("-time").exitCode == 0; }, 30s))
      << "xscreensaver did not come up";

  ASSERT_EQ(Command("-activate").exitCode, 0);
  ASSERT_TRUE(WaitForLog("end a transition show", 60s)) << "the show did not start in xscreensaver's window";
  EXPECT_TRUE(Logged("start mode : Normal in the screen saver window of the desktop"));
  EXPECT_TRUE(zt::Exists(ProjectFolder() + "/setting.tmp"));

  // xscreensaver's window covers the screen; the show fills it: the picture centred on the
  // project's background, the title caption at the top.
  const int left = (kScreenWidth - kPictureWidth) / 2, top = (kScreenHeight - kPictureHeight) / 2;
  const int right = left + kPictureWidth, bottom = top + kPictureHeight;
  QImage shot;
  zt::WaitFor(
      [&] {
        shot = zt::Screenshot(display_);
        return !shot.isNull() && Near(shot.pixel(left + 1, top + 1), kLeftHalf, 3) &&
               Near(shot.pixel(right - 2, bottom - 2), kRightHalf, 3);
      },
      20s);
  ASSERT_FALSE(shot.isNull());
  const std::vector<zt::Probe> probes = {{left, top, kLeftHalf},
                                         {left + kPictureWidth / 2 - 1, bottom - 1, kLeftHalf},
                                         {left + kPictureWidth / 2, top, kRightHalf},
                                         {right - 1, bottom - 1, kRightHalf},
                                         {left - 1, top + 50, kBackgroundRgb},
                                         {right, top + 50, kBackgroundRgb},
                                         {0, kScreenHeight - 1, kBackgroundRgb},
                                         {kScreenWidth - 1, kScreenHeight - 1, kBackgroundRgb}};
  zt::ExpectProbes(shot, probes, kBackgroundRgb);
  EXPECT_GT(zt::CaptionPixels(shot), 20) << "no title caption at the top of the show";

  // Deactivating stops the program with SIGTERM: the run ends properly and takes its
  // temporary folder with it.
  ASSERT_EQ(Command("-deactivate").exitCode, 0);
  EXPECT_TRUE(WaitForLog("----------------------------End-------------------------------", 30s))
      << "the show did not end";
  EXPECT_TRUE(zt::WaitFor([&] { return !zt::Exists(ProjectFolder()); }, 10s))
      << "the temporary folder stayed";
  EXPECT_TRUE(Logged("notify windows screensaver is stopped!"));
}

}  // namespace
