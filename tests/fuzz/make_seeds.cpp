// Writes the seed corpus of the simulation fuzzer: hand-made states at the edges of the
// game (the cap, the windows, inside the cube, past the walls, fast balls, angle wraps)
// and the starting game. Usage: velmora_fuzz_seeds DIRECTORY
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sim/state.h"
#include "sim/step.h"
#include "tests/fuzz/fuzz_case.h"

namespace {

constexpr float kSteadyFrame = 1.0f / 60.0f;  // a 60 Hz display, seconds
constexpr float kBallRadius = 0.17f;          // the radius every ball of a game has
constexpr float kShellRadius = 2.2f;          // a sphere between the cube and the walls

// A ball of the game's radius, grey, with no timers running.
Ball plainBall(Vec3 position, Vec3 velocity) {
  return Ball{position, velocity, kBallRadius, {0.5f, 0.5f, 0.5f}, 0.0f, 0.0f};
}

// A case from the given balls, with counters consistent with them.
FuzzCase caseWithBalls(std::vector<Ball> balls, std::vector<float> frameTimes) {
  FuzzCase fuzzCase;
  fuzzCase.start.balls = std::move(balls);
  fuzzCase.frameTimes = std::move(frameTimes);
  fuzzCase.stepCount = kFuzzMaxSteps;
  return fuzzCase;
}

// Evenly spread points on a sphere (a golden-angle spiral).
Vec3 spherePoint(int32_t index, int32_t count, float radius) {
  const float y = 1.0f - 2.0f * (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
  const float ring = std::sqrt(1.0f - y * y);
  const float angle = 2.39996323f * static_cast<float>(index);
  return {radius * ring * std::cos(angle), radius * y, radius * ring * std::sin(angle)};
}

// Balls on a shell around the cube, flying straight at it.
std::vector<Ball> shellAtCube(int32_t count, float speed) {
  std::vector<Ball> balls;
  for (int32_t index = 0; index < count; ++index) {
    const Vec3 p = spherePoint(index, count, kShellRadius);
    const float scale = -speed / kShellRadius;
    balls.push_back(plainBall(p, {p.x * scale, p.y * scale, p.z * scale}));
  }
  return balls;
}

// Balls anywhere in the room and a little beyond, with any velocity, from a fixed seed.
std::vector<Ball> scatteredBalls(int32_t count, uint32_t seed, float speed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<Ball> balls;
  const float reach = kFuzzRoomMargin * 0.5f;
  for (int32_t index = 0; index < count; ++index) {
    Ball ball = plainBall({unit(engine) * (kRoom.xMax + reach), unit(engine) * (kRoom.yMax + reach),
                           unit(engine) * (kRoom.zMax + reach)},
                          {unit(engine) * speed, unit(engine) * speed, unit(engine) * speed});
    ball.spawnCooldown = (unit(engine) + 1.0f) * 0.5f * kSpawnCooldown;
    ball.glow = (unit(engine) + 1.0f) * 0.5f * kGlowTime;
    ball.color = {(unit(engine) + 1.0f) * 0.5f, (unit(engine) + 1.0f) * 0.5f,
                  (unit(engine) + 1.0f) * 0.5f};
    balls.push_back(ball);
  }
  return balls;
}

// The named seeds.
std::vector<std::pair<std::string, FuzzCase>> makeSeeds() {
  std::vector<std::pair<std::string, FuzzCase>> seeds;
  const std::vector<float> steady{kSteadyFrame};

  // The starting game at a steady, the longest and mixed frame times.
  FuzzCase start;
  start.frameTimes = steady;
  start.stepCount = kFuzzMaxSteps;
  seeds.emplace_back("start-steady", start);
  start.frameTimes = {kFuzzMaxFrameTime};
  seeds.emplace_back("start-longest-frames", start);
  start.frameTimes = {0.0f, kFuzzMaxFrameTime, kSteadyFrame, 0.001f, 0.033f, 0.0f, 0.0f};
  seeds.emplace_back("start-mixed-frames", start);

  // Halfway through a starting game, near the cap.
  FuzzCase midGame = start;
  midGame.frameTimes = steady;
  for (int32_t step = 0; step < 2400 && !midGame.start.gameOver; ++step) {
    stepSimulation(midGame.start, kSteadyFrame);
  }
  seeds.emplace_back("mid-game", midGame);

  // The cap: 63 balls all about to hit the cube, and a full room.
  seeds.emplace_back("cap-63-at-cube", caseWithBalls(shellAtCube(63, 3.0f), steady));
  seeds.emplace_back("cap-64-full", caseWithBalls(scatteredBalls(64, 64, 4.2f), steady));

  // The last ball leaving through window 1 after a close race: the winner decides.
  FuzzCase lastBall =
      caseWithBalls({plainBall({-3.98f, 0.0f, 0.0f}, {-3.0f, 0.0f, 0.0f})}, {kFuzzMaxFrameTime});
  lastBall.start.windowExits = {3, 5, 5, 1};
  seeds.emplace_back("last-ball-at-window", lastBall);

  // One ball at each window's centre and one at each window's corner, heading out.
  const float edge = kRoom.windowHalf;
  seeds.emplace_back("windows-and-edges",
                     caseWithBalls({plainBall({-4.0f, 0.0f, 0.0f}, {-2.0f, 0.1f, 0.1f}),
                                    plainBall({4.0f, 0.0f, 0.0f}, {2.0f, -0.1f, 0.1f}),
                                    plainBall({0.0f, 0.0f, -3.2f}, {0.1f, 0.1f, -2.0f}),
                                    plainBall({0.0f, 0.0f, 3.2f}, {-0.1f, 0.1f, 2.0f}),
                                    plainBall({-4.0f, edge, -edge}, {-2.0f, 0.0f, 0.0f}),
                                    plainBall({4.0f, -edge, edge}, {2.0f, 0.0f, 0.0f}),
                                    plainBall({edge, edge, -3.2f}, {0.0f, 0.0f, -2.0f}),
                                    plainBall({-edge, -edge, 3.2f}, {0.0f, 0.0f, 2.0f})},
                                   {kSteadyFrame, kFuzzMaxFrameTime}));

  // Balls deep inside the cube, on its faces and at its corners, pushed out even at dt 0.
  const float half = kCubeHalfSize;
  seeds.emplace_back("inside-cube",
                     caseWithBalls({plainBall({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}),
                                    plainBall({0.0f, -0.5f, 0.3f}, {1.0f, 0.0f, 0.0f}),
                                    plainBall({0.0f, 0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}),
                                    plainBall({half, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}),
                                    plainBall({half, half, half}, {-1.0f, -1.0f, -1.0f}),
                                    plainBall({-half, half, -half}, {0.00005f, 0.0f, 0.0f})},
                                   {0.0f, kSteadyFrame}));

  // Balls past every wall and in the outer corners of the room.
  const float out = kFuzzRoomMargin * 0.8f;
  seeds.emplace_back(
      "outside-walls",
      caseWithBalls(
          {plainBall({kRoom.xMin - out, 2.0f, 2.0f}, {-1.0f, 0.0f, 0.0f}),
           plainBall({kRoom.xMax + out, 0.2f, -0.3f}, {1.0f, 0.0f, 0.0f}),
           plainBall({1.0f, kRoom.yMin - out, 0.0f}, {0.0f, -1.0f, 0.0f}),
           plainBall({-1.0f, kRoom.yMax + out, 0.0f}, {0.0f, 1.0f, 0.0f}),
           plainBall({0.3f, 0.2f, kRoom.zMin - out}, {0.0f, 0.0f, -1.0f}),
           plainBall({3.0f, 2.0f, kRoom.zMax + out}, {0.0f, 0.0f, 1.0f}),
           plainBall({kRoom.xMin - out, kRoom.yMin - out, kRoom.zMin - out}, {-4.0f, -4.0f, -4.0f}),
           plainBall({kRoom.xMax + out, kRoom.yMax + out, kRoom.zMax + out}, {4.0f, 4.0f, 4.0f})},
          {kSteadyFrame}));

  // Fast balls at the longest frame time.
  seeds.emplace_back("fast-balls",
                     caseWithBalls(scatteredBalls(16, 16, kFuzzSpeedBound), {kFuzzMaxFrameTime}));

  // Angles one step from their wrap.
  FuzzCase wrap = caseWithBalls(scatteredBalls(8, 8, 2.0f), {kFuzzMaxFrameTime, 0.0f});
  wrap.start.cubeAngles = {359.99f, 359.0f, 360.0f};
  wrap.start.viewYaw = 359.9f;
  seeds.emplace_back("angles-wrap", wrap);

  // The smallest and the largest radius at the cube's corners, cooldowns running out.
  std::vector<Ball> sized = shellAtCube(12, 4.2f);
  for (size_t index = 0; index < sized.size(); ++index) {
    sized[index].radius = index % 2 == 0 ? kFuzzMinRadius : kFuzzMaxRadius;
    sized[index].spawnCooldown = 0.01f;
  }
  seeds.emplace_back("radii", caseWithBalls(sized, {kSteadyFrame, 0.003f}));
  return seeds;
}

}  // namespace

// Writes every seed as a file named after it into the directory given.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);
  for (const auto& [name, fuzzCase] : makeSeeds()) {
    const std::vector<uint8_t> bytes = encodeFuzzCase(fuzzCase);
    std::ofstream file(directory / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", (directory / name).string().c_str());
      return 1;
    }
  }
  return 0;
}
