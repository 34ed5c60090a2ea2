/*
 * Wraps one platform media device. Open copies the file name, opens the device through the current
 * platform's media system and caches its capabilities; every later call checks IsOpen before it
 * reaches the device. SendStopClose holds the send flag last given to Stop or Close, and the
 * destructor reuses it. PlayMedia rewinds first unless RewindBeforePlay is off and the medium is
 * short of its end, and Resume falls back to PlayMedia.
 */
#include "video/MMPlayer.h"

#include <cstring>

#include "platform/Services.h"

namespace {

// The four media types that draw pictures; Open caches the answer in IsVisualDevice.
bool IsVisual(std::uint32_t deviceType) {
  return deviceType == platform::kMediaTypeVcr || deviceType == platform::kMediaTypeOverlay ||
         deviceType == platform::kMediaTypeAnimation || deviceType == platform::kMediaTypeDigitalVideo;
}

}  // namespace

CMMPlayer::~CMMPlayer() { Close(SendStopClose); }

bool CMMPlayer::Open(const std::string& fileName, platform::WindowHandle window) {
  // An empty name fails before anything changes, so a player that is already open stays open.
  if (fileName.empty()) return false;
  // The name keeps its case: file names differ by case on most systems we run on.
  if (IsOpen) Close(true);
  NotifyWindow = window;
  // A name of kElementNameSize bytes or more fails only after any earlier file was closed; the
  // zero fill keeps ElementName terminated.
  if (fileName.size() >= kElementNameSize) return false;
  std::memset(ElementName, 0, sizeof ElementName);
  std::memcpy(ElementName, fileName.data(), fileName.size());

  platform::MediaSystem* media = platform::Current().media;
  if (!media) return false;
  std::unique_ptr<platform::MediaDevice> device = media->Open(fileName, Shareable);
  // No field changes unless the device opened.
  if (!device) return false;
  Device = std::move(device);
  IsOpen = true;
  FileName = fileName;
  DeviceId = Device->Id();

  const platform::MediaCapabilities caps = Device->Capabilities();
  CanPlay = caps.canPlay;
  CanRecord = caps.canRecord;
  CanEject = caps.canEject;
  HasVideo = caps.hasVideo;
  DeviceType = caps.deviceType;
  IsVisualDevice = IsVisual(DeviceType);
  SourceWidth = caps.sourceWidth;
  SourceHeight = caps.sourceHeight;

  if (HasVideo && window != 0) SetDisplayWindow(window);
  return true;
}

void CMMPlayer::Close(bool send) {
  SendStopClose = send;
  if (!IsOpen) return;
  // When sending, a device that refuses to close is kept and IsOpen stays true; with send false
  // the device is released without being asked to close.
  if (send && !Device->Close()) return;
  Device.reset();
  IsOpen = false;
  DeviceId = 0;
}

bool CMMPlayer::SetDisplayWindow(platform::WindowHandle window) {
  if (!IsOpen || window == 0 || !HasVideo) return false;
  if (!Device->SetWindow(window)) return false;
  DisplayWindow = window;
  return true;
}

std::uint32_t CMMPlayer::GetPosition() {
  if (!IsOpen) return kClosed;
  // A failed device read gives 0, unlike a closed player's kClosed.
  return Device->Position().value_or(0);
}

std::uint32_t CMMPlayer::GetLength() {
  if (!IsOpen) return kClosed;
  return Device->Length().value_or(0);
}

std::uint32_t CMMPlayer::GetMode() {
  if (!IsOpen) return 0;
  return Device->Mode().value_or(0);
}

bool CMMPlayer::Rewind() { return IsOpen && Device->SeekToStart(); }

bool CMMPlayer::PlayMedia() {
  if (!IsOpen) return false;
  // With length 5000 and position 5000 the medium rewinds even when RewindBeforePlay is off.
  if (RewindBeforePlay || GetLength() == GetPosition()) Rewind();
  return Device->Play(NotifyWindow);
}

bool CMMPlayer::Pause() { return IsOpen && Device->Pause(); }

bool CMMPlayer::Resume() {
  if (!IsOpen) return false;
  if (Device->Resume()) return true;
  return PlayMedia();
}

bool CMMPlayer::TogglePause() {
  if (!IsOpen) return false;
  // Any mode other than playing or paused reports success and does nothing.
  switch (GetMode()) {
    case platform::kMediaPlaying:
      return Pause();
    case platform::kMediaPaused:
      return Resume();
    default:
      return true;
  }
}

bool CMMPlayer::Stop(bool send) {
  if (!IsOpen) return false;
  SendStopClose = send;
  if (!send) return true;
  return Device->Stop();
}

bool CMMPlayer::SetDestination(int x, int y, int w, int h) {
  if (!IsOpen || !HasVideo) return false;
  // A zero width or height passes no rectangle to the device.
  if (w == 0 || h == 0) return Device->SetDestination(std::nullopt);
  return Device->SetDestination(gfx::Rect::FromSize(x, y, w, h));
}

gfx::Rect CMMPlayer::GetDestination() {
  const gfx::Rect none{100, 100, 200, 200};
  if (!IsOpen || !HasVideo) return none;
  return Device->Destination().value_or(none);
}
