/*
 * Reduces full backtest and comparison results to the figures the analysis panel reads. summarize
 * copies the headline figures and thins the capital history through thin_curve, the comparison
 * summary keeps each strategy's profit and win rate, and write_json emits both.
 */
#include "summary.h"

#include <algorithm>

namespace ravoline {

std::vector<double> thin_curve(const std::vector<double>& values, std::size_t points) {
  if (values.size() <= points) return values;
  // Example: 400 points give 199 runs of at most two points each, plus the two ends, for at most
  // 400 in all.
  const std::size_t runs = (points - 2) / 2;
  const std::size_t inner = values.size() - 2;  // more than `runs`: no run is empty
  std::vector<double> curve{values.front()};
  for (std::size_t k = 0; k < runs; ++k) {
    // Run k spans the inner entries from k * inner / runs up to (k + 1) * inner / runs, counted
    // after the first value; the last run ends just before the last value, which is pushed on its
    // own.
    const auto first = values.begin() + 1 + static_cast<std::ptrdiff_t>(k * inner / runs);
    const auto last = values.begin() + 1 + static_cast<std::ptrdiff_t>((k + 1) * inner / runs);
    const auto [low, high] = std::minmax_element(first, last);
    // std::min on iterators picks the earlier position, so each run's low and high are pushed in
    // the order they occur. Only one point is pushed when the lowest and the highest are the same
    // entry, as in a run of one value.
    curve.push_back(*std::min(low, high));
    if (low != high) curve.push_back(*std::max(low, high));
  }
  curve.push_back(values.back());
  return curve;
}

BacktestSummary summarize(const BacktestResult& r) {
  // The aggregate initialisation follows BacktestSummary's field order, so the two must stay in
  // step.
  return {r.total_spins, r.win_rate,    r.profit,       r.max_drawdown,
          r.best_streak, r.worst_streak, r.roi, r.sharpe_ratio, thin_curve(r.capital_history, kCapitalCurvePoints)};
}

MultiStrategySummary summarize(const MultiStrategyResult& r) {
  MultiStrategySummary s{{}, r.best_strategy, r.best_profit};
  for (const auto& [name, result] : r.results) s.results.emplace_back(name, StrategySummary{result.profit, result.win_rate});
  return s;
}

void write_json(JsonWriter& w, const BacktestSummary& s) {
  w.begin_object();
  w.field("total_spins", s.total_spins);
  w.field("win_rate", s.win_rate);
  w.field("profit", s.profit);
  w.field("max_drawdown", s.max_drawdown);
  w.field("best_streak", s.best_streak);
  w.field("worst_streak", s.worst_streak);
  w.field("roi", s.roi);
  w.field("sharpe_ratio", s.sharpe_ratio);
  w.field("capital_curve", s.capital_curve);
  w.end_object();
}

void write_json(JsonWriter& w, const StrategySummary& s) {
  w.begin_object();
  w.field("profit", s.profit);
  w.field("win_rate", s.win_rate);
  w.end_object();
}

void write_json(JsonWriter& w, const MultiStrategySummary& s) {
  w.begin_object();
  w.field("results", s.results);  // each a pair [name, summary]
  w.field("best_strategy", s.best_strategy);
  w.field("best_profit", s.best_profit);
  w.end_object();
}

}  // namespace ravoline
