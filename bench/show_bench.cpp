// A whole show through the capture host: wall time per virtual second, with and without a trace.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/program.h"
#include "hosts/capture/capture_host.h"

using namespace wxowl;

namespace {

void RunShow(benchmark::State& state, bool trace) {
  CaptureOptions options;
  options.Seed = 1;
  options.Keys = {{12000, 13, 0}};
  options.NoDriveC = true;
  const std::string path = "/tmp/wxowl-bench-trace.jsonl";
  if (trace) options.TracePath = path;
  double virtualMs = 0;
  for (auto _ : state) {
    const CaptureResult result = RunCapture(options, RunProgram);
    if (result.Status != 0) state.SkipWithError(result.Error.c_str());
    virtualMs = result.VirtualMs;
  }
  if (trace) std::remove(path.c_str());
  state.counters["virtual_s"] = virtualMs / 1000;
  // Wall seconds per virtual second of show.
  state.counters["wall_per_virtual_s"] =
      benchmark::Counter(double(state.iterations()) * virtualMs / 1000, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}

void BM_ShowWithoutTrace(benchmark::State& state) { RunShow(state, false); }
void BM_ShowWithTrace(benchmark::State& state) { RunShow(state, true); }

BENCHMARK(BM_ShowWithoutTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowWithTrace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
