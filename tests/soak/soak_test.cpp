// The soak: whole games from the starting position, as many as fit in about 30 s of wall
// time and never fewer than 100, at steady display rates (60 Hz first) and at seeded random
// frame times, every step checked; prints what was played and who won.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/state.h"
#include "sim/step.h"
#include "tests/sim/invariants.h"

namespace {

constexpr float kDefaultSoakSeconds = 30.0f;  // wall time; VELMORA_SOAK_SECONDS overrides it
constexpr int32_t kMinGames = 100;
constexpr uint32_t kMaxThreads = 4;          // the test claims this many CTest processors
constexpr int64_t kStepLimit = 2000000;      // over 9 hours at 60 Hz: the game is cut off there
constexpr int32_t kMaxCutOffPercent = 1;     // more cut-off games than this means a hang
constexpr uint32_t kMaxFrameMicros = 50000;  // the main loop's cap on one step, 0.05 s
constexpr float kMicrosPerSecond = 1000000.0f;

// A steady frame time gives one game only, so each display rate is played once: 60 Hz,
// then other common rates and the 0.05 s cap. The 60 Hz game comes again at the end of the
// list, on another thread, and must repeat itself exactly.
constexpr float kSteadyRates[] = {60.0f, 30.0f, 75.0f, 120.0f, 144.0f, 240.0f, 20.0f, 60.0f};
constexpr int32_t kSteadyGames = static_cast<int32_t>(std::size(kSteadyRates));

// What one game did.
struct GameResult {
  int32_t game = 0;
  float steadyRate = 0.0f;  // display rate in Hz, or 0 for random frame times
  int64_t steps = 0;
  int64_t randomMicros = 0;  // simulated time at random frame times
  bool capReached = false;
  bool cutOff = false;  // still running at kStepLimit
  int32_t winner = 0;
  std::array<int32_t, kWindowCount> windowExits{};
  int32_t spawnCount = 0;
  std::string failure;  // the first broken invariant, empty when the game was sound
};

// Plays game number `game` to its end: the first ones at the steady rates, the others at
// frame times of 0..0.05 s from a generator seeded with the game number.
GameResult playGame(int32_t game) {
  GameResult result;
  result.game = game;
  result.steadyRate = game < kSteadyGames ? kSteadyRates[game] : 0.0f;
  const float steadyFrame = result.steadyRate > 0.0f ? 1.0f / result.steadyRate : 0.0f;
  std::mt19937 engine(static_cast<uint32_t>(game));
  SimState state;
  SimState before;  // assigned in every step, so its ball storage is reused
  while (!state.gameOver && result.steps < kStepLimit) {
    float dt = steadyFrame;
    if (result.steadyRate == 0.0f) {
      const uint32_t micros = engine() % (kMaxFrameMicros + 1);
      result.randomMicros += micros;
      dt = static_cast<float>(micros) / kMicrosPerSecond;  // 50000 gives exactly 0.05f
    }
    before = state;
    stepSimulation(state, dt);
    ++result.steps;
    std::string broken = findInvariantViolation(state);
    if (broken.empty()) broken = findStepViolation(before, state);
    if (!broken.empty()) {
      std::ostringstream out;
      out << "game " << game << " (" << result.steadyRate << " Hz, 0 = random), step "
          << result.steps << ", dt " << dt << ": " << broken;
      result.failure = out.str();
      return result;
    }
  }
  result.cutOff = !state.gameOver;
  result.capReached = state.maxReached;
  result.winner = state.winner;
  result.windowExits = state.windowExits;
  result.spawnCount = state.spawnCount;
  return result;
}

// Simulated seconds of a game.
float simulatedSeconds(const GameResult& result) {
  return result.steadyRate > 0.0f ? static_cast<float>(result.steps) / result.steadyRate
                                  : static_cast<float>(result.randomMicros) / kMicrosPerSecond;
}

// The wall-time budget in seconds.
float soakSeconds() {
  const char* text = std::getenv("VELMORA_SOAK_SECONDS");
  const float seconds = text ? std::strtof(text, nullptr) : kDefaultSoakSeconds;
  return seconds > 0.0f ? seconds : kDefaultSoakSeconds;
}

// The totals over every game played.
struct SoakTotals {
  int32_t games = 0;
  int64_t steps = 0;
  float simulatedTotal = 0.0f;  // seconds
  int64_t fewestSteps = 0;
  GameResult longest;
  int32_t capGames = 0;
  std::array<int32_t, kWindowCount> wins{};
  std::vector<int32_t> cutOffGames;
  std::vector<GameResult> steady;  // in game order once sorted
  std::vector<std::string> failures;
};

// Adds one game to the totals.
void addGame(SoakTotals& totals, const GameResult& result) {
  if (!result.failure.empty()) {
    totals.failures.push_back(result.failure);
    return;
  }
  totals.fewestSteps =
      totals.games == 0 ? result.steps : std::min(totals.fewestSteps, result.steps);
  if (result.steps > totals.longest.steps) totals.longest = result;
  ++totals.games;
  totals.steps += result.steps;
  totals.simulatedTotal += simulatedSeconds(result);
  if (result.steadyRate > 0.0f) totals.steady.push_back(result);
  if (result.cutOff) {
    totals.cutOffGames.push_back(result.game);
    return;
  }
  if (result.capReached) ++totals.capGames;
  ++totals.wins[result.winner];
}

// A share as a percentage with one decimal.
std::string percent(int64_t part, int64_t whole) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  out << (whole > 0 ? 100.0f * static_cast<float>(part) / static_cast<float>(whole) : 0.0f) << "%";
  return out.str();
}

TEST(Soak, WholeGamesKeepTheInvariantsForThirtySeconds) {
  const float budget = soakSeconds();
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<float>(budget));
  const uint32_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);

  // Games are numbered in the order they are taken; the first kMinGames are always played.
  std::atomic<int32_t> nextGame{0};
  std::atomic<bool> failed{false};
  std::mutex totalsLock;
  SoakTotals totals;
  std::vector<std::thread> workers;
  for (uint32_t worker = 0; worker < threads; ++worker) {
    workers.emplace_back([&] {
      while (!failed) {
        const int32_t game = nextGame.fetch_add(1);
        if (game >= kMinGames && std::chrono::steady_clock::now() >= deadline) break;
        const GameResult result = playGame(game);
        if (!result.failure.empty()) failed = true;
        const std::lock_guard<std::mutex> hold(totalsLock);
        addGame(totals, result);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  const float wallSeconds =
      std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();

  ASSERT_TRUE(totals.failures.empty()) << totals.failures.front();
  ASSERT_GE(totals.games, kMinGames);

  // The 60 Hz game played twice, possibly at the same time on two threads, came out alike.
  std::sort(totals.steady.begin(), totals.steady.end(),
            [](const GameResult& a, const GameResult& b) { return a.game < b.game; });
  ASSERT_EQ(static_cast<int32_t>(totals.steady.size()), kSteadyGames);
  const GameResult& first = totals.steady.front();
  const GameResult& again = totals.steady.back();
  EXPECT_EQ(again.steps, first.steps);
  EXPECT_EQ(again.windowExits, first.windowExits);
  EXPECT_EQ(again.spawnCount, first.spawnCount);

  // A few games can run very long (a last ball flying almost parallel to the x walls, clear
  // of the z windows, takes hours to drift to a window); many means something hangs.
  const int32_t played = totals.games;
  const int32_t ended = played - static_cast<int32_t>(totals.cutOffGames.size());
  EXPECT_LE(100 * static_cast<int32_t>(totals.cutOffGames.size()), kMaxCutOffPercent * played)
      << totals.cutOffGames.size() << " of " << played << " games cut off at " << kStepLimit
      << " steps";

  std::cout << "[ soak     ] " << played << " games in " << wallSeconds << " s on " << threads
            << " threads: " << kSteadyGames << " at steady rates, " << played - kSteadyGames
            << " at random frame times of 0..0.05 s\n"
            << "[ soak     ] " << totals.steps << " steps (" << totals.fewestSteps << " to "
            << totals.longest.steps << " per game), " << totals.simulatedTotal << " s simulated ("
            << totals.simulatedTotal / 3600.0f << " h)\n"
            << "[ soak     ] longest: game " << totals.longest.game << ", "
            << simulatedSeconds(totals.longest) / 3600.0f << " h simulated\n"
            << "[ soak     ] cut off at " << kStepLimit << " steps: " << totals.cutOffGames.size();
  for (int32_t game : totals.cutOffGames) std::cout << " (game " << game << ")";
  std::cout << "\n[ soak     ] steady rates:";
  for (const GameResult& result : totals.steady) {
    std::cout << " " << result.steadyRate << " Hz " << result.steps << " steps, "
              << simulatedSeconds(result) << " s, window " << result.winner + 1 << ";";
  }
  std::cout << "\n[ soak     ] cap reached in " << totals.capGames << " of " << ended
            << " ended games (" << percent(totals.capGames, ended) << ")\n"
            << "[ soak     ] winners:";
  for (int32_t id = 0; id < kWindowCount; ++id) {
    std::cout << " window " << id + 1 << " " << totals.wins[id] << " ("
              << percent(totals.wins[id], ended) << ")" << (id + 1 < kWindowCount ? "," : "\n");
  }
}

}  // namespace
