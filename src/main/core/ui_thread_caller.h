#pragma once
// Runs window work on the UI thread for a command running on the worker, and waits for it.
// Once the window is gone (stop(), called on the UI thread as the window is destroyed) no queued
// work runs any more: waiting callers and later ones fail with "the Ravoline window is closed",
// and the destroyed window is never touched.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform.h"

namespace ravoline {

class UiThreadCaller {
 public:
  // Hands a function to the UI thread, which runs it later (or, with no loop running any more,
  // at once on the calling thread).
  using Post = std::function<void(std::function<void()>)>;

  explicit UiThreadCaller(Post post) : post_(std::move(post)) {}

  void call(std::function<void()> work) {
    // Shared with the posted function: a caller released by stop() leaves it nothing dangling.
    struct Call {
      std::function<void()> work;
      bool done = false;
    };
    auto call = std::make_shared<Call>(Call{std::move(work)});
    {
      std::lock_guard lock(mutex_);
      if (stopped_) throw CommandFailure(kClosed);
    }
    post_([this, call] {
      {
        std::lock_guard lock(mutex_);
        if (stopped_) return;  // the window is gone
      }
      // stop() runs on the UI thread, as this does: it cannot come in between.
      call->work();
      std::lock_guard lock(mutex_);
      call->done = true;
      finished_.notify_all();
    });
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return call->done || stopped_; });
    if (!call->done) throw CommandFailure(kClosed);
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    finished_.notify_all();
  }

 private:
  static constexpr const char* kClosed = "the Ravoline window is closed";
  Post post_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool stopped_ = false;
};

}  // namespace ravoline
