#pragma once
// Backtests every strategy on the same history and settings and names the most profitable.
#include <string>
#include <utility>
#include <vector>

#include "backtester.h"
#include "backtester/json_writer.h"

namespace ravoline {

struct MultiStrategyResult {
  std::vector<std::pair<std::string, BacktestResult>> results;  // in BACKTEST_STRATEGIES order
  std::string best_strategy;
  double best_profit = 0;
};

// The configuration's own strategy plays no part. `cancel` is asked within each replay.
MultiStrategyResult compare_strategies(const BacktestConfig& config, const Cancellation& cancel = Cancellation(),
                                       BetRecords records = BetRecords::Kept);

void write_json(JsonWriter& w, const MultiStrategyResult& r);

}  // namespace ravoline
