#pragma once
// Replays the recorded spins in many random orders through the backtester to show how much
// a result owes to the order the spins fell in.
#include <cstdint>
#include <span>
#include <vector>

#include "backtester.h"
#include "backtester/json_writer.h"

namespace ravoline {

struct MonteCarloResult {
  uint64_t simulations = 0;
  double avg_profit = 0;
  double std_dev = 0;           // population
  double win_probability = 0;   // percent of runs ending with a profit above 0
  double ruin_probability = 0;  // percent of runs ending below one chip
  double percentile_5 = 0;
  double percentile_50 = 0;
  double percentile_95 = 0;
};

// The spins of simulation `index`, permuted: depends only on the spins and the index, on any
// compiler and standard library (a fixed generator sequence, our own shuffle and bounded draw).
std::vector<uint8_t> shuffled_history(std::span<const uint8_t> history, uint64_t index);

// `cancel` is asked before each simulation and within each replay.
MonteCarloResult monte_carlo_simulation(const BacktestConfig& config, uint64_t simulations,
                                        const Cancellation& cancel = Cancellation());

void write_json(JsonWriter& w, const MonteCarloResult& r);

}  // namespace ravoline
