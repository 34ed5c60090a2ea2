#include <exception>
#include <future>
#include <memory>

#include "app/FileLog.h"
#include "platform/Services.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionRequest.h"

TSlideShowThread::TSlideShowThread(bool createSuspended, TransitionRequest* request) : request_(request) {
  // The run itself waits for the GUI thread, so whoever made the thread can still set
  // FreeOnTerminate and OnTerminate after this returns.
  if (!createSuspended) Resume();
}

void TSlideShowThread::Resume() {
  if (started_) return;
  started_ = true;
  windows_ = platform::Current().windows;
  if (windows_ == nullptr) return;
  windows_->StartThread([this] { Execute(); });
}

void TSlideShowThread::Execute() {
  // The run, the completion message and the end handler happen in one visit to the GUI
  // thread, so a Terminate can never fall between the check of the flag and the post.
  Synchronize([this] {
    RunTransition();
    Finish();
  });
}

void TSlideShowThread::Synchronize(std::function<void()> task) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // The task owns the only promise, so dropping the task breaks it.
  windows_->RunOnGuiThread([task = std::move(task), done = std::move(done)] {
    task();
    done->set_value();
  });
  // A task the window system dropped (it is shutting down) breaks the promise: nothing ran,
  // nothing is left to do. `this` may be gone once the wait returns.
  try {
    finished.get();
  } catch (const std::future_error&) {
  }
}

void TSlideShowThread::RunTransition() {
  windowHandle_ = request_->Window != nullptr ? request_->Window->Handle() : 0;
  request_->Thread = this;
  try {
    CTransitionEffects effects;
    effects.Prepare(*request_);
    effects.Play();
  } catch (const std::exception& error) {
    // The show goes on without this picture's effect rather than waiting for it forever.
    ZLOG("transition effect failed: %s", error.what());
  }
}

void TSlideShowThread::Finish() {
  if (!terminated_ && windowHandle_ != 0)
    windows_->PostMessage(windowHandle_, {platform::MSG_TRANSITION_DONE, 0, 0});
  if (OnTerminate) OnTerminate();
  if (FreeOnTerminate) delete this;
}
