#pragma once
// What the end-to-end suites share: a private X server per suite (Xvfb, with openbox when keys
// and mouse must reach the show), the packed saver started on it as a session would, its log
// and its screen, and the user's settings written where the show reads them.

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/XServer.h"
#include "platform/Services.h"
#include "platform/posix/Posix.h"
#include "project/SaverSettings.h"
#include "support/TestSupport.h"

namespace zt {

// Whether each channel of `actual` lies within `tolerance` of `expected`.
bool Near(QRgb actual, QRgb expected, int tolerance = 3);
// "#rrggbb", for failure messages.
std::string Hex(QRgb pixel);
// A pixel of a screenshot and the colour it should have.
struct Probe {
  int x, y;
  QRgb expected;
};
// Expects each probe's pixel within `tolerance` of its colour, and exactly where that is
// `exact` (a solid background is drawn as it is stored).
void ExpectProbes(const QImage& shot, const std::vector<Probe>& probes, QRgb exact, int tolerance = 3);
// The near-white pixels of the top 40 rows, where a title caption shows.
int CaptionPixels(const QImage& shot);
// `image` as the bytes of a PNG file.
std::vector<std::uint8_t> PngBytes(const QImage& image);

class ShowHarness : public ::testing::Test {
 protected:
  // `tools` are programs the suite needs besides Xvfb (and openbox when it runs one).
  explicit ShowHarness(std::string projectId, std::vector<std::string> tools = {})
      : projectId_(std::move(projectId)), tools_(std::move(tools)) {}

  // Starts the suite's server with one screen of `screen` ("WxHxD"); leaves the display empty
  // when Xvfb or the window manager did not start.
  static void StartServer(const std::string& screen, bool windowManager = true);
  static void TearDownTestSuite();

  // Skips without Xvfb; otherwise a run folder of the user's own, an empty log (logging on)
  // and the saver's path.
  void SetUp() override;
  // Prints what the saver wrote to its output when the test failed.
  void TearDown() override;

  // The packed saver with `args`, on the suite's display, with Qt left to pick X11 and the
  // run and configuration folders in the test's own folder.
  std::unique_ptr<Spawned> Start(const std::vector<std::string>& args = {"/s"}) const;

  std::vector<std::string> Log() const;
  // Log lines that start with `prefix`.
  int Count(const std::string& prefix) const;
  bool WaitForLog(const std::string& prefix, int count = 1,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Whether the log holds exactly `line`.
  bool Logged(const std::string& line) const;

  // Screenshots until `ready` holds for one of them; that one, or the last.
  QImage ShotWhen(const std::function<bool(const QImage&)>& ready) const;

  std::string ProjectFolder() const { return dir_.File("run/zemra/") + projectId_; }

  // Runs `fn` with the settings file of this test as the settings store.
  template <class Fn>
  void WithStore(Fn fn) {
    const platform::Services previous = platform::Current();
    auto store = platform::posix::CreateFileSettingsStore(dir_.File("config"));
    platform::Services only;
    only.settings = store.get();
    platform::Install(only);
    fn();
    platform::Install(previous);
  }
  // The user's choices, written where the show reads them.
  void SaveUserSettings(CSaverSettings settings);

  static inline std::optional<Spawned>* server_ = nullptr;
  static inline std::optional<Spawned>* manager_ = nullptr;
  static inline std::string display_;
  static inline bool windowManager_ = true;
  TempDir dir_;
  std::string saver_;

 private:
  std::string projectId_;
  std::vector<std::string> tools_;
};

}  // namespace zt
