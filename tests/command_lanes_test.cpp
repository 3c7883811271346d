#include "command_lanes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace ravoline {
namespace {

TEST(CommandLanes, PointerAndWindowCommandsHaveTheirOwnLane) {
  for (const char* name : {"click_at_position", "move_mouse", "get_cursor_position", "set_always_on_top",
                           "set_capture_keys", "save_text_file", "open_text_file"})
    EXPECT_EQ(command_lane(name), Lane::Desktop) << name;
  for (const char* name : {"run_monte_carlo", "run_backtest", "compare_strategies", "run_walk_forward",
                           "get_markov_predictions", "detect_bias_full", "get_bias_spins_needed", "no_such_command"})
    EXPECT_EQ(command_lane(name), Lane::Analysis) << name;
}

TEST(CommandLanes, DesktopCallsRunInOrderWhileAnAnalysisIsBusy) {
  std::promise<void> release_analysis;
  std::promise<void> analysis_started;
  std::vector<int> desktop_order;
  std::promise<void> desktop_done;
  {
    CommandLanes lanes;
    lanes.post(Lane::Analysis, [&, release = release_analysis.get_future().share()] {
      analysis_started.set_value();
      release.wait();
    });
    analysis_started.get_future().wait();
    for (int i = 0; i < 5; ++i)
      lanes.post(Lane::Desktop, [&, i] {
        desktop_order.push_back(i);
        if (i == 4) desktop_done.set_value();
      });
    // The analysis is still held: the desktop lane must finish on its own.
    EXPECT_EQ(desktop_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    release_analysis.set_value();
  }
  EXPECT_EQ(desktop_order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace ravoline
