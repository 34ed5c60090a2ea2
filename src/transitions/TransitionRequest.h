#pragma once
// What the image player hands to a transition run, and the short-lived worker that runs it.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/WindowSystem.h"

class CComPicture;
class TSlideShowThread;

struct TransitionRequest {
  platform::Window* Window = nullptr;   // drawing target; receives MSG_TRANSITION_DONE
  CComPicture* StartPicture = nullptr;  // window-sized; shown whole before the first step
  CComPicture* NewPicture = nullptr;    // the frame to reveal; its size bounds the effect
  CComPicture* ScreenCopy = nullptr;    // window-sized; always what the window shows
  std::int32_t EffectIndex = -1;        // 0..160, -1 for none
  bool UseEffect = true;
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Speed = 25;
  TSlideShowThread* Thread = nullptr;
};

// Runs one transition on the GUI thread (the worker only waits for it) and then posts
// MSG_TRANSITION_DONE to the request's window, unless it was terminated.
class TSlideShowThread {
 public:
  TSlideShowThread(bool createSuspended, TransitionRequest* request);
  // Only once the run has ended (OnTerminate has run); with FreeOnTerminate the thread
  // frees itself.
  ~TSlideShowThread() = default;
  TSlideShowThread(const TSlideShowThread&) = delete;
  TSlideShowThread& operator=(const TSlideShowThread&) = delete;

  void Resume();
  // GUI thread: the running effect stops at its next step and no completion is posted.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // Free the object once the run has ended (after OnTerminate).
  bool FreeOnTerminate = false;
  // Runs on the GUI thread when the run has ended.
  std::function<void()> OnTerminate;

 private:
  void Execute();
  void RunTransition();
  // Worker thread: runs `task` on the GUI thread and waits until it has run.
  void Synchronize(std::function<void()> task);
  // GUI thread, after the run: the completion message, OnTerminate, FreeOnTerminate.
  void Finish();

  TransitionRequest* request_;
  std::atomic<bool> terminated_{false};
  bool started_ = false;
  platform::WindowSystem* windows_ = nullptr;
  platform::WindowHandle windowHandle_ = 0;  // the request's window, read on the GUI thread
};
