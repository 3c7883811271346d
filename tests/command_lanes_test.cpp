// The two lanes with a recording desktop: desktop calls never wait behind an analysis, the desktop
// lane's queue is bounded, and the clicks a gone page left waiting never land.
#include "command_lanes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_platform.h"

namespace ravoline {
namespace {

using Calls = std::vector<std::string>;

std::string click_text(int x, int y) {
  return R"({"command":"click_at_position","args":{"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}}";
}

Calls click_at(int x, int y) {
  const auto at = std::to_string(x) + "," + std::to_string(y);
  return {"move " + at, "wait 50ms", "press " + at, "release " + at};
}

// The lanes over a recording desktop whose first click can be held in its wait, so that later calls
// queue behind it.
class Lanes : public ::testing::Test {
 protected:
  Lanes() {
    desktop.on_wait = [this] {
      if (held_.exchange(false)) {
        started_.set_value();
        release_.get_future().wait();
      }
    };
  }

  // Submits call `id`; its answer is kept under that id.
  void submit(int id, std::string text) {
    lanes.submit(std::move(text), [this, id](const CommandOutcome& outcome) {
      std::lock_guard lock(mutex_);
      answers_[id] = outcome;
      answered_.notify_all();
    });
  }

  // Submits a click that holds the desktop lane until release().
  void hold_desktop_lane_with_click(int id, int x, int y) {
    held_ = true;
    submit(id, click_text(x, y));
    ASSERT_EQ(started_.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  void release() { release_.set_value(); }

  std::map<int, CommandOutcome> answers_after(size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(answered_.wait_for(lock, std::chrono::seconds(20), [&] { return answers_.size() >= count; }))
        << answers_.size() << " of " << count << " calls answered";
    return answers_;
  }

  testing::FakeDesktop desktop;
  Platform platform = desktop.platform();
  CommandLanes lanes{platform};

 private:
  std::atomic<bool> held_{false};
  std::promise<void> started_;
  std::promise<void> release_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::map<int, CommandOutcome> answers_;
};

TEST(CommandLane, PointerAndWindowCommandsHaveTheirOwnLane) {
  for (const char* name : {"click_at_position", "move_mouse", "get_cursor_position", "set_always_on_top",
                           "set_capture_keys", "save_text_file", "open_text_file"})
    EXPECT_EQ(command_lane(name), Lane::Desktop) << name;
  for (const char* name : {"run_monte_carlo", "run_backtest", "compare_strategies", "run_walk_forward",
                           "get_markov_predictions", "detect_bias_full", "get_bias_spins_needed", "no_such_command"})
    EXPECT_EQ(command_lane(name), Lane::Analysis) << name;
}

TEST_F(Lanes, DesktopCallsRunInOrderWhileAnAnalysisIsBusy) {
  std::promise<void> analysis_started;
  std::promise<void> release_analysis;
  platform.cancel = Cancellation([&, release = release_analysis.get_future().share(), first = true]() mutable {
    if (std::exchange(first, false)) {
      analysis_started.set_value();
      release.wait();
    }
    return false;
  });
  submit(0, R"({"command":"run_monte_carlo","args":{"simulations":2,"config":{"history":[1,2,3],
            "initial_capital":100,"chip_value":1,"strategy":"hot","martingale_type":"none","max_martingale":0,
            "use_kelly":false,"kelly_safety":0.5,"min_history_for_prediction":1}}})");
  analysis_started.get_future().wait();
  for (int i = 1; i <= 5; ++i) submit(i, R"({"command":"move_mouse","args":{"x":)" + std::to_string(i) + R"(,"y":0}})");
  // The analysis is still held: the desktop lane must finish on its own.
  const auto answers = answers_after(5);
  EXPECT_FALSE(answers.contains(0));
  EXPECT_EQ(desktop.calls, (Calls{"move 1,0", "move 2,0", "move 3,0", "move 4,0", "move 5,0"}));
  release_analysis.set_value();
  EXPECT_TRUE(answers_after(6).at(0).ok);
}

TEST_F(Lanes, CallsBeyondTheDesktopLanesBoundAreRefusedAtOnce) {
  hold_desktop_lane_with_click(0, 1, 1);
  const int more = static_cast<int>(CommandLanes::kMaxWaitingDesktopCalls) + 36;
  for (int i = 1; i <= more; ++i) submit(i, click_text(10, i));
  // The refusals come before anything waiting has run.
  const auto refused = answers_after(36);
  for (int i = 1; i <= more; ++i) {
    if (i <= static_cast<int>(CommandLanes::kMaxWaitingDesktopCalls)) {
      EXPECT_FALSE(refused.contains(i)) << i;
    } else {
      ASSERT_TRUE(refused.contains(i)) << i;
      EXPECT_EQ(refused.at(i).error, "click_at_position refused: 64 pointer and window calls are already waiting");
    }
  }
  // An analysis is not held to it.
  submit(1000, R"({"command":"get_bias_spins_needed","args":{"currentSpins":40}})");
  EXPECT_EQ(answers_after(37).at(1000).wire, "60");

  release();
  const auto answers = answers_after(more + 2);
  Calls expected = click_at(1, 1);
  for (int i = 1; i <= static_cast<int>(CommandLanes::kMaxWaitingDesktopCalls); ++i) {
    EXPECT_TRUE(answers.at(i).ok) << i;
    for (auto& call : click_at(10, i)) expected.push_back(call);
  }
  EXPECT_EQ(desktop.calls, expected);

  // Once the queue has drained, the lane takes calls again.
  submit(2000, click_text(7, 7));
  EXPECT_TRUE(answers_after(more + 3).at(2000).ok);
}

TEST_F(Lanes, TheClicksAGonePageLeftWaitingNeverLand) {
  hold_desktop_lane_with_click(0, 1, 1);
  for (int i = 1; i <= 10; ++i) submit(i, click_text(10, i));
  submit(11, R"({"command":"move_mouse","args":{"x":3,"y":3}})");
  // Window calls still run: the capture keys must go off with the calibration screen.
  submit(12, R"({"command":"set_capture_keys","args":{"value":false}})");
  lanes.page_gone();  // reloaded, crashed, left the main screen or closed
  submit(13, click_text(5, 5));  // from the page that came after
  release();
  const auto answers = answers_after(14);
  EXPECT_TRUE(answers.at(0).ok);  // it had started
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(answers.at(i).error, "click_at_position cancelled: the page that sent it has gone") << i;
  EXPECT_EQ(answers.at(11).error, "move_mouse cancelled: the page that sent it has gone");
  EXPECT_TRUE(answers.at(12).ok);
  EXPECT_TRUE(answers.at(13).ok);
  Calls expected = click_at(1, 1);
  expected.push_back("capture false");
  for (auto& call : click_at(5, 5)) expected.push_back(call);
  EXPECT_EQ(desktop.calls, expected);
}

// The thread that hands a call in (the window's) never reads it: even a text that cannot be read is
// answered from a lane's worker.
TEST(CommandLanesReading, EveryCallIsReadAndAnsweredOnALanesWorker) {
  const std::string too_long = R"({"command":"get_bias_spins_needed","args":{"currentSpins":40)" +
                               std::string(kMaxCallTextSize, ' ') + "}}";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"command":"get_bias_spins_needed","args":{"currentSpins":40}})", "60"},
      {R"({"command":"get_cursor_position","args":{}})", "[0,0]"},
      {R"({"command":"get_bias_spins_needed","args":{)",
       "invalid args `args` for command `get_bias_spins_needed`: parse error at line 1, column 44: syntax error while "
       "parsing object key - unexpected end of input; expected string literal"},
      {too_long, "invalid args `args` for command `get_bias_spins_needed`: the call's text is 16777278 bytes, more "
                 "than the 16777216 one call may hold"},
      {R"({"command":"nope"})", "command nope not found"},
  };
  testing::FakeDesktop desktop;
  Platform platform = desktop.platform();
  CommandLanes lanes(platform);
  for (const auto& [text, expected] : cases) {
    std::promise<std::pair<std::thread::id, CommandOutcome>> answered;
    lanes.submit(text, [&](const CommandOutcome& outcome) { answered.set_value({std::this_thread::get_id(), outcome}); });
    const auto [thread, outcome] = answered.get_future().get();
    EXPECT_NE(thread, std::this_thread::get_id()) << expected;
    EXPECT_EQ(outcome.ok ? outcome.wire : outcome.error, expected);
  }
}

}  // namespace
}  // namespace ravoline
