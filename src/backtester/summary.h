#pragma once
// What the analysis panel shows of a backtest and of a comparison: the figures it reads, and the
// capital curve thinned to what its chart can draw. A few kilobytes at any history length, where
// the whole answers carry every bet.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "backtester.h"
#include "backtester/json_writer.h"
#include "comparison.h"

namespace ravoline {

// The most points of a summary's capital curve: about two per point of width of the panel's chart.
inline constexpr std::size_t kCapitalCurvePoints = 400;

struct BacktestSummary {
  uint64_t total_spins = 0;
  double win_rate = 0;
  double profit = 0;
  double max_drawdown = 0;
  uint64_t best_streak = 0;
  uint64_t worst_streak = 0;
  double roi = 0;
  double sharpe_ratio = 0;
  std::vector<double> capital_curve;  // capital_history, thinned to kCapitalCurvePoints (thin_curve)
};

struct StrategySummary {
  double profit = 0;
  double win_rate = 0;
};

struct MultiStrategySummary {
  std::vector<std::pair<std::string, StrategySummary>> results;  // in BACKTEST_STRATEGIES order
  std::string best_strategy;
  double best_profit = 0;
};

// The values themselves when there are at most `points` of them. Otherwise the first and the last,
// and between them the lowest and the highest of each of (points - 2) / 2 runs of equal length, in
// their order: the line drawn through them reaches every low and every high that a chart of that
// width could show.
std::vector<double> thin_curve(const std::vector<double>& values, std::size_t points);

BacktestSummary summarize(const BacktestResult& r);
MultiStrategySummary summarize(const MultiStrategyResult& r);

void write_json(JsonWriter& w, const BacktestSummary& s);
void write_json(JsonWriter& w, const StrategySummary& s);
void write_json(JsonWriter& w, const MultiStrategySummary& s);

}  // namespace ravoline
