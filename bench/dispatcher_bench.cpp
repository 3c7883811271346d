// Reading a long spin list is the bridge's own share of every analytics call.
#include <benchmark/benchmark.h>

#include "args.h"

namespace {

void BM_ReadSpinList(benchmark::State& state) {
  nlohmann::json spins = nlohmann::json::array();
  for (int i = 0; i < state.range(0); ++i) spins.push_back(i % 37);
  const nlohmann::json args = {{"spins", spins}};
  for (auto _ : state) {
    ravoline::ArgReader reader("detect_bias_full", args);
    benchmark::DoNotOptimize(reader.spins("spins"));
  }
}
BENCHMARK(BM_ReadSpinList)->Arg(10000);

}  // namespace
