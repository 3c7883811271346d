// Long analyses stop at the next check once cancelling is asked for, and answer as before
// otherwise.
#include "backtester/cancellation.h"

#include <gtest/gtest.h>

#include <functional>

#include "backtester/backtester.h"
#include "backtester/comparison.h"
#include "backtester/monte_carlo.h"
#include "command_cases.h"
#include "walk_forward/walk_forward.h"

namespace ravoline {
namespace {

// A 6000-spin history from a fixed formula, so every run sees the same spins; a large capital with
// a chip of 1 gives each analysis a long run in which to pass many cancellation checks.
BacktestConfig long_config() {
  BacktestConfig c;
  // Each value falls in 0..36; for i = 7 it is (91 + 1) % 37 = 18.
  for (int i = 0; i < 6000; ++i) c.history.push_back(static_cast<uint8_t>((i * 13 + i / 7) % 37));
  c.initial_capital = 1e9;
  c.chip_value = 1;
  c.strategy = "sniper";
  c.martingale_type = "classic";
  c.max_martingale = 3;
  c.min_history_for_prediction = 10;
  return c;
}

TEST(Cancellation, EachLongAnalysisStopsAtTheCheckThatSaysSo) {
  const BacktestConfig config = long_config();
  WalkForwardConfig windows;
  windows.step_size = 5;
  struct Case {
    const char* name;
    std::function<double(const Cancellation&)> run;  // a figure of the answer
  };
  // The walk-forward case reads only the history, played in windows five spins apart.
  const Case cases[] = {
      {"backtest", [&](const Cancellation& c) { return run_backtest(config, c).final_capital; }},
      {"comparison", [&](const Cancellation& c) { return compare_strategies(config, c).best_profit; }},
      {"monte carlo", [&](const Cancellation& c) { return monte_carlo_simulation(config, 3, c).avg_profit; }},
      {"walk-forward", [&](const Cancellation& c) { return run_walk_forward(config.history, windows, c).aggregate.roi; }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    int checks = 0;
    // Cancels on the fourth check; checks ending at exactly 4 shows the throw came at that check,
    // with no check asked after it.
    const Cancellation on_the_fourth([&checks] { return ++checks == 4; });
    EXPECT_THROW(k.run(on_the_fourth), AnalysisCancelled);
    EXPECT_EQ(checks, 4);

    int all_checks = 0;
    const Cancellation never([&all_checks] { return ++all_checks < 0; });
    // A check that never cancels must leave the figure exactly equal to an unchecked run's.
    EXPECT_EQ(k.run(never), k.run(Cancellation()));
    EXPECT_GT(all_checks, 4);  // asked all along the run, not only at its start
  }
}

TEST(Cancellation, ACancelledCallRejects) {
  testing::FakeDesktop desktop;
  Platform platform = desktop.platform();
  // The predicate always says cancel, so the first check stops the run, and the dispatcher turns
  // that into this rejection text.
  platform.cancel = Cancellation([] { return true; });
  nlohmann::json config = long_config().history;
  const auto outcome = dispatch("run_walk_forward", {{"history", config}}, platform);
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "the analysis was cancelled: the Ravoline window is closing");
}

}  // namespace
}  // namespace ravoline
