#pragma once
// Sound and video files on the Windows multimedia control interface (winmm's mciSendCommandA):
// one MCI device per open file, the element's device chosen by its extension. Every command
// runs on the GUI thread; times are set to milliseconds at open.

#include <memory>
#include <string>

#include "platform/MediaDevice.h"

namespace platform::win32 {

class Win32MediaSystem : public MediaSystem {
 public:
  Win32MediaSystem();
  ~Win32MediaSystem() override;
  Win32MediaSystem(const Win32MediaSystem&) = delete;
  Win32MediaSystem& operator=(const Win32MediaSystem&) = delete;

  // Loads the MCI drivers in the background and keeps them loaded: winmm loads a driver on
  // every open and frees it on every close, which costs a good part of a second each time.
  void Prepare() override;
  // Waits for Prepare to finish; for tests.
  void WaitPrepared();

  std::unique_ptr<MediaDevice> Open(const std::string& fileName, bool shareable) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The name the ANSI interface gets for a UTF-8 file name: the name in the ANSI code page when
// every character has its own code there, else the short (8.3) name when that one has; empty
// when neither fits the MCI element's 256 bytes without a lost character.
std::string MciElementName(const std::string& fileName);

}  // namespace platform::win32
