// Strategy evaluation on histories of the sizes the page sends: the replay must stay linear in
// the history and far cheaper than rebuilding the predictors before every bet.
#include <benchmark/benchmark.h>

#include <random>

#include "backtester/backtester.h"
#include "backtester/comparison.h"
#include "backtester/monte_carlo.h"
#include "backtester/wheel.h"
#include "call_text.h"
#include "dispatcher.h"
#include "headless_desktop.h"
#include "literal_backtest.h"
#include "thread_seconds.h"

namespace {

using namespace ravoline;
using bench::seconds_of;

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
BENCHMARK(BM_RunBacktest)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// The page's `run_backtest` call: the configuration as the page sends it.
nlohmann::json backtest_args(const BacktestConfig& c) {
  return {{"config",
           {{"history", c.history},
            {"initial_capital", c.initial_capital},
            {"chip_value", c.chip_value},
            {"strategy", c.strategy},
            {"martingale_type", c.martingale_type},
            {"max_martingale", c.max_martingale},
            {"use_kelly", c.use_kelly},
            {"kelly_safety", c.kelly_safety},
            {"min_history_for_prediction", c.min_history_for_prediction}}}};
}

// The whole call through the dispatcher (arguments read, replay, answer written as text) against
// the replay alone, timed in turn in every iteration: `call_per_replay` is what the answer adds.
void BM_BacktestCallPerReplay(benchmark::State& state) {
  const BacktestConfig c = replay_config(state.range(0));
  const nlohmann::json args = backtest_args(c);
  HeadlessDesktop desktop;
  Platform platform = desktop.platform();
  double replay = 0, call = 0;
  size_t answer_bytes = 0;
  for (auto _ : state) {
    replay += seconds_of([&] { benchmark::DoNotOptimize(run_backtest(c)); });
    const double this_call = seconds_of([&] {
      const CommandOutcome outcome = dispatch("run_backtest", args, platform);
      answer_bytes = outcome.wire.size();
      benchmark::DoNotOptimize(outcome);
    });
    call += this_call;
    state.SetIterationTime(this_call);
  }
  state.counters["call_per_replay"] = call / replay;
  state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
}
BENCHMARK(BM_BacktestCallPerReplay)->Arg(2000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same call at 2,000 and at 8,000 spins in turn: four times the spins, `growth` times the cost.
void BM_BacktestCallGrowth(benchmark::State& state) {
  const nlohmann::json small = backtest_args(replay_config(2000));
  const nlohmann::json large = backtest_args(replay_config(8000));
  HeadlessDesktop desktop;
  Platform platform = desktop.platform();
  double small_calls = 0, large_calls = 0;
  for (auto _ : state) {
    small_calls += seconds_of([&] { benchmark::DoNotOptimize(dispatch("run_backtest", small, platform)); });
    const double this_call = seconds_of([&] { benchmark::DoNotOptimize(dispatch("run_backtest", large, platform)); });
    large_calls += this_call;
    state.SetIterationTime(this_call);
  }
  state.counters["growth_2000_to_8000"] = large_calls / small_calls;
}
BENCHMARK(BM_BacktestCallGrowth)->UseManualTime()->Unit(benchmark::kMillisecond);

// A call as the bridge hands it over: its text.
std::string call_text(const char* command, const BacktestConfig& c) {
  return nlohmann::json{{"command", command}, {"args", backtest_args(c)}}.dump();
}

// A whole call from its text at 8,000 and at 100,000 spins in turn: 12.5 times the spins, `growth`
// times the cost (linear: about 12.5).
void call_growth(benchmark::State& state, const char* command) {
  const std::string small = call_text(command, replay_config(8000));
  const std::string large = call_text(command, replay_config(100000));
  HeadlessDesktop desktop;
  Platform platform = desktop.platform();
  double small_calls = 0, large_calls = 0;
  size_t answer_bytes = 0;
  for (auto _ : state) {
    small_calls += seconds_of([&] { benchmark::DoNotOptimize(dispatch_call_text(small, platform)); });
    const double this_call = seconds_of([&] {
      const CommandOutcome outcome = dispatch_call_text(large, platform);
      answer_bytes = outcome.wire.size();
      benchmark::DoNotOptimize(outcome);
    });
    large_calls += this_call;
    state.SetIterationTime(this_call);
  }
  state.counters["growth_8000_to_100000"] = large_calls / small_calls;
  state.counters["answer_bytes_100000"] = static_cast<double>(answer_bytes);
}
BENCHMARK_CAPTURE(call_growth, compare_strategies, "compare_strategies")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The page's calls: their answers stay a few kilobytes.
BENCHMARK_CAPTURE(call_growth, compare_strategies_summary, "compare_strategies_summary")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(call_growth, run_backtest_summary, "run_backtest_summary")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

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
