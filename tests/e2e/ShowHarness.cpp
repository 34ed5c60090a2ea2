/*
 * Implements the shared end-to-end fixture and its pixel helpers, which compare screenshot colours
 * channel by channel. The fixture's static members hold one Xvfb server, an optional openbox and
 * their display name for the whole suite. StartServer must run before the tests, since SetUp fails
 * on an empty display, and TearDownTestSuite frees both process holders. Each test gets its own
 * run and config folders inside its TempDir. Start points the saver's environment at those
 * folders, and Log, Count and WaitForLog read the log file the saver writes there.
 */
#include "e2e/ShowHarness.h"

#include <unistd.h>

#include <QBuffer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace zt {

// Alpha is ignored. For example, 0x102030 against 0x132030 passes with tolerance 3 but fails with
// 2.
bool Near(QRgb actual, QRgb expected, int tolerance) {
  return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
         std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
         std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

std::string Hex(QRgb pixel) {
  char text[16];
  // The mask drops the alpha byte, so 0xff1a2b3c prints as #1a2b3c.
  std::snprintf(text, sizeof text, "#%06x", pixel & 0xFFFFFFu);
  return text;
}

void ExpectProbes(const QImage& shot, const std::vector<Probe>& probes, QRgb exact, int tolerance) {
  for (const Probe& p : probes) {
    // A probe whose colour equals `exact` gets tolerance 0 and must match to the bit, while other
    // probes may differ by up to `tolerance` per channel.
    EXPECT_TRUE(Near(shot.pixel(p.x, p.y), p.expected, p.expected == exact ? 0 : tolerance))
        << "(" << p.x << ", " << p.y << ") is " << Hex(shot.pixel(p.x, p.y)) << ", not " << Hex(p.expected);
  }
}

int CaptionPixels(const QImage& shot) {
  int count = 0;
  // Each pixel within 40 of white on every channel adds one, since the bool converts to 0 or 1.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < shot.width(); ++x) count += Near(shot.pixel(x, y), qRgb(255, 255, 255), 40);
  return count;
}

std::vector<std::uint8_t> PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

void ShowHarness::StartServer(const std::string& screen, bool windowManager) {
  windowManager_ = windowManager;
  // Without Xvfb nothing is allocated and the display stays empty, and SetUp turns that case into
  // a skip.
  if (access("/usr/bin/Xvfb", X_OK) != 0) return;
  // The holders live on the heap so they outlive every test of the suite until TearDownTestSuite
  // deletes them.
  server_ = new std::optional<Spawned>;
  manager_ = new std::optional<Spawned>;
  display_ = StartXvfb(*server_, screen);
  // Keys and mouse must reach the show under a window manager, as on a desktop.
  if (windowManager && !display_.empty() && !StartOpenbox(*manager_, display_)) display_.clear();
}

void ShowHarness::TearDownTestSuite() {
  delete manager_;
  delete server_;
  // Nulling the pointers makes a later teardown delete null rather than freed holders.
  manager_ = server_ = nullptr;
}

void ShowHarness::SetUp() {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  // The list is copied so openbox can be checked first without changing the member list.
  std::vector<std::string> tools = tools_;
  if (windowManager_) tools.insert(tools.begin(), "/usr/bin/openbox");
  for (const std::string& tool : tools)
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is missing (scripts/setup installs it)";
  ASSERT_FALSE(display_.empty()) << (windowManager_ ? "Xvfb or openbox did not start" : "Xvfb did not start");
  std::filesystem::create_directory(dir_.File("run"));
  // owner_all alone leaves the run folder with mode 0700, private to the user, as XDG_RUNTIME_DIR
  // is expected to be.
  std::filesystem::permissions(dir_.File("run"), std::filesystem::perms::owner_all);
  saver_ = dir_.File("Saver.scr");
  // The saver only logs into an existing file, so an empty one turns logging on for this test.
  WriteText(dir_.File("zemra.log"), "");
}

void ShowHarness::TearDown() {
  if (HasFailure() && Exists(dir_.File("output.txt")))
    std::printf("zemra said:\n%s\n", ReadText(dir_.File("output.txt")).c_str());
}

std::unique_ptr<Spawned> ShowHarness::Start(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{saver_};
  argv.insert(argv.end(), args.begin(), args.end());
  SpawnOptions options;
  options.display = display_;
  // QT_QPA_PLATFORM is removed so Qt chooses its platform itself, which here means X11 on
  // `display_`.
  options.unset = {"QT_QPA_PLATFORM"};
  options.env = {{"XDG_RUNTIME_DIR", dir_.File("run")}, {"XDG_CONFIG_HOME", dir_.File("config")}};
  options.outputFile = dir_.File("output.txt");
  return std::make_unique<Spawned>(argv, options);
}

std::vector<std::string> ShowHarness::Log() const { return LogMessages(dir_.File("zemra.log")); }

// rfind at position 0 can only match at the start, so this is a prefix test.
int ShowHarness::Count(const std::string& prefix) const {
  const auto log = Log();
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
}

bool ShowHarness::WaitForLog(const std::string& prefix, int count, std::chrono::milliseconds limit) const {
  return WaitFor([&] { return Count(prefix) >= count; }, limit);
}

bool ShowHarness::Logged(const std::string& line) const {
  const auto log = Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

QImage ShowHarness::ShotWhen(const std::function<bool(const QImage&)>& ready) const {
  QImage shot;
  WaitFor(
      [&] {
        // A null image from a failed screenshot counts as not ready. After 15 s the last shot is
        // returned even if `ready` never held, so callers must still check it.
        shot = Screenshot(display_);
        return !shot.isNull() && ready(shot);
      },
      std::chrono::seconds(15));
  return shot;
}

void ShowHarness::SaveUserSettings(CSaverSettings settings) {
  // The value stays -1 if `fn` never ran, and the assertion then fails.
  int result = -1;
  WithStore([&] {
    // The key and the save happen inside WithStore so they write to this test's config folder
    // rather than to the global store.
    settings.SetKey(projectId_);
    result = settings.Save();
  });
  ASSERT_EQ(result, 0);
}

}  // namespace zt
