#pragma once
// Sound and video files played by a media device: the multimedia-control analogue behind
// CMMPlayer. One MediaDevice is one open file. Everything here belongs to the GUI thread and
// never blocks it for long: a device that does not answer in time fails the call.
//
// Times are milliseconds from the start of the file. Calls return failure instead of
// throwing; a failed call changes nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gfx/Rect.h"
#include "platform/WindowSystem.h"

namespace platform {

// Device modes, with the numbers of the Windows multimedia control interface.
enum MediaMode : std::uint32_t {
  kMediaNotReady = 524,
  kMediaStopped = 525,
  kMediaPlaying = 526,
  kMediaRecording = 527,
  kMediaSeeking = 528,
  kMediaPaused = 529,
  kMediaOpen = 530,
};

// Device types, with the same numbers.
enum MediaDeviceType : std::uint32_t {
  kMediaTypeVcr = 513,
  kMediaTypeVideodisc = 514,
  kMediaTypeOverlay = 515,
  kMediaTypeCdAudio = 516,
  kMediaTypeDat = 517,
  kMediaTypeScanner = 518,
  kMediaTypeAnimation = 519,
  kMediaTypeDigitalVideo = 520,
  kMediaTypeOther = 521,
  kMediaTypeWaveAudio = 522,
  kMediaTypeSequencer = 523,
};

// What the device reported about the file at open.
struct MediaCapabilities {
  bool canPlay = false;
  bool canRecord = false;
  bool canEject = false;
  bool hasVideo = false;
  std::uint32_t deviceType = 0;
  // The size of the source picture; 0 x 0 without video.
  int sourceWidth = 0;
  int sourceHeight = 0;
};

class MediaDevice {
 public:
  // Forgets the device without a command: releases what it holds, quietly.
  virtual ~MediaDevice() = default;

  // Non-zero, unique among the open devices of the process.
  virtual std::uint32_t Id() const = 0;
  virtual MediaCapabilities Capabilities() const = 0;

  // Video only: the window the picture is drawn into (WindowSystem handle of one of ours).
  virtual bool SetWindow(WindowHandle window) = 0;
  // Video only: where in that window, scaled to fit; nullopt means the window's whole
  // client area.
  virtual bool SetDestination(const std::optional<gfx::Rect>& rect) = 0;
  // Video only: the destination now; before SetDestination, the source picture at (0, 0).
  virtual std::optional<gfx::Rect> Destination() = 0;

  virtual std::optional<std::uint32_t> Position() = 0;
  virtual std::optional<std::uint32_t> Length() = 0;
  virtual std::optional<std::uint32_t> Mode() = 0;

  virtual bool SeekToStart() = 0;
  // Plays from the position to the end. `notify` is told nothing that anyone relies on; it
  // is there for backends that report completion to a window.
  virtual bool Play(WindowHandle notify) = 0;
  virtual bool Pause() = 0;
  virtual bool Resume() = 0;
  virtual bool Stop() = 0;
  // The device's own close; after a failure it stays open.
  virtual bool Close() = 0;
};

class MediaSystem {
 public:
  virtual ~MediaSystem() = default;
  // The show is going to play sound or video: get ready in the background, so that the first
  // open is as quick as the others. A show without either never pays for the media engine.
  virtual void Prepare() {}
  // Opens a sound or video file; null when no device can play it.
  virtual std::unique_ptr<MediaDevice> Open(const std::string& fileName, bool shareable) = 0;
};

}  // namespace platform
