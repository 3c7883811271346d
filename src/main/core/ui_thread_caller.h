#pragma once
// Runs window work on the UI thread for a command running on the worker, and waits for it.
// Once the window is gone (stop(), called on the UI thread as the window is destroyed) no queued
// work runs any more: waiting callers and later ones fail with "the Ravoline window is closed",
// and the destroyed window is never touched.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform.h"

namespace ravoline {

class UiThreadCaller {
 public:
  // Hands a function to the UI thread, which runs it later (or, with no loop running any more,
  // at once on the calling thread).
  using Post = std::function<void(std::function<void()>)>;

  explicit UiThreadCaller(Post post) : post_(std::move(post)) {}

  // Runs `work` on the UI thread and answers what it returns. The work and its result live in a call
  // shared with the posted function, never on the caller's stack: stop() can come while the work runs
  // (the window destroyed from inside a nested loop, a modal dialog's), and the released caller's frame
  // is gone by the time the work writes its result. So `work` must own what it uses, too.
  template <typename Work>
  std::invoke_result_t<Work&> call(Work work) {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
      call([work = std::move(work)]() mutable {
        work();
        return true;
      });
    } else {
      struct Call {
        Work work;
        std::optional<Result> result;
      };
      auto call = std::make_shared<Call>(Call{std::move(work), std::nullopt});
      {
        std::lock_guard lock(mutex_);
        if (stopped_) throw CommandFailure(kClosed);
      }
      post_([this, call] {
        {
          std::lock_guard lock(mutex_);
          if (stopped_) return;  // the window is gone
        }
        Result result = call->work();
        std::lock_guard lock(mutex_);
        call->result = std::move(result);
        finished_.notify_all();
      });
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [&] { return call->result.has_value() || stopped_; });
      if (!call->result) throw CommandFailure(kClosed);
      return std::move(*call->result);
    }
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
