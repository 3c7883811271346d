// Window calls from the worker once the window is gone: they fail, and the work never runs.
#include "ui_thread_caller.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <mutex>
#include <string>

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

  auto answer = std::async(std::launch::async, [&] { return caller.call([] { return std::string("/tmp/export.csv"); }); });
  while (!ui.run_one()) std::this_thread::yield();
  EXPECT_EQ(answer.get(), "/tmp/export.csv");
}

// The save dialog runs a nested loop on the UI thread; the window can be destroyed inside it. The
// caller is released at once, its frame is gone, and the dialog's answer still needs a place to go.
TEST(UiThreadCaller, AWindowDestroyedInsideTheWorksNestedLoopReleasesTheCaller) {
  FakeUiThread ui;
  UiThreadCaller caller(ui.post());
  std::promise<void> released;
  auto caller_released = released.get_future();
  auto waiting = std::async(std::launch::async, [&]() -> std::string {
    try {
      caller.call([&] {
        caller.stop();  // the window destroyed from inside the nested loop
        EXPECT_EQ(caller_released.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return std::string(4096, 'x');  // the dialog's answer, after the caller went
      });
      return "answered after the close";
    } catch (const CommandFailure& e) {
      released.set_value();
      return e.what();
    }
  });
  while (!ui.run_one()) std::this_thread::yield();
  EXPECT_EQ(waiting.get(), "the Ravoline window is closed");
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
