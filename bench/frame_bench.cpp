// A whole frame's drawing on the offscreen driver, timed two ways: each frame waited for
// with glFinish (what one frame costs), and frames drawn back to back (the rate the loop
// can reach, since llvmpipe rasterises one frame while the next one's vertices are sent).
// Also the same frame replayed from a display list, measured alternately with immediate
// mode in one run, and start-up to the first frame inside a running process. CPU time is
// the whole process's (llvmpipe's threads included), beside wall time.
#include <benchmark/benchmark.h>

#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/frame_clock.h"
#include "app/shell.h"
#include "render/frame.h"
#include "sim/state.h"
#include "testbed/gl_context.h"
#include "testbed/states.h"

namespace {

constexpr double kMinSeconds = 2.0;  // per benchmark, so a load spike averages out

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames per second from the iteration count, shown beside the time per frame.
void addFrameRate(benchmark::State& bench) {
  bench.counters["fps"] =
      benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

// The state of each argument pair: the number of balls and whether they all glow.
SimState benchState(const benchmark::State& bench) {
  return filledRoom(static_cast<int32_t>(bench.range(0)), bench.range(1) != 0);
}

// One frame drawn and waited for: its whole cost, vertex work and rasterising in turn.
void BM_FrameFinished(benchmark::State& bench) {
  BedWindow gl;
  std::string failure;
  if (!openGameGl(gl, failure)) return bench.SkipWithError(failure.c_str());
  const SimState state = benchState(bench);
  for (auto _ : bench) {
    renderFrame(gl.window, state);
    glFinish();
  }
  addFrameRate(bench);
  closeGameGl(gl);
}

// Frames drawn back to back as the game's loop does, with no wait between them; the last
// one waits for everything still in flight, so the time covers all the frames' work.
void BM_FrameBackToBack(benchmark::State& bench) {
  BedWindow gl;
  std::string failure;
  if (!openGameGl(gl, failure)) return bench.SkipWithError(failure.c_str());
  const SimState state = benchState(bench);
  while (bench.KeepRunning()) {
    renderFrame(gl.window, state);
    if (bench.iterations() == bench.max_iterations) glFinish();
  }
  addFrameRate(bench);
  closeGameGl(gl);
}

void frameArgs(benchmark::internal::Benchmark* b) {
  b->Args({4, 0})->Args({kMaxBalls, 0})->Args({kMaxBalls, 1})->ArgNames({"balls", "glowing"});
  b->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds)->MeasureProcessCPUTime()->UseRealTime();
}
BENCHMARK(BM_FrameFinished)->Apply(frameArgs);
BENCHMARK(BM_FrameBackToBack)->Apply(frameArgs);

// The 64-glowing-ball frame sent in immediate mode and replayed from a display list
// compiled once from the same frame (the cost the driver cannot go below with this
// geometry), one of each in turn so both see the same machine; medians of each, waited
// for with glFinish. The benchmark's own time is the pair's.
void BM_ImmediateThenReplay(benchmark::State& bench) {
  BedWindow gl;
  std::string failure;
  if (!openGameGl(gl, failure)) return bench.SkipWithError(failure.c_str());
  const SimState state = filledRoom(kMaxBalls, true);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  renderFrame(gl.window, state);
  glEndList();
  std::vector<double> immediate, replay;
  for (auto _ : bench) {
    auto start = std::chrono::steady_clock::now();
    renderFrame(gl.window, state);
    glFinish();
    immediate.push_back(secondsSince(start));
    start = std::chrono::steady_clock::now();
    glCallList(list);
    glFinish();
    replay.push_back(secondsSince(start));
  }
  const auto medianMs = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2] * 1000.0;
  };
  const double immediateMs = medianMs(immediate), replayMs = medianMs(replay);
  bench.counters["immediate_ms"] = immediateMs;
  bench.counters["replay_ms"] = replayMs;
  bench.counters["ratio"] = replayMs > 0.0 ? immediateMs / replayMs : 0.0;
  glDeleteLists(list, 1);
  closeGameGl(gl);
}
BENCHMARK(BM_ImmediateThenReplay)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinSeconds)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Start-up to the first presented frame inside this already running process (SDL, the
// window, the context, one pass), then shutdown outside the timing. The user's figure,
// from exec, is velmora_startup_bench's.
void BM_StartUpToFirstFrame(benchmark::State& bench) {
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    BedWindow gl;
    std::string failure;
    if (!openGameGl(gl, failure)) return bench.SkipWithError(failure.c_str());
    SimState state;
    FrameClock clock = startFrameClock();
    runPass(gl.window, state, frameTime(clock, SDL_GetPerformanceCounter()));
    glFinish();
    bench.SetIterationTime(secondsSince(start));
    closeGameGl(gl);
  }
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
