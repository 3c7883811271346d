// Strategy evaluation on histories of the sizes the page sends: the replay must stay linear in
// the history and far cheaper than rebuilding the predictors before every bet.
#include <benchmark/benchmark.h>

#include <random>

#include "backtester/backtester.h"
#include "backtester/comparison.h"
#include "backtester/monte_carlo.h"
#include "backtester/wheel.h"
#include "literal_backtest.h"

namespace {

using namespace ravoline;

// Uniform spins mixed with a dealer throwing at a steady distance one spin in two, so that
// the signature plays throughout and the Markov rows fill. The capital is large enough that the
// sniper bets on every spin to the end: the figures measure a whole replay.
BacktestConfig replay_config(size_t spins) {
  std::mt19937_64 g(7);
  BacktestConfig c;
  int position = 0;
  for (size_t i = 0; i < spins; ++i) {
    position = g() % 2 != 0 ? static_cast<int>(g() % 37) : wrap_position(position + 11 + static_cast<int>(g() % 5) - 2);
    c.history.push_back(WHEEL_ORDER[position]);
  }
  c.initial_capital = 1e6;
  c.chip_value = 1;
  c.strategy = "sniper";
  c.martingale_type = "classic";
  c.max_martingale = 10;
  c.use_kelly = false;
  c.kelly_safety = 0.2;
  c.min_history_for_prediction = 20;
  return c;
}

void BM_RunBacktest(benchmark::State& state) {
  const BacktestConfig c = replay_config(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(run_backtest(c));
}
BENCHMARK(BM_RunBacktest)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_LiteralBacktest(benchmark::State& state) {
  const BacktestConfig c = replay_config(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(testing::literal_backtest(c));
}
BENCHMARK(BM_LiteralBacktest)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_CompareStrategies(benchmark::State& state) {
  const BacktestConfig c = replay_config(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(compare_strategies(c));
}
BENCHMARK(BM_CompareStrategies)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_MonteCarlo100(benchmark::State& state) {
  const BacktestConfig c = replay_config(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(monte_carlo_simulation(c, 100));
}
BENCHMARK(BM_MonteCarlo100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
