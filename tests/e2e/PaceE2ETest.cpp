// Transitions are paced on a full-HD screen: the real binary on a 1920 x 1080 X server shows
// one medium per effect that used to fall behind its designed length, and each transition,
// from its begin line to its end line in the log, takes at least the sum of its step delays
// (a step never runs ahead of its deadline). How close to that sum a run stays depends on how
// busy the machine is, so the test prints the ratios and the transition benchmark carries the
// figure.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ShowHarness.h"
#include "picture/ComPicture.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionRequest.h"

namespace {

using namespace std::chrono_literals;

const char* const kId = "{7A8B9C0D-1E2F-4A3B-8C4D-5E6F7A8B9C0D}";
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSpeed = 25;
// The effects that used to fall behind their pace at this size.
constexpr int kOnceSlow[] = {123, 120, 95, 116, 91, 47, 40, 149, 0, 157};
// The log's clock counts whole milliseconds.
constexpr double kTickMs = 2;

std::vector<std::uint8_t> Png() {
  QImage image(640, 360, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, 320, 360, QColor(200, 40, 40));
  painter.fillRect(320, 0, 320, 360, QColor(40, 200, 40));
  painter.end();
  return zt::PngBytes(image);
}

// The summed step delays of an effect on a whole 1920 x 1080 frame, counted, not waited.
std::uint64_t DesignedDelays(int index) {
  CComPicture start, next, screen;
  start.Create(kWidth, kHeight, 0);
  next.Create(kWidth, kHeight, 0x00FFFFFF);
  screen.Create(kWidth, kHeight, 0);
  TransitionRequest request;
  request.StartPicture = &start;
  request.NewPicture = &next;
  request.ScreenCopy = &screen;
  request.EffectIndex = index;
  request.Speed = kSpeed;
  CTransitionEffects fx;
  fx.Prepare(request);
  std::uint64_t delays = 0;
  fx.StepPause = [&delays](std::uint32_t delay) { delays += delay; };
  fx.Play();
  return delays;
}

// A transition as the log tells it: its index and the tick counts of its begin and end lines.
struct LoggedTransition {
  int index = -1;
  long long begin = 0, end = 0;
};

// Every log line starts with the tick count in parentheses.
std::vector<LoggedTransition> Transitions(const std::string& log) {
  const std::string beginText = "begin a transition show , transition effect index = ";
  std::vector<LoggedTransition> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    long long tick = 0;
    if (std::sscanf(line.c_str(), "(%lld)", &tick) != 1) continue;
    if (const auto at = line.find(beginText); at != std::string::npos) {
      found.push_back({std::stoi(line.substr(at + beginText.size())), tick, 0});
    } else if (line.find("end a transition show") != std::string::npos && !found.empty() &&
               found.back().end == 0) {
      found.back().end = tick;
    }
  }
  return found;
}

class PaceE2E : public zt::ShowHarness {
 protected:
  PaceE2E() : ShowHarness(kId) {}

  static void SetUpTestSuite() {
    StartServer(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", false);
  }

  // One medium per effect, each revealed as a whole frame with its own effect.
  void Pack() {
    pack::Project project;
    project.projectId = kId;
    project.project = {{"projectname", std::string("Pace")},
                       {"showinterval", std::int64_t{0}},
                       {"imageshowsize", std::int64_t{0}},
                       {"transitionmode", std::int64_t{1}},
                       {"hasimagemedia", std::int64_t{1}}};
    const int blob = project.AddBlob(Png());
    for (int index : kOnceSlow) {
      const std::string name = "effect" + std::to_string(index) + ".png";
      project.tables["media"].push_back({{"name", name}, {"media", std::int64_t{blob}}});
      project.tables["setting"].push_back({{"filename", name},
                                           {"mediatype", std::int64_t{0}},
                                           {"effect", std::to_string(index) + ";"},
                                           {"RandomInEffect", std::int64_t{0}},
                                           {"UseInEffect", std::int64_t{1}},
                                           {"InEffectSpeed", std::int64_t{kSpeed}},
                                           {"bgsolid", std::int64_t{1}},
                                           {"solidcolor", std::int64_t{0x00804020}}});
    }
    pack::WriteScreenSaver(ZEMRA_BINARY, project, saver_);
  }
};

TEST_F(PaceE2E, OnceSlowEffectsTakeTheirDesignedLengthOnAFullHdScreen) {
  Pack();
  auto show = Start();
  const std::size_t count = std::size(kOnceSlow);
  std::vector<LoggedTransition> runs;
  const bool all = zt::WaitFor(
      [&] {
        runs = Transitions(zt::ReadText(dir_.File("zemra.log")));
        return runs.size() >= count && runs[count - 1].end != 0;
      },
      120s);
  EXPECT_EQ(show->Stop(10s), 0);
  ASSERT_TRUE(all) << "only " << runs.size() << " transitions were logged";

  for (std::size_t i = 0; i < count; ++i) {
    const LoggedTransition& run = runs[i];
    ASSERT_EQ(run.index, kOnceSlow[i]) << "the media came out of order";
    const double designed = double(DesignedDelays(run.index));
    const double real = double(run.end - run.begin);
    std::printf("%4d %-30s designed %6.0f ms, real %6.0f ms, ratio %.2f\n", run.index, EffectName(run.index),
                designed, real, real / designed);
    EXPECT_GE(real, designed - kTickMs) << run.index << " \"" << EffectName(run.index) << "\" took " << real
                                        << " ms for " << designed << " ms of delays";
  }
}

}  // namespace
