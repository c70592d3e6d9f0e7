// A whole show through the capture host: wall time per virtual second, with and without a
// trace; and the glow with a PNG at every VGA frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/program.h"
#include "display/vga_timing.h"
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
    // Every run writes a new file.
    state.PauseTiming();
    if (trace) std::remove(path.c_str());
    state.ResumeTiming();
  }
  state.counters["virtual_s"] = virtualMs / 1000;
  // Wall seconds per virtual second of show.
  state.counters["wall_per_virtual_s"] =
      benchmark::Counter(double(state.iterations()) * virtualMs / 1000, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}

void BM_ShowWithoutTrace(benchmark::State& state) { RunShow(state, false); }
void BM_ShowWithTrace(benchmark::State& state) { RunShow(state, true); }

// The show up to 12 s with `--png` at every VGA frame from 9 s to 12 s of the glow (210
// pictures, all of the same pixels in new colours), or with none (argument 0): the
// difference over 210 is the cost of a picture.
void BM_GlowWithPngsAt70Hz(benchmark::State& state) {
  CaptureOptions options;
  options.Seed = 1;
  options.NoDriveC = true;
  options.MaxMs = 12000;
  if (state.range(0)) {
    for (int frame = int(9 * kVgaFrameHz); frame < int(12 * kVgaFrameHz); ++frame)
      options.Pngs.push_back({int64_t(std::lround(frame * 1000 / kVgaFrameHz)),
                              "/tmp/wxowl-bench-frame-" + std::to_string(frame) + ".png"});
  }
  for (auto _ : state) {
    const CaptureResult result = RunCapture(options, RunProgram);
    if (result.Status != 124) state.SkipWithError(result.Error.c_str());  // given up at 12 s, as asked
    // Every run writes new files, as into a fresh folder.
    state.PauseTiming();
    for (const CapturePng& png : options.Pngs) std::remove(png.Path.c_str());
    state.ResumeTiming();
  }
  state.counters["pngs"] = double(options.Pngs.size());
}

BENCHMARK(BM_ShowWithoutTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowWithTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlowWithPngsAt70Hz)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
