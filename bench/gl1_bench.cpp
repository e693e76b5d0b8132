// The GL 1.x layer's cost against the fixed-function pipeline on the same Mesa: the frame
// benchmark's states drawn by the desktop drawers on a desktop GL context and by the
// layer-built drawers on an OpenGL ES 2.0 context, both open in one process on the offscreen
// driver, one frame of each in turn so both see the same machine. Each frame is renderFrame
// (size query, picture, swap) waited for with glFinish; medians of each, and their ratio.
#include <benchmark/benchmark.h>

#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "render/frame.h"
#include "sim/state.h"
#include "testbed/gl1_scene.h"
#include "testbed/gl_context.h"
#include "testbed/states.h"

namespace {

constexpr double kMinSeconds = 2.0;  // per benchmark, so a load spike averages out

// The game's window with the fixed GL state, then a second window with an ES 2.0 context and
// the layer on it; false with the reason when either cannot be had.
bool openBoth(BedWindow& fixed, BedWindow& es, Gl1Context*& layer, std::string& failure) {
  if (!openGameGl(fixed, failure)) return false;
  if (!openBedWindow(es, BedCanvas{BedGl::kEs2}, failure)) {
    fixed = BedWindow{};  // the failed step's SDL_Quit released it
    return false;
  }
  layer = openGl1Scene();
  if (!layer) failure = "the layer's program does not build on this ES context";
  return layer != nullptr;
}

void closeBoth(BedWindow& fixed, BedWindow& es, Gl1Context* layer) {
  if (layer) {
    SDL_GL_MakeCurrent(es.window, es.context);
    closeGl1Scene(layer);
  }
  closeBedWindow(es);
  if (fixed.context) {
    closeGameGl(fixed);
  } else {
    stopBedVideo();
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double medianMs(std::vector<double> seconds) {
  if (seconds.empty()) return 0.0;
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2] * 1000.0;
}

// One fixed-function frame and one layer frame in turn, for the state of the arguments (the
// number of balls and whether they all glow); the benchmark's own time is the pair's.
void BM_FixedThenLayer(benchmark::State& bench) {
  BedWindow fixed, es;
  Gl1Context* layer = nullptr;
  std::string failure;
  if (!openBoth(fixed, es, layer, failure)) {
    bench.SkipWithError(failure.c_str());
    closeBoth(fixed, es, layer);
    return;
  }
  const SimState state = filledRoom(static_cast<int32_t>(bench.range(0)), bench.range(1) != 0);
  std::vector<double> fixedTimes, layerTimes;
  for (auto _ : bench) {
    SDL_GL_MakeCurrent(fixed.window, fixed.context);
    auto start = std::chrono::steady_clock::now();
    renderFrame(fixed.window, state);
    glFinish();
    fixedTimes.push_back(secondsSince(start));
    SDL_GL_MakeCurrent(es.window, es.context);
    start = std::chrono::steady_clock::now();
    renderGl1Frame(es.window, state);
    glFinish();
    layerTimes.push_back(secondsSince(start));
  }
  const double fixedMs = medianMs(fixedTimes), layerMs = medianMs(layerTimes);
  bench.counters["fixed_ms"] = fixedMs;
  bench.counters["layer_ms"] = layerMs;
  bench.counters["ratio"] = fixedMs > 0.0 ? layerMs / fixedMs : 0.0;
  closeBoth(fixed, es, layer);
}
BENCHMARK(BM_FixedThenLayer)
    ->Args({4, 0})
    ->Args({kMaxBalls, 0})
    ->Args({kMaxBalls, 1})
    ->ArgNames({"balls", "glowing"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinSeconds)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
