#include "comparison.h"

#include <limits>

namespace ravoline {

MultiStrategyResult compare_strategies(const BacktestConfig& config, const Cancellation& cancel, BetRecords records) {
  MultiStrategyResult r;
  r.best_profit = std::numeric_limits<double>::lowest();
  BacktestConfig run = config;
  for (std::string_view name : BACKTEST_STRATEGIES) {
    run.strategy = name;
    BacktestResult result = run_backtest(run, cancel, records);
    // Strictly greater: on equal profits the earlier strategy stays the best.
    if (result.profit > r.best_profit) {
      r.best_profit = result.profit;
      r.best_strategy = name;
    }
    r.results.emplace_back(std::string(name), std::move(result));
  }
  return r;
}

void write_json(JsonWriter& w, const MultiStrategyResult& r) {
  w.begin_object();
  w.field("results", r.results);  // each a pair [name, result]
  w.field("best_strategy", r.best_strategy);
  w.field("best_profit", r.best_profit);
  w.end_object();
}

}  // namespace ravoline
