#pragma once
// A scripted media device for tests: each file name gets a script (length, video or not,
// calls that fail); unknown names fail to open. Playback runs on the backend's virtual clock
// and stops at the end of the file. Every call is recorded.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/MediaDevice.h"

namespace platform::fake {

struct FakeMediaScript {
  std::uint32_t length = 1000;  // milliseconds
  bool hasVideo = false;
  int width = 0;  // the source picture
  int height = 0;
  std::uint32_t deviceType = kMediaTypeWaveAudio;
  // Names of calls that fail ("SetWindow", "Resume", "Close", ...).
  std::set<std::string> failing;
};

class FakeMediaSystem;

class FakeMediaDevice : public MediaDevice {
 public:
  FakeMediaDevice(FakeMediaSystem& system, std::uint32_t id, std::string fileName, FakeMediaScript script);
  ~FakeMediaDevice() override;

  std::uint32_t Id() const override { return id_; }
  MediaCapabilities Capabilities() const override;
  bool SetWindow(WindowHandle window) override;
  bool SetDestination(const std::optional<gfx::Rect>& rect) override;
  std::optional<gfx::Rect> Destination() override;
  std::optional<std::uint32_t> Position() override;
  std::optional<std::uint32_t> Length() override;
  std::optional<std::uint32_t> Mode() override;
  bool SeekToStart() override;
  bool Play(WindowHandle notify) override;
  bool Pause() override;
  bool Resume() override;
  bool Stop() override;
  bool Close() override;

  const std::string& FileName() const { return fileName_; }
  WindowHandle Window() const { return window_; }

 private:
  bool Call(const std::string& name);
  std::uint32_t Now() const;
  void Freeze();  // keeps the position reached and leaves playing

  FakeMediaSystem& system_;
  std::uint32_t id_;
  std::string fileName_;
  FakeMediaScript script_;
  WindowHandle window_ = 0;
  std::optional<gfx::Rect> destination_;
  std::uint32_t mode_ = kMediaStopped;
  std::uint32_t position_ = 0;   // while not playing
  std::uint32_t playStart_ = 0;  // the tick when play began, minus the position then
};

class FakeMediaSystem : public MediaSystem {
 public:
  // Shares the backend's virtual tick count.
  explicit FakeMediaSystem(const std::uint32_t& tick) : tick_(tick) {}

  std::unique_ptr<MediaDevice> Open(const std::string& fileName, bool shareable) override;
  void Prepare() override { ++prepares; }
  int prepares = 0;

  // For tests.
  std::map<std::string, FakeMediaScript> scripts;  // by file name
  // The script of every other file that exists on disk when it is opened; without it, only
  // the files named in `scripts` open.
  std::optional<FakeMediaScript> existingFiles;
  struct Call {
    std::uint32_t device;
    std::string name;
  };
  std::vector<Call> calls;  // "Open <file>" for opens (device 0 when it failed)
  // The devices open now (not yet destroyed), by id.
  std::map<std::uint32_t, FakeMediaDevice*> open;
  FakeMediaDevice* Find(const std::string& fileName) const;
  std::uint32_t Tick() const { return tick_; }

 private:
  const std::uint32_t& tick_;
  std::uint32_t nextId_ = 1;
};

}  // namespace platform::fake
