// A whole frame's drawing at 64 glowing balls on the offscreen driver, sent in immediate
// mode as the game does and replayed from a display list compiled once from the same frame
// (the cost the driver cannot go below with this geometry); and start-up to the first frame.
#include <benchmark/benchmark.h>

#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell.h"
#include "bench/bench_states.h"
#include "render/frame.h"
#include "sim/state.h"

namespace {

struct Context {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

bool openContext(Context& gl) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "offscreen", SDL_HINT_OVERRIDE);
  if (!initVideo()) return false;
  gl.window = createMainWindow();
  if (!gl.window) return false;
  gl.context = createMainContext(gl.window);
  if (!gl.context) return false;
  setFixedGlState();
  SDL_GL_SetSwapInterval(0);  // measure the drawing, not a refresh wait
  return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arguments: the number of balls and whether they glow.
void BM_FrameImmediate(benchmark::State& bench) {
  Context gl;
  if (!openContext(gl)) return bench.SkipWithError(SDL_GetError());
  const SimState state = stateWithBalls(static_cast<int32_t>(bench.range(0)), bench.range(1) != 0);
  for (auto _ : bench) {
    renderFrame(gl.window, state);
    glFinish();
  }
  shutDown(gl.window, gl.context);
}
BENCHMARK(BM_FrameImmediate)
    ->Args({4, 0})
    ->Args({64, 0})
    ->Args({64, 1})
    ->ArgNames({"balls", "glowing"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_FrameReplay(benchmark::State& bench) {
  Context gl;
  if (!openContext(gl)) return bench.SkipWithError(SDL_GetError());
  const SimState state = stateWithBalls(kMaxBalls, true);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  renderFrame(gl.window, state);
  glEndList();
  for (auto _ : bench) {
    glCallList(list);
    glFinish();
  }
  glDeleteLists(list, 1);
  shutDown(gl.window, gl.context);
}
BENCHMARK(BM_FrameReplay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Start-up to the first presented frame, then shutdown outside the timing.
void BM_StartUpToFirstFrame(benchmark::State& bench) {
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    Context gl;
    if (!openContext(gl)) return bench.SkipWithError(SDL_GetError());
    SimState state;
    FrameClock clock = startFrameClock();
    runPass(gl.window, state, frameTime(clock, SDL_GetPerformanceCounter()));
    glFinish();
    bench.SetIterationTime(secondsSince(start));
    shutDown(gl.window, gl.context);
  }
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Immediate and replay in alternating blocks on one context, so both see the same machine
// state; prints the medians and their ratio.
void compareImmediateWithReplay() {
  Context gl;
  if (!openContext(gl)) return;
  const SimState state = stateWithBalls(kMaxBalls, true);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  renderFrame(gl.window, state);
  glEndList();
  std::vector<double> immediate, replay;
  for (int block = 0; block < 20; ++block) {
    for (int i = 0; i < 10; ++i) {
      auto start = std::chrono::steady_clock::now();
      renderFrame(gl.window, state);
      glFinish();
      immediate.push_back(secondsSince(start));
      start = std::chrono::steady_clock::now();
      glCallList(list);
      glFinish();
      replay.push_back(secondsSince(start));
    }
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double immediateMs = median(immediate) * 1000.0, replayMs = median(replay) * 1000.0;
  std::printf(
      "64 glowing balls, 900x700: immediate %.3f ms, display-list replay %.3f ms, "
      "ratio %.3f (median of %zu frames each, interleaved)\n",
      immediateMs, replayMs, immediateMs / replayMs, immediate.size());
  glDeleteLists(list, 1);
  shutDown(gl.window, gl.context);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  compareImmediateWithReplay();
  return 0;
}
