// The frame step's cost at 4, 32 and 64 balls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/state.h"
#include "sim/step.h"
#include "testbed/states.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Each iteration restores the balls (no allocation: the capacity stays) and steps once, so
// every step sees the full count; BM_RestoreOnly measures the restore alone.
void BM_Step(benchmark::State& bench) {
  const int32_t count = static_cast<int32_t>(bench.range(0));
  const SimState start = filledRoom(count, false);
  SimState state = start;
  state.balls.reserve(kMaxBalls);
  for (auto _ : bench) {
    state.balls.assign(start.balls.begin(), start.balls.end());
    stepSimulation(state, kStep);
    benchmark::DoNotOptimize(state.balls.data());
  }
  bench.counters["ns_per_ball"] =
      benchmark::Counter(static_cast<double>(bench.iterations()) * count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Step)->Arg(4)->Arg(32)->Arg(64);

void BM_RestoreOnly(benchmark::State& bench) {
  const SimState start = filledRoom(static_cast<int32_t>(bench.range(0)), false);
  SimState state = start;
  for (auto _ : bench) {
    state.balls.assign(start.balls.begin(), start.balls.end());
    benchmark::DoNotOptimize(state.balls.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RestoreOnly)->Arg(64);

// A whole game from the start, stepped at 60 Hz until it ends.
void BM_WholeGame(benchmark::State& bench) {
  int64_t steps = 0;
  for (auto _ : bench) {
    SimState state;
    while (!state.gameOver) {
      stepSimulation(state, kStep);
      ++steps;
    }
  }
  bench.counters["steps_per_game"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
