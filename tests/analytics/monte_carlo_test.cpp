/*
 * Tests shuffled_history and monte_carlo_simulation. The shuffle must be a permutation fixed by
 * its run index alone, give each order of three spins about equally often, and produce one pinned
 * order everywhere. The simulation must repeat exactly, and its average, deviation, rates and
 * percentiles must equal those computed here from run_backtest on each shuffled history. The edge
 * cases cover a history too short to bet on, a strategy that never bets, one run and zero runs.
 */
#include "backtester/monte_carlo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace ravoline {
namespace {

// Kelly sizing at safety 0.2 with 20 training spins; the 29-spin history below falls short and
// gives the all-zero backtest.
BacktestConfig config_with(std::vector<uint8_t> history, std::string strategy = "sniper") {
  BacktestConfig c;
  c.history = std::move(history);
  c.initial_capital = 300;
  c.chip_value = 1;
  c.strategy = std::move(strategy);
  c.martingale_type = "classic";
  c.max_martingale = 10;
  c.use_kelly = true;
  c.kelly_safety = 0.2;
  c.min_history_for_prediction = 20;
  return c;
}

std::vector<uint8_t> sample_history(size_t length) {
  std::vector<uint8_t> h;
  // Values stay within 0..36 and follow a fixed pattern, so every run sees the same input.
  for (size_t i = 0; i < length; ++i) h.push_back(static_cast<uint8_t>((i * 17 + i / 3) % 37));
  return h;
}

TEST(Shuffle, IsAPermutationFixedByTheIndexAlone) {
  const std::vector<uint8_t> spins = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const auto first = shuffled_history(spins, 0);
  EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), spins.begin()));
  EXPECT_EQ(shuffled_history(spins, 0), first);
  // For these ten spins, indices 0 and 1 give different orders.
  EXPECT_NE(shuffled_history(spins, 1), first);
  // The generator's sequence is fixed by the language and the draw and shuffle are ours, so
  // this order is the same on every compiler and standard library.
  EXPECT_EQ(first, (std::vector<uint8_t>{7, 2, 0, 8, 3, 9, 6, 1, 5, 4}));
  EXPECT_TRUE(shuffled_history({}, 3).empty());
}

TEST(Shuffle, EveryOrderOfThreeSpinsIsEquallyLikely) {
  const std::vector<uint8_t> spins = {0, 1, 2};
  std::map<int, int> seen;  // orders written as three-digit numbers: 12 for 0 1 2
  const int runs = 60000;
  for (int i = 0; i < runs; ++i) {
    const auto order = shuffled_history(spins, i);
    ++seen[order[0] * 100 + order[1] * 10 + order[2]];
  }
  ASSERT_EQ(seen.size(), 6u);
  // Each count has a standard deviation of √(60000 · 1/6 · 5/6) ≈ 91.
  for (const auto& [order, count] : seen) EXPECT_NEAR(count, runs / 6, 400);  // about 4 standard deviations
}

TEST(MonteCarlo, SameInputsGiveTheSameResult) {
  const BacktestConfig c = config_with(sample_history(120));
  const MonteCarloResult a = monte_carlo_simulation(c, 25);
  const MonteCarloResult b = monte_carlo_simulation(c, 25);
  EXPECT_EQ(a.simulations, 25u);
  EXPECT_EQ(a.avg_profit, b.avg_profit);
  EXPECT_EQ(a.std_dev, b.std_dev);
  EXPECT_EQ(a.win_probability, b.win_probability);
  EXPECT_EQ(a.percentile_5, b.percentile_5);
  EXPECT_EQ(a.percentile_95, b.percentile_95);
  EXPECT_GT(a.std_dev, 0);  // the orders really differ
}

TEST(MonteCarlo, FiguresComeFromTheProfitsOfTheShuffledReplays) {
  const BacktestConfig c = config_with(sample_history(80), "sectors");
  const uint64_t n = 10;
  std::vector<double> profits;
  int ruins = 0, wins = 0;
  for (uint64_t i = 0; i < n; ++i) {
    BacktestConfig run = c;
    // Run i replays the shuffle with index i, the pairing the simulation must use for these
    // figures to match.
    run.history = shuffled_history(c.history, i);
    const BacktestResult r = run_backtest(run);
    profits.push_back(r.profit);
    wins += r.profit > 0;
    // A run counts as ruined when it ends under one chip.
    ruins += r.final_capital < c.chip_value;
  }
  std::sort(profits.begin(), profits.end());
  const double mean = std::accumulate(profits.begin(), profits.end(), 0.0) / n;
  double squares = 0;
  for (double p : profits) squares += (p - mean) * (p - mean);

  const MonteCarloResult r = monte_carlo_simulation(c, n);
  EXPECT_DOUBLE_EQ(r.avg_profit, mean);
  // Population deviation, divided by the run count.
  EXPECT_DOUBLE_EQ(r.std_dev, std::sqrt(squares / n));
  // Rates are percentages: each of the 10 runs is worth 10.
  EXPECT_DOUBLE_EQ(r.win_probability, wins * 10.0);
  EXPECT_DOUBLE_EQ(r.ruin_probability, ruins * 10.0);
  // For 10 runs: the smallest, the 6th and the largest profit.
  EXPECT_EQ(r.percentile_5, profits[0]);
  EXPECT_EQ(r.percentile_50, profits[5]);
  EXPECT_EQ(r.percentile_95, profits[9]);
}

TEST(MonteCarlo, EdgeCounts) {
  const auto short_history = monte_carlo_simulation(config_with(sample_history(29)), 7);
  EXPECT_EQ(short_history.ruin_probability, 100);  // the all-zero backtest ends below one chip
  EXPECT_EQ(short_history.win_probability, 0);
  EXPECT_EQ(short_history.avg_profit, 0);
  EXPECT_EQ(short_history.std_dev, 0);
  EXPECT_EQ(short_history.percentile_50, 0);

  // The strategy name "none" places no bets, so every run keeps its capital: no profit and no
  // ruin.
  const auto never_bets = monte_carlo_simulation(config_with(sample_history(60), "none"), 5);
  EXPECT_EQ(never_bets.win_probability, 0);
  EXPECT_EQ(never_bets.ruin_probability, 0);
  EXPECT_EQ(never_bets.avg_profit, 0);
  EXPECT_EQ(never_bets.std_dev, 0);

  const BacktestConfig c = config_with(sample_history(60));
  // One run has no spread, so every percentile is its profit.
  const auto one = monte_carlo_simulation(c, 1);
  EXPECT_EQ(one.std_dev, 0);
  EXPECT_EQ(one.percentile_5, one.avg_profit);
  EXPECT_EQ(one.percentile_50, one.avg_profit);
  EXPECT_EQ(one.percentile_95, one.avg_profit);

  const auto none = monte_carlo_simulation(c, 0);
  EXPECT_TRUE(std::isnan(none.avg_profit));
  EXPECT_TRUE(std::isnan(none.std_dev));
  EXPECT_TRUE(std::isnan(none.win_probability));
  EXPECT_TRUE(std::isnan(none.ruin_probability));
  EXPECT_EQ(none.percentile_5, 0);
  EXPECT_EQ(none.percentile_95, 0);
}

}  // namespace
}  // namespace ravoline
