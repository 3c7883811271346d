// Window calls from the worker once the window is gone: they fail, and the work never runs.
#include "ui_thread_caller.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <mutex>

namespace ravoline {
namespace {

// A stand-in for the UI thread's loop: posted functions wait here until the test runs them.
struct FakeUiThread {
  std::mutex mutex;
  std::deque<std::function<void()>> queued;

  UiThreadCaller::Post post() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex);
      queued.push_back(std::move(work));
    };
  }
  bool run_one() {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex);
      if (queued.empty()) return false;
      work = std::move(queued.front());
      queued.pop_front();
    }
    work();
    return true;
  }
};

TEST(UiThreadCaller, RunsTheWorkOnTheUiThreadAndWaitsForIt) {
  FakeUiThread ui;
  UiThreadCaller caller(ui.post());
  int ran = 0;
  auto call = std::async(std::launch::async, [&] { caller.call([&] { ++ran; }); });
  while (!ui.run_one()) std::this_thread::yield();
  call.get();
  EXPECT_EQ(ran, 1);
}

TEST(UiThreadCaller, WorkStillQueuedWhenTheWindowGoesNeverRuns) {
  FakeUiThread ui;
  UiThreadCaller caller(ui.post());
  int ran = 0;
  auto waiting = std::async(std::launch::async, [&] { caller.call([&] { ++ran; }); });
  for (;;) {  // the call is queued on the UI thread
    std::lock_guard lock(ui.mutex);
    if (!ui.queued.empty()) break;
  }
  caller.stop();  // the window is destroyed
  EXPECT_THROW(waiting.get(), CommandFailure);
  EXPECT_TRUE(ui.run_one());  // the loop reaches the queued call after the destroy
  EXPECT_EQ(ran, 0);
  try {
    caller.call([&] { ++ran; });
    FAIL() << "a call after the close ran";
  } catch (const CommandFailure& e) {
    EXPECT_STREQ(e.what(), "the Ravoline window is closed");
  }
  EXPECT_FALSE(ui.run_one());
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace ravoline
