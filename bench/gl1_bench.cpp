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
#include <vector>

#include "app/shell.h"
#include "bench/bench_states.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "sim/state.h"
#include "tests/gl1/gl1_scene.h"

namespace {

constexpr double kMinSeconds = 2.0;  // per benchmark, so a load spike averages out

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

// The desktop window and context with the fixed GL state, then a second window with an ES 2.0
// context and the layer on it; false with SDL's error when either cannot be had.
bool openBoth(Window& fixed, Window& es, Gl1Context*& layer) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "offscreen", SDL_HINT_OVERRIDE);
  std::string failure;
  if (!initVideo(failure)) return false;
  fixed.window = createMainWindow(failure);
  if (!fixed.window) return false;
  fixed.context = createMainContext(fixed.window, failure);
  if (!fixed.context) return false;
  setFixedGlState();
  SDL_GL_SetSwapInterval(0);  // measure the drawing, not a refresh wait
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  es.window = SDL_CreateWindow("Velmora", 900, 700, SDL_WINDOW_OPENGL);
  if (!es.window) return false;
  es.context = SDL_GL_CreateContext(es.window);
  if (!es.context || !SDL_GL_MakeCurrent(es.window, es.context)) return false;
  SDL_GL_SetSwapInterval(0);
  layer = openGl1Scene();
  if (!layer) SDL_SetError("the layer's program does not build on this ES context");
  return layer != nullptr;
}

void closeBoth(Window& fixed, Window& es, Gl1Context* layer) {
  if (layer) {
    SDL_GL_MakeCurrent(es.window, es.context);
    closeGl1Scene(layer);
  }
  if (es.context) SDL_GL_DestroyContext(es.context);
  if (es.window) SDL_DestroyWindow(es.window);
  if (fixed.context) {
    shutDown(fixed.window, fixed.context);
  } else {
    SDL_Quit();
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
  Window fixed, es;
  Gl1Context* layer = nullptr;
  if (!openBoth(fixed, es, layer)) {
    bench.SkipWithError(SDL_GetError());
    closeBoth(fixed, es, layer);
    return;
  }
  const SimState state = stateWithBalls(static_cast<int32_t>(bench.range(0)), bench.range(1) != 0);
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
