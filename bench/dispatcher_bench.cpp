// Reading a long spin list from the call's text is the bridge's own share of every analytics call.
#include <benchmark/benchmark.h>

#include "args.h"
#include "call_text.h"

namespace {

void BM_ReadSpinList(benchmark::State& state) {
  nlohmann::json spins = nlohmann::json::array();
  for (int i = 0; i < state.range(0); ++i) spins.push_back(i % 37);
  const std::string text = nlohmann::json{{"spins", spins}}.dump();
  for (auto _ : state) {
    const ravoline::ReadCall call = ravoline::read_arguments_text("detect_bias_full", text);
    ravoline::ArgReader reader(call.command, call.args);
    benchmark::DoNotOptimize(reader.spins("spins"));
  }
}
BENCHMARK(BM_ReadSpinList)->Arg(10000);

}  // namespace
