#pragma once
// Plays one sound file and tells a form when it has ended: the device is polled once a second
// and, once the position reaches the length, the player stops and posts its message to the
// form. Pausing stops the polling, so a paused sound never ends.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/WindowSystem.h"
#include "video/MMPlayer.h"

class CSoundPlayer {
 public:
  static constexpr std::uint32_t kPollMs = 1000;

  CSoundPlayer();
  // Stops the sound, sending the device its commands.
  ~CSoundPlayer();
  CSoundPlayer(const CSoundPlayer&) = delete;
  CSoundPlayer& operator=(const CSoundPlayer&) = delete;

  // The message posted to `form` when a sound ends; the form is also the device's notify window.
  void SetNotify(std::uint32_t message, platform::WindowHandle form);
  // Opens the file (closing one still open) and plays it from the start; false when the
  // name is empty or the file cannot be opened or played.
  bool PlayFile(const std::string& fileName);
  void StopSound();
  // Both do nothing unless a sound was started: pausing twice or resuming a running sound
  // changes nothing.
  void PauseSound();
  void ResumeSound();

  bool IsPlaying() const { return Playing; }
  bool IsPaused() const { return Paused; }

  CMMPlayer Player;
  std::unique_ptr<platform::Timer> PollTimer;
  bool Playing = false;
  bool Paused = false;
  platform::WindowHandle OwnerWindow = 0;
  std::uint32_t NotifyMessage = 0;

 private:
  void PollTimerTimer();
};
