#pragma once
// Walk-forward validation: on overlapping windows of the history, a training window picks a
// fixed count of numbers and the test window right after it is played with one chip on each.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "backtester/cancellation.h"
#include "backtester/json_writer.h"

namespace ravoline {

struct WalkForwardConfig {
  uint64_t train_window = 200;
  uint64_t test_window = 50;
  uint64_t step_size = 25;
  std::string strategy = "hot";  // "cold", "sector", "markov", "sniper"; anything else is hot
  uint64_t numbers_to_play = 13;
  double initial_capital = 1000;
  double chip_value = 1;
};

struct WindowResult {
  uint64_t test_start = 0;
  uint64_t test_end = 0;  // exclusive
  double win_rate = 0;    // percent
  double profit = 0;
  uint64_t hits = 0;
  uint64_t total = 0;
  std::vector<uint8_t> predicted_numbers;  // in the trainer's order
};

struct AggregateMetrics {
  double avg_win_rate = 0;
  double win_rate_std = 0;
  double worst_win_rate = 0;
  double best_win_rate = 0;
  double total_profit = 0;
  double roi = 0;
  uint64_t profitable_windows = 0;
  uint64_t total_windows = 0;
  double sharpe_ratio = 0;
  double max_drawdown = 0;
  double reliability_score = 0;  // 0 to 100
};

struct WalkForwardResult {
  std::vector<WindowResult> windows;
  AggregateMetrics aggregate;
  WalkForwardConfig config;
};

// Trainers over a training window, each returning at most k numbers (values above 36 are skipped).
std::vector<uint8_t> train_hot_strategy(std::span<const uint8_t> training, uint64_t k);
std::vector<uint8_t> train_cold_strategy(std::span<const uint8_t> training, uint64_t k);
// Ranks the raw decayed weights of the row of `current`; nothing when that row holds less than 3.
std::vector<uint8_t> train_markov_strategy(std::span<const uint8_t> training, uint8_t current, uint64_t k);
// The busiest nine-pocket arc, its numbers by count: at most 9 whatever k is.
std::vector<uint8_t> train_sector_strategy(std::span<const uint8_t> training, uint64_t k);
std::vector<uint8_t> train_sniper_strategy(std::span<const uint8_t> training, uint8_t current, uint64_t k);

// The windows are laid out in the order of `spins`. train_window and step_size must be above 0.
// `cancel` is asked before each window.
WalkForwardResult run_walk_forward(std::span<const uint8_t> spins, const WalkForwardConfig& config,
                                   const Cancellation& cancel = Cancellation());

void write_json(JsonWriter& w, const WalkForwardConfig& c);
void write_json(JsonWriter& w, const WindowResult& window);
void write_json(JsonWriter& w, const AggregateMetrics& a);
void write_json(JsonWriter& w, const WalkForwardResult& r);

}  // namespace ravoline
