// SKEW's whole /? run on a real folder: 575 passes of create, write and close on drive C.
// The folder is made inside $WXOWL_BENCH_PARENT (default /tmp), so the disk under test can
// be chosen; time is wall time, since the run has no delays and waits only for the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/program.h"
#include "hosts/capture/capture_host.h"

using namespace wxowl;

namespace {

constexpr int kPasses = 575;

void BM_DefragmenterRun(benchmark::State& state) {
  const char* parent = std::getenv("WXOWL_BENCH_PARENT");
  std::string folder = std::string(parent ? parent : "/tmp") + "/wxowl-bench-XXXXXX";
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("cannot make a folder for drive C");
    return;
  }
  CaptureOptions options;
  options.DriveC = folder;
  options.ProgramArgs = {"/?"};
  for (auto _ : state) {
    const CaptureResult result = RunCapture(options, RunProgram);
    if (result.Status != 0) state.SkipWithError(("exit status " + std::to_string(result.Status)).c_str());
  }
  std::filesystem::remove_all(folder);
  state.counters["per_pass"] =
      benchmark::Counter(double(kPasses), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DefragmenterRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
