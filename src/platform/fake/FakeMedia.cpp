/*
 * Simulates media playback on the backend's tick count: a device keeps a stored position and the
 * tick at which playing last started, and derives the playing position from the current tick,
 * capped at the scripted length. Each call is logged in FakeMediaSystem::calls under the device's
 * id and fails when the script names it. Open looks up a script by file name and falls back to
 * existingFiles for real files; open devices stay listed in `open` until destroyed.
 */
#include "platform/fake/FakeMedia.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform::fake {

FakeMediaDevice::FakeMediaDevice(FakeMediaSystem& system, std::uint32_t id, std::string fileName,
                                 FakeMediaScript script)
    : system_(system), id_(id), fileName_(std::move(fileName)), script_(std::move(script)) {
  system_.open[id_] = this;
}

FakeMediaDevice::~FakeMediaDevice() { system_.open.erase(id_); }

bool FakeMediaDevice::Call(const std::string& name) {
  system_.calls.push_back({id_, name});
  // Logged even when the script makes the call fail.
  return script_.failing.count(name) == 0;
}

std::uint32_t FakeMediaDevice::Now() const {
  if (mode_ != kMediaPlaying) return position_;
  // With playStart_ 400 at tick 1000 the position is 600, cut to the length.
  return std::min<std::uint32_t>(script_.length, system_.Tick() - playStart_);
}

void FakeMediaDevice::Freeze() {
  position_ = Now();
  // A paused or stopped device keeps its mode; only playing turns to stopped.
  if (mode_ == kMediaPlaying) mode_ = kMediaStopped;
}

MediaCapabilities FakeMediaDevice::Capabilities() const {
  MediaCapabilities caps;
  caps.canPlay = true;
  caps.hasVideo = script_.hasVideo;
  caps.deviceType = script_.deviceType;
  caps.sourceWidth = script_.width;
  caps.sourceHeight = script_.height;
  return caps;
}

bool FakeMediaDevice::SetWindow(WindowHandle window) {
  // Video-only calls fail without being logged when the script has no video.
  if (!script_.hasVideo || !Call("SetWindow")) return false;
  window_ = window;
  return true;
}

bool FakeMediaDevice::SetDestination(const std::optional<gfx::Rect>& rect) {
  if (!script_.hasVideo || !Call("SetDestination")) return false;
  destination_ = rect;
  return true;
}

std::optional<gfx::Rect> FakeMediaDevice::Destination() {
  if (!script_.hasVideo || !Call("Destination")) return std::nullopt;
  if (destination_) return destination_;
  // With no destination set, the whole source frame is answered.
  return gfx::Rect::FromSize(0, 0, script_.width, script_.height);
}

std::optional<std::uint32_t> FakeMediaDevice::Position() {
  if (!Call("Position")) return std::nullopt;
  return Now();
}

std::optional<std::uint32_t> FakeMediaDevice::Length() {
  if (!Call("Length")) return std::nullopt;
  return script_.length;
}

std::optional<std::uint32_t> FakeMediaDevice::Mode() {
  if (!Call("Mode")) return std::nullopt;
  // A file played to its end stops there.
  if (mode_ == kMediaPlaying && Now() >= script_.length) Freeze();
  return mode_;
}

bool FakeMediaDevice::SeekToStart() {
  if (!Call("SeekToStart")) return false;
  const bool playing = mode_ == kMediaPlaying;
  position_ = 0;
  // A playing device keeps playing, now counted from 0.
  if (playing) playStart_ = system_.Tick();
  return true;
}

bool FakeMediaDevice::Play(WindowHandle) {
  if (!Call("Play")) return false;
  position_ = Now();
  mode_ = kMediaPlaying;
  // The clock start is set back by the position so that Now continues from it: position 300 at
  // tick 1000 gives playStart_ 700. This also resumes from a pause or a stop.
  playStart_ = system_.Tick() - position_;
  return true;
}

bool FakeMediaDevice::Pause() {
  if (!Call("Pause")) return false;
  if (mode_ == kMediaPlaying) {
    position_ = Now();
    mode_ = kMediaPaused;
  }
  return true;
}

bool FakeMediaDevice::Resume() {
  if (!Call("Resume")) return false;
  if (mode_ == kMediaPaused) {
    mode_ = kMediaPlaying;
    playStart_ = system_.Tick() - position_;
  }
  return true;
}

bool FakeMediaDevice::Stop() {
  if (!Call("Stop")) return false;
  position_ = Now();
  mode_ = kMediaStopped;
  return true;
}

// Only logs; the device stays in `open` until it is destroyed.
bool FakeMediaDevice::Close() { return Call("Close"); }

std::unique_ptr<MediaDevice> FakeMediaSystem::Open(const std::string& fileName, bool) {
  const auto it = scripts.find(fileName);
  std::optional<FakeMediaScript> script;
  if (it != scripts.end()) {
    script = it->second;
  } else if (existingFiles) {
    std::error_code error;
    if (std::filesystem::is_regular_file(fileName, error)) script = existingFiles;
  }
  // A file with no script, or whose script fails Open, is logged under id 0 and gives null without
  // using up an id.
  if (!script || script->failing.count("Open")) {
    calls.push_back({0, "Open " + fileName});
    return nullptr;
  }
  const std::uint32_t id = nextId_++;
  calls.push_back({id, "Open " + fileName});
  return std::make_unique<FakeMediaDevice>(*this, id, fileName, *script);
}

FakeMediaDevice* FakeMediaSystem::Find(const std::string& fileName) const {
  for (const auto& [id, device] : open)
    if (device->FileName() == fileName) return device;
  return nullptr;
}

}  // namespace platform::fake
