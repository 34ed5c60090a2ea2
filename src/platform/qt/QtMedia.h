#pragma once
// Sound and video files on GStreamer: one playbin per open file, the video drawn into the
// X11 window of one of our windows. No pipeline state change runs on the GUI thread: each
// device has a worker that changes states, and a worker that does not come back in time is
// left behind with its pipeline.

#include <memory>
#include <string>

#include "platform/MediaDevice.h"

namespace platform::qt {

class QtWindowSystem;

struct QtMediaOptions {
  // How long an open may wait for the file to be ready to play; twice that for a file whose
  // streams have decoders (a large picture on a busy machine). A damaged file whose error
  // the decoding bin swallows fails after this time.
  int openLimitMs = 800;
  // How long the audio server may take to accept a connection before playback goes silent.
  int audioCheckMs = 700;
  // A state change that takes longer ends the file (it has hung).
  int stateLimitMs = 3000;
};

class QtMediaSystem : public MediaSystem {
 public:
  explicit QtMediaSystem(QtWindowSystem& windows, QtMediaOptions options = {});
  ~QtMediaSystem() override;
  QtMediaSystem(const QtMediaSystem&) = delete;
  QtMediaSystem& operator=(const QtMediaSystem&) = delete;

  // Starts GStreamer and the checks of the audio server and of the X server's video
  // adaptors in the background, so that the first open does not pay for them.
  void WarmUp();
  void Prepare() override { WarmUp(); }
  // Waits, within the limit, until the warm-up is over; for tests and benchmarks.
  bool WaitWarm(int limitMs);

  std::unique_ptr<MediaDevice> Open(const std::string& fileName, bool shareable) override;

  // The audio sink in use ("pulsesink", "alsasink"; "fakesink" when playback is silent),
  // once the check is over; for tests and the log.
  std::string AudioSinkName();
  // The devices' pipelines GStreamer has not freed yet, in the whole process; for tests.
  static int LivePipelines();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::qt
