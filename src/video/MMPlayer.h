#pragma once
// One sound or video file on the platform's media device: open, play, pause, resume, stop,
// close, position and length. It has no timer; its users poll position against length.
// Every call on a closed player fails quietly (position and length read 0xFFFFFFFF there,
// which users take for the end of the medium).

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/Rect.h"
#include "platform/MediaDevice.h"

class CMMPlayer {
 public:
  static constexpr std::uint32_t kClosed = 0xFFFFFFFF;
  static constexpr std::size_t kElementNameSize = 256;

  CMMPlayer() = default;
  CMMPlayer(const CMMPlayer&) = delete;
  CMMPlayer& operator=(const CMMPlayer&) = delete;
  // Closes with the argument last given to Stop or Close.
  virtual ~CMMPlayer();

  bool Open(const std::string& fileName, platform::WindowHandle window);
  void Close(bool send);
  bool SetDisplayWindow(platform::WindowHandle window);
  std::uint32_t GetPosition();
  std::uint32_t GetLength();
  std::uint32_t GetMode();
  bool Rewind();
  bool PlayMedia();
  bool Pause();
  bool Resume();
  bool TogglePause();
  bool Stop(bool send);
  // A width or height of 0 means the display window's whole client area.
  bool SetDestination(int x, int y, int w, int h);
  // (left, top, right, bottom); (100, 100, 200, 200) when the device has none.
  gfx::Rect GetDestination();

  std::uint32_t DeviceId = 0;
  bool IsOpen = false;
  platform::WindowHandle NotifyWindow = 0;
  platform::WindowHandle DisplayWindow = 0;
  char ElementName[kElementNameSize] = {};
  std::string FileName;
  std::uint32_t CanPlay = 0;
  std::uint32_t CanRecord = 0;
  std::uint32_t CanEject = 0;
  std::uint32_t HasVideo = 0;
  std::uint32_t DeviceType = 0;
  bool IsVisualDevice = false;
  int SourceWidth = 0;
  int SourceHeight = 0;
  bool RewindBeforePlay = true;
  bool Shareable = false;
  bool SendStopClose = true;

 private:
  std::unique_ptr<platform::MediaDevice> Device;
};
