#include "monte_carlo.h"

#include <algorithm>
#include <random>

#include "backtester/basics.h"

namespace ravoline {
namespace {

// A uniform draw from 0 .. bound - 1 (bound > 0) by rejection: the draws below 2^64 mod bound are
// refused, so every remainder stands for the same number of accepted draws.
uint64_t bounded_draw(std::mt19937_64& generator, uint64_t bound) {
  const uint64_t refused_below = (0 - bound) % bound;
  for (;;) {
    const uint64_t draw = generator();
    if (draw >= refused_below) return draw % bound;
  }
}

double profit_at(const std::vector<double>& sorted, double index) {
  const auto i = static_cast<size_t>(index);
  return i < sorted.size() ? sorted[i] : 0.0;
}

}  // namespace

std::vector<uint8_t> shuffled_history(std::span<const uint8_t> history, uint64_t index) {
  std::vector<uint8_t> spins(history.begin(), history.end());
  std::mt19937_64 generator(index);
  // Fisher-Yates: each place from the end takes a uniformly chosen spin among those left.
  for (size_t i = spins.size(); i > 1; --i) std::swap(spins[i - 1], spins[bounded_draw(generator, i)]);
  return spins;
}

MonteCarloResult monte_carlo_simulation(const BacktestConfig& config, uint64_t simulations, const Cancellation& cancel) {
  std::vector<double> profits;
  profits.reserve(simulations);
  uint64_t wins = 0, ruins = 0;
  BacktestConfig run = config;
  for (uint64_t i = 0; i < simulations; ++i) {
    cancel.check();
    run.history = shuffled_history(config.history, i);
    const BacktestResult result = run_backtest(run, cancel, BetRecords::CapitalOnly);
    profits.push_back(result.profit);
    if (result.profit > 0) ++wins;
    if (result.final_capital < config.chip_value) ++ruins;
  }
  std::sort(profits.begin(), profits.end());

  MonteCarloResult r;
  r.simulations = simulations;
  // With no simulation these are 0 / 0: not numbers, sent as null.
  const auto n = static_cast<double>(simulations);
  const Spread spread = population_spread(profits);
  r.avg_profit = spread.mean;
  r.std_dev = spread.std_dev;
  r.win_probability = static_cast<double>(wins) / n * 100.0;
  r.ruin_probability = static_cast<double>(ruins) / n * 100.0;
  r.percentile_5 = profit_at(profits, n * 0.05);
  r.percentile_50 = profit_at(profits, static_cast<double>(simulations / 2));
  r.percentile_95 = profit_at(profits, n * 0.95);
  return r;
}

void write_json(JsonWriter& w, const MonteCarloResult& r) {
  w.begin_object();
  w.field("simulations", r.simulations);
  w.field("avg_profit", r.avg_profit);
  w.field("std_dev", r.std_dev);
  w.field("win_probability", r.win_probability);
  w.field("ruin_probability", r.ruin_probability);
  w.field("percentile_5", r.percentile_5);
  w.field("percentile_50", r.percentile_50);
  w.field("percentile_95", r.percentile_95);
  w.end_object();
}

}  // namespace ravoline
