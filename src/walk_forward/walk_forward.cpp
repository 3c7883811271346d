#include "walk_forward.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>
#include <set>

#include "backtester/basics.h"
#include "backtester/markov.h"
#include "backtester/wheel.h"

namespace ravoline {
namespace {

constexpr double kMarkovMinimumRow = 3;
constexpr uint64_t kArcPockets = 9;

// All 37 numbers by count, `first` deciding the direction; equal counts stay in ascending order.
template <class Before>
std::vector<uint8_t> by_count(std::span<const uint8_t> training, uint64_t k, Before first) {
  const auto counts = count_numbers(training);
  std::vector<uint8_t> numbers(kPockets);
  std::iota(numbers.begin(), numbers.end(), uint8_t{0});
  std::stable_sort(numbers.begin(), numbers.end(), [&](uint8_t a, uint8_t b) { return first(counts[a], counts[b]); });
  numbers.resize(std::min<uint64_t>(k, numbers.size()));
  return numbers;
}

std::vector<uint8_t> train(std::span<const uint8_t> training, const WalkForwardConfig& config) {
  const uint64_t k = config.numbers_to_play;
  const uint8_t current = training.back();
  if (config.strategy == "cold") return train_cold_strategy(training, k);
  if (config.strategy == "sector") return train_sector_strategy(training, k);
  if (config.strategy == "markov") return train_markov_strategy(training, current, k);
  if (config.strategy == "sniper") return train_sniper_strategy(training, current, k);
  return train_hot_strategy(training, k);
}

WindowResult play_test_window(std::span<const uint8_t> test, std::vector<uint8_t> predicted,
                              const WalkForwardConfig& config) {
  WindowResult w;
  // The stake is one chip per number asked for, however many the trainer found.
  const double stake = config.chip_value * static_cast<double>(config.numbers_to_play);
  for (uint8_t n : test) {
    if (std::find(predicted.begin(), predicted.end(), n) != predicted.end()) {
      ++w.hits;
      w.profit += config.chip_value * kPayout - stake;
    } else {
      w.profit -= stake;
    }
  }
  w.total = test.size();
  w.win_rate = test.empty() ? 0.0 : static_cast<double>(w.hits) / static_cast<double>(test.size()) * 100.0;
  w.predicted_numbers = std::move(predicted);
  return w;
}

AggregateMetrics aggregate(const std::vector<WindowResult>& windows, const WalkForwardConfig& config) {
  AggregateMetrics a;
  if (windows.empty()) return a;
  std::vector<double> rates, profits, running_profit;
  for (const auto& w : windows) {
    rates.push_back(w.win_rate);
    profits.push_back(w.profit);
    if (w.profit > 0) ++a.profitable_windows;
    running_profit.push_back((running_profit.empty() ? 0.0 : running_profit.back()) + w.profit);
  }
  a.max_drawdown = max_drawdown(running_profit, 0).fall;
  const auto n = static_cast<double>(windows.size());
  const Spread rate = population_spread(rates);
  const Spread profit = population_spread(profits);
  a.total_windows = windows.size();
  a.avg_win_rate = rate.mean;
  a.win_rate_std = rate.std_dev;
  a.worst_win_rate = *std::min_element(rates.begin(), rates.end());
  a.best_win_rate = *std::max_element(rates.begin(), rates.end());
  a.total_profit = std::accumulate(profits.begin(), profits.end(), 0.0);
  a.roi = a.total_profit / config.initial_capital * 100.0;
  a.sharpe_ratio = profit.std_dev == 0 ? 0.0 : profit.mean / profit.std_dev;

  // Reliability: 30 for the share of profitable windows, 50 for a steady win rate, 20 for beating
  // the win rate of a random pick of as many numbers.
  const double stability = rate.mean > 0 ? (1.0 - std::min(rate.std_dev / rate.mean, 1.0)) * 50.0 : 0.0;
  const double base = static_cast<double>(config.numbers_to_play) / kPockets * 100.0;
  const double edge = base == 0 ? 0.0 : std::min(std::max((rate.mean - base) / base, 0.0), 1.0) * 20.0;
  a.reliability_score = static_cast<double>(a.profitable_windows) / n * 30.0 + stability + edge;

  for (double* field : {&a.avg_win_rate, &a.win_rate_std, &a.worst_win_rate, &a.best_win_rate, &a.total_profit,
                        &a.roi, &a.max_drawdown, &a.reliability_score})
    *field = round_half_away(*field, 2);
  a.sharpe_ratio = round_half_away(a.sharpe_ratio, 3);
  return a;
}

}  // namespace

std::vector<uint8_t> train_hot_strategy(std::span<const uint8_t> training, uint64_t k) {
  return by_count(training, k, [](uint32_t a, uint32_t b) { return a > b; });
}

std::vector<uint8_t> train_cold_strategy(std::span<const uint8_t> training, uint64_t k) {
  return by_count(training, k, [](uint32_t a, uint32_t b) { return a < b; });
}

std::vector<uint8_t> train_markov_strategy(std::span<const uint8_t> training, uint8_t current, uint64_t k) {
  if (!is_wheel_number(current)) return {};
  const auto matrix = MarkovMatrix::from_history(training, kMarkovDecay);
  if (matrix.row_total(current) < kMarkovMinimumRow) return {};
  std::array<double, kPockets> row{};
  for (int b = 0; b < kPockets; ++b) row[b] = matrix.weight(current, b);
  std::vector<uint8_t> numbers;
  for (int b = 0; b < kPockets; ++b)
    if (row[b] > 0) numbers.push_back(static_cast<uint8_t>(b));
  std::stable_sort(numbers.begin(), numbers.end(), [&](uint8_t a, uint8_t b) { return row[a] > row[b]; });
  numbers.resize(std::min<uint64_t>(k, numbers.size()));
  return numbers;
}

std::vector<uint8_t> train_sector_strategy(std::span<const uint8_t> training, uint64_t k) {
  std::array<uint32_t, kPockets> at_position{};
  for (uint8_t n : training)
    if (is_wheel_number(n)) ++at_position[wheel_position(n)];
  int best_start = 0;
  uint32_t best_sum = 0;
  for (int start = 0; start < kPockets; ++start) {
    uint32_t sum = 0;
    for (uint64_t i = 0; i < kArcPockets; ++i) sum += at_position[wrap_position(start + static_cast<int>(i))];
    if (sum > best_sum) {  // the lowest start keeps ties
      best_sum = sum;
      best_start = start;
    }
  }
  std::vector<uint8_t> numbers;
  for (uint64_t i = 0; i < kArcPockets; ++i) numbers.push_back(WHEEL_ORDER[wrap_position(best_start + static_cast<int>(i))]);
  std::stable_sort(numbers.begin(), numbers.end(), [&](uint8_t a, uint8_t b) {
    return at_position[wheel_position(a)] > at_position[wheel_position(b)];
  });
  numbers.resize(std::min(k, kArcPockets));
  return numbers;
}

std::vector<uint8_t> train_sniper_strategy(std::span<const uint8_t> training, uint8_t current, uint64_t k) {
  const auto part = [k](double share) { return static_cast<uint64_t>(std::ceil(static_cast<double>(k) * share)); };
  std::set<uint8_t> numbers;  // ascending
  for (uint8_t n : train_markov_strategy(training, current, part(0.4))) numbers.insert(n);
  for (uint8_t n : train_sector_strategy(training, part(0.35))) numbers.insert(n);
  for (uint8_t n : train_hot_strategy(training, (k + 3) / 4)) numbers.insert(n);
  std::vector<uint8_t> picked(numbers.begin(), numbers.end());
  picked.resize(std::min<uint64_t>(k, picked.size()));
  return picked;
}

WalkForwardResult run_walk_forward(std::span<const uint8_t> spins, const WalkForwardConfig& config,
                                   const Cancellation& cancel) {
  assert(config.train_window > 0 && config.step_size > 0);
  WalkForwardResult r;
  r.config = config;
  const uint64_t length = spins.size();
  const uint64_t span = config.train_window + config.test_window;
  for (uint64_t start = 0; start + span <= length; start += config.step_size) {
    cancel.check();
    const auto training = spins.subspan(start, config.train_window);
    const auto test = spins.subspan(start + config.train_window, config.test_window);
    auto predicted = train(training, config);
    if (predicted.empty()) continue;
    WindowResult w = play_test_window(test, std::move(predicted), config);
    w.test_start = start + config.train_window;
    w.test_end = w.test_start + config.test_window;
    r.windows.push_back(std::move(w));
  }
  r.aggregate = aggregate(r.windows, config);
  return r;
}

void write_json(JsonWriter& w, const WalkForwardConfig& c) {
  w.begin_object();
  w.field("train_window", c.train_window);
  w.field("test_window", c.test_window);
  w.field("step_size", c.step_size);
  w.field("strategy", c.strategy);
  w.field("numbers_to_play", c.numbers_to_play);
  w.field("initial_capital", c.initial_capital);
  w.field("chip_value", c.chip_value);
  w.end_object();
}

void write_json(JsonWriter& w, const WindowResult& window) {
  w.begin_object();
  w.field("test_start", window.test_start);
  w.field("test_end", window.test_end);
  w.field("win_rate", window.win_rate);
  w.field("profit", window.profit);
  w.field("hits", window.hits);
  w.field("total", window.total);
  w.field("predicted_numbers", window.predicted_numbers);
  w.end_object();
}

void write_json(JsonWriter& w, const AggregateMetrics& a) {
  w.begin_object();
  w.field("avg_win_rate", a.avg_win_rate);
  w.field("win_rate_std", a.win_rate_std);
  w.field("worst_win_rate", a.worst_win_rate);
  w.field("best_win_rate", a.best_win_rate);
  w.field("total_profit", a.total_profit);
  w.field("roi", a.roi);
  w.field("profitable_windows", a.profitable_windows);
  w.field("total_windows", a.total_windows);
  w.field("sharpe_ratio", a.sharpe_ratio);
  w.field("max_drawdown", a.max_drawdown);
  w.field("reliability_score", a.reliability_score);
  w.end_object();
}

void write_json(JsonWriter& w, const WalkForwardResult& r) {
  w.begin_object();
  w.field("windows", r.windows);
  w.field("aggregate", r.aggregate);
  w.field("config", r.config);
  w.end_object();
}

}  // namespace ravoline
