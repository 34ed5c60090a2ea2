/*
 * Wraps a CMMPlayer with a poll timer: PlayFile opens and starts the device and arms the timer,
 * and each tick compares position with length. At the end, StopSound closes the device before the
 * message chosen by SetNotify goes to the form.
 */
#include "show/SoundPlayer.h"

#include "platform/Services.h"

CSoundPlayer::CSoundPlayer() {
  PollTimer = platform::Current().windows->CreateTimer([this] { PollTimerTimer(); });
  // The timer stays off until a sound has actually started playing.
  PollTimer->SetEnabled(false);
}

CSoundPlayer::~CSoundPlayer() {
  StopSound();
  PollTimer.reset();
}

void CSoundPlayer::SetNotify(std::uint32_t message, platform::WindowHandle form) {
  NotifyMessage = message;
  OwnerWindow = form;
}

bool CSoundPlayer::PlayFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  if (!Player.Open(fileName, OwnerWindow)) return false;
  if (!Player.PlayMedia()) {
    // Closes the device that opened but failed to play.
    StopSound();
    return false;
  }
  PollTimer->SetInterval(kPollMs);
  PollTimer->SetEnabled(true);
  Playing = true;
  Paused = false;
  return true;
}

// A closed device reads 0xFFFFFFFF for both, which ends the sound as well.
void CSoundPlayer::PollTimerTimer() {
  if (Player.GetPosition() < Player.GetLength()) return;
  // Stopping first means the form sees IsPlaying as false by the time the message arrives.
  StopSound();
  platform::Current().windows->PostMessage(OwnerWindow, {NotifyMessage, 0, 0});
}

void CSoundPlayer::StopSound() {
  PollTimer->SetEnabled(false);
  Player.Stop(true);
  Player.Close(true);
  Playing = false;
  Paused = false;
}

void CSoundPlayer::PauseSound() {
  if (!Playing || Paused) return;
  Player.TogglePause();
  PollTimer->SetEnabled(false);
  Paused = true;
}

void CSoundPlayer::ResumeSound() {
  if (!Playing || !Paused) return;
  Player.Resume();
  PollTimer->SetInterval(kPollMs);
  PollTimer->SetEnabled(true);
  Paused = false;
}
