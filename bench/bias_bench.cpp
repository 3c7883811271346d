// The bias analysis the main screen reruns after new spins, the evidence behind it, and the combined
// predictions.
#include <benchmark/benchmark.h>

#include <random>

#include "backtester/advanced_predictions.h"
#include "bias_detector/bias_detector.h"
#include "bias_detector/bias_evidence.h"
#include "args.h"
#include "call_text.h"
#include "headless_desktop.h"
#include "thread_seconds.h"

namespace {

std::vector<uint8_t> random_spins(std::size_t n) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> spin(0, 36);
  std::vector<uint8_t> spins(n);
  for (auto& s : spins) s = static_cast<uint8_t>(spin(rng));
  return spins;
}

void BM_DetectBiasFull(benchmark::State& state) {
  const auto spins = random_spins(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ravoline::detect_bias_full(spins));
}
BENCHMARK(BM_DetectBiasFull)->Arg(10000);

// Spins, then fair-wheel draws: the Monte Carlo's cost follows the draws, not the list's length.
void BM_BiasEvidence(benchmark::State& state) {
  const auto spins = random_spins(static_cast<std::size_t>(state.range(0)));
  const auto draws = static_cast<uint32_t>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(ravoline::bias_evidence(spins, draws, 1));
}
BENCHMARK(BM_BiasEvidence)->Args({200, 10000})->Args({10000, 10000})->Args({100000, 100000})->Unit(benchmark::kMillisecond);

void BM_AdvancedPredictions(benchmark::State& state) {
  const auto spins = random_spins(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ravoline::get_advanced_predictions(spins, 12, 300, 1, 0.25));
}
BENCHMARK(BM_AdvancedPredictions)->Arg(500);

// The whole call as the page makes it, from its text (the spin list read, the analysis, the answer
// text) against the analysis alone, in turn: `call_per_analysis` is what the bridge adds.
void BM_DetectBiasFullCall(benchmark::State& state) {
  const auto spins = random_spins(static_cast<std::size_t>(state.range(0)));
  const std::string call = nlohmann::json{{"command", "detect_bias_full"}, {"args", {{"spins", spins}}}}.dump();
  ravoline::HeadlessDesktop desktop;
  ravoline::Platform platform = desktop.platform();
  double analysis = 0, calls = 0;
  for (auto _ : state) {
    analysis += ravoline::bench::seconds_of([&] { benchmark::DoNotOptimize(ravoline::detect_bias_full(spins)); });
    const double this_call =
        ravoline::bench::seconds_of([&] { benchmark::DoNotOptimize(ravoline::dispatch_call_text(call, platform)); });
    calls += this_call;
    state.SetIterationTime(this_call);
  }
  state.counters["call_per_analysis"] = calls / analysis;
}
BENCHMARK(BM_DetectBiasFullCall)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AdvancedPredictionsCall(benchmark::State& state) {
  const nlohmann::json args = {{"history", random_spins(static_cast<std::size_t>(state.range(0)))}};
  for (auto _ : state) {
    ravoline::ArgReader reader("get_advanced_predictions", args);
    ravoline::JsonWriter answer;
    write_json(answer, ravoline::get_advanced_predictions(reader.spins("history"), 12, 300, 1, 0.25));
    benchmark::DoNotOptimize(std::move(answer).take());
  }
}
BENCHMARK(BM_AdvancedPredictionsCall)->Arg(500);

}  // namespace
