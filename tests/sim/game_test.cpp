// Whole games from the starting position to their end, with frame times from a seeded
// generator: every step must keep the game's invariants, and every game must end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "sim/state.h"
#include "sim/step.h"
#include "tests/sim/invariants.h"

namespace {

constexpr int32_t kGames = 200;
constexpr int64_t kStepLimit = 2000000;        // far beyond any game seen; a game past it hangs
constexpr int32_t kMaxFrameMicros = 50000;     // the main loop's cap on one step, 0.05 s
constexpr int32_t kSteadyFrameMicros = 16667;  // a 60 Hz display
constexpr float kMicrosPerSecond = 1000000.0f;

// How the frame times of one run are drawn.
enum class FrameRun { kRandom, kZero, kMax, kSteady };

// Frame times in whole microseconds from 0 to 0.05 s, in runs of one kind. Built only on
// the engine's raw output, whose sequence the standard fixes, so every platform agrees.
struct FrameClock {
  std::mt19937 engine;
  FrameRun run = FrameRun::kSteady;
  int32_t runLeft = 0;
};

// The next frame time in microseconds.
int32_t nextFrameMicros(FrameClock& clock) {
  if (clock.runLeft == 0) {
    clock.run = static_cast<FrameRun>(clock.engine() % 4);
    const uint32_t longest = clock.run == FrameRun::kRandom ? 400 : 3000;
    clock.runLeft = static_cast<int32_t>(1 + clock.engine() % longest);
  }
  --clock.runLeft;
  switch (clock.run) {
    case FrameRun::kRandom:
      return static_cast<int32_t>(clock.engine() % (kMaxFrameMicros + 1));
    case FrameRun::kZero:
      return 0;
    case FrameRun::kMax:
      return kMaxFrameMicros;
    case FrameRun::kSteady:
      return kSteadyFrameMicros;
  }
  return 0;
}

struct GameRecord {
  int64_t steps = 0;
  int64_t simulatedMicros = 0;
  int64_t capMicros = -1;  // simulated time when maxReached was first set, -1 if never
  int32_t mostBalls = 0;
  bool capReached = false;
  bool ended = false;
};

// Plays one game to its end, failing at the first step that breaks an invariant.
GameRecord playGame(uint32_t seed) {
  FrameClock clock{std::mt19937(seed)};
  SimState state;
  GameRecord record;
  while (!state.gameOver && record.steps < kStepLimit) {
    const int32_t frameMicros = nextFrameMicros(clock);
    // Correctly rounded: 50000 microseconds give exactly 0.05f.
    const float dt = static_cast<float>(frameMicros) / kMicrosPerSecond;
    const SimState before = state;
    stepSimulation(state, dt);
    ++record.steps;
    record.simulatedMicros += frameMicros;
    record.mostBalls = std::max(record.mostBalls, static_cast<int32_t>(state.balls.size()));
    if (state.maxReached && record.capMicros < 0) {
      record.capMicros = record.simulatedMicros;
    }

    const std::string broken = findInvariantViolation(state);
    const std::string brokenStep = findStepViolation(before, state);
    if (!broken.empty() || !brokenStep.empty()) {
      ADD_FAILURE() << "seed " << seed << ", step " << record.steps << ", dt " << dt << ": "
                    << broken << brokenStep;
      return record;
    }
  }
  record.capReached = state.maxReached;
  record.ended = state.gameOver;
  return record;
}

// The middle element of a list (the upper one of an even count).
template <typename T>
T median(std::vector<T> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

TEST(WholeGames, KeepInvariantsAndEnd) {
  std::vector<int64_t> steps;
  std::vector<int64_t> micros;
  std::vector<int64_t> capMicros;
  int32_t capGames = 0;
  int32_t mostBalls = 0;
  for (uint32_t seed = 1; seed <= kGames; ++seed) {
    const GameRecord record = playGame(seed);
    ASSERT_FALSE(HasFailure()) << "seed " << seed;
    ASSERT_TRUE(record.ended) << "seed " << seed << " still running after " << kStepLimit
                              << " steps";
    steps.push_back(record.steps);
    micros.push_back(record.simulatedMicros);
    if (record.capReached) {
      ++capGames;
      capMicros.push_back(record.capMicros);
    }
    mostBalls = std::max(mostBalls, record.mostBalls);
  }
  const auto seconds = [](int64_t value) { return static_cast<float>(value) / kMicrosPerSecond; };
  std::cout << "[ games    ] " << kGames << " games; steps median " << median(steps) << ", worst "
            << *std::max_element(steps.begin(), steps.end()) << "; simulated seconds median "
            << seconds(median(micros)) << ", worst "
            << seconds(*std::max_element(micros.begin(), micros.end())) << "; cap reached in "
            << capGames << " of " << kGames;
  if (!capMicros.empty()) {
    std::cout << ", after a median " << seconds(median(capMicros)) << " s (worst "
              << seconds(*std::max_element(capMicros.begin(), capMicros.end())) << " s)";
  }
  std::cout << "; most balls at once " << mostBalls << "\n";
}

}  // namespace
