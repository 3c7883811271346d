// The bias analysis the main screen reruns after new spins, and the combined predictions.
#include <benchmark/benchmark.h>

#include <random>

#include "backtester/advanced_predictions.h"
#include "bias_detector/bias_detector.h"
#include "dispatcher.h"

namespace {

std::vector<uint8_t> random_spins(std::size_t n) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> spin(0, 36);
  std::vector<uint8_t> spins(n);
  for (auto& s : spins) s = static_cast<uint8_t>(spin(rng));
  return spins;
}

struct NoDesktop : ravoline::Pointer, ravoline::Shell {
  std::pair<int, int> position() override { return {0, 0}; }
  void move_to(int, int) override {}
  void click_at(int, int) override {}
  void set_always_on_top(bool) override {}
  void set_capture_keys(bool) override {}
};

void BM_DetectBiasFull(benchmark::State& state) {
  const auto spins = random_spins(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ravoline::detect_bias_full(spins));
}
BENCHMARK(BM_DetectBiasFull)->Arg(10000);

void BM_AdvancedPredictions(benchmark::State& state) {
  const auto spins = random_spins(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ravoline::get_advanced_predictions(spins, 12, 300, 1, 0.25));
}
BENCHMARK(BM_AdvancedPredictions)->Arg(500);

// The whole call as the page makes it: reading the JSON arguments, the analysis, the answer text.
void BM_DetectBiasFullCommand(benchmark::State& state) {
  const nlohmann::json args = {{"spins", random_spins(static_cast<std::size_t>(state.range(0)))}};
  NoDesktop desktop;
  ravoline::Platform platform{desktop, desktop};
  for (auto _ : state)
    benchmark::DoNotOptimize(ravoline::to_wire(ravoline::dispatch("detect_bias_full", args, platform).value));
}
BENCHMARK(BM_DetectBiasFullCommand)->Arg(10000);

void BM_AdvancedPredictionsCommand(benchmark::State& state) {
  const nlohmann::json args = {{"history", random_spins(static_cast<std::size_t>(state.range(0)))},
                               {"capital", 300},
                               {"chipValue", 1},
                               {"kellySafety", 0.25},
                               {"targetCount", 12}};
  NoDesktop desktop;
  ravoline::Platform platform{desktop, desktop};
  for (auto _ : state)
    benchmark::DoNotOptimize(ravoline::to_wire(ravoline::dispatch("get_advanced_predictions", args, platform).value));
}
BENCHMARK(BM_AdvancedPredictionsCommand)->Arg(500);

}  // namespace
