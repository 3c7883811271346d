/*
 * Checks that compare_strategies runs all seven strategies from one shared configuration, in the
 * fixed order of kOrder. Each strategy's profit must equal what a lone run_backtest of that
 * strategy gives, and the best is chosen by profit, with the earlier strategy kept on a tie.
 */
#include "backtester/comparison.h"

#include <gtest/gtest.h>

namespace ravoline {
namespace {

// Flat stakes from 300 capital in 1-unit chips: Kelly off, classic martingale capped at 10 steps,
// no minimum history.
BacktestConfig config_with(std::vector<uint8_t> history) {
  BacktestConfig c;
  c.history = std::move(history);
  c.initial_capital = 300;
  c.chip_value = 1;
  c.strategy = "signature";  // ignored by the comparison
  c.martingale_type = "classic";
  c.max_martingale = 10;
  c.use_kelly = false;
  c.kelly_safety = 0.2;
  c.min_history_for_prediction = 0;
  return c;
}

// Strategy names in the order the comparison stored its results.
std::vector<std::string> names(const MultiStrategyResult& r) {
  std::vector<std::string> out;
  for (const auto& [name, result] : r.results) out.push_back(name);
  return out;
}

const std::vector<std::string> kOrder = {"tiers", "voisins", "orphelins", "sectors", "markov", "signature", "sniper"};

TEST(CompareStrategies, RunsEveryStrategyInOrderAndNamesTheMostProfitable) {
  // Spins of 8 only: every fixed sector that holds 8 wins each bet; tiers (12 numbers) pays
  // least per win, orphelins does not hold 8, "sectors" around 8 covers 9 numbers.
  BacktestConfig c = config_with(std::vector<uint8_t>(12, 8));
  const MultiStrategyResult r = compare_strategies(c);
  EXPECT_EQ(names(r), kOrder);
  for (const auto& [name, result] : r.results) {
    // Same configuration with only the strategy changed, so any gap in profit comes from running
    // inside the comparison.
    BacktestConfig single = c;
    single.strategy = name;
    EXPECT_DOUBLE_EQ(result.profit, run_backtest(single).profit) << name;
  }
  EXPECT_EQ(r.best_strategy, "sectors");
  // Index 3 of kOrder is "sectors".
  EXPECT_DOUBLE_EQ(r.best_profit, r.results[3].second.profit);
}

TEST(CompareStrategies, TooShortHistoryKeepsTheFirstStrategyOnEqualProfits) {
  const MultiStrategyResult r = compare_strategies(config_with({1, 2, 3}));
  EXPECT_EQ(names(r), kOrder);
  // With three spins every strategy reports no spins and zero profit, so the tie goes to the first
  // name, "tiers".
  EXPECT_EQ(r.best_strategy, "tiers");
  EXPECT_EQ(r.best_profit, 0);
  for (const auto& [name, result] : r.results) EXPECT_EQ(result.total_spins, 0u) << name;
}

}  // namespace
}  // namespace ravoline
