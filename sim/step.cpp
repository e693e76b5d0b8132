// The frame step: turns the cube and the camera, moves and collides every ball, counts
// the exits, spawns children under the ball cap and ends the game with its winner.
#include "sim/step.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/cube.h"
#include "sim/room.h"
#include "sim/spawn.h"

namespace {

constexpr float kFullTurn = 360.0f;  // degrees

// Takes one full turn off an angle that has gone past 360 (exactly 360 stays).
float wrapAngle(float degrees) {
  return degrees > kFullTurn ? degrees - kFullTurn : degrees;
}

// Runs a timer down by dt, stopping at 0.
float runDown(float seconds, float dt) {
  if (seconds > 0.0f) {
    seconds -= dt;
    if (seconds < 0.0f) seconds = 0.0f;
  }
  return seconds;
}

// The window with the most exits, ties going to the lowest id.
int32_t chooseWinner(const SimState& state) {
  int32_t winner = kWindowXMin;
  int32_t best = state.windowExits[kWindowXMin];
  for (int32_t id = 1; id < kWindowCount; ++id) {
    if (state.windowExits[id] > best) {
      winner = id;
      best = state.windowExits[id];
    }
  }
  return winner;
}

}  // namespace

// One step of the game; the caller skips it while paused or over.
void stepSimulation(SimState& state, float dt) {
  // Turn: all four additions first, then the wraps.
  state.cubeAngles.x += dt * kCubeAngleRates.x;
  state.cubeAngles.y += dt * kCubeAngleRates.y;
  state.cubeAngles.z += dt * kCubeAngleRates.z;
  state.viewYaw += dt * kViewYawRate;
  state.cubeAngles.x = wrapAngle(state.cubeAngles.x);
  state.cubeAngles.y = wrapAngle(state.cubeAngles.y);
  state.cubeAngles.z = wrapAngle(state.cubeAngles.z);
  state.viewYaw = wrapAngle(state.viewYaw);
  const Mat3 rotation = cubeRotation(state.cubeAngles);

  // NOTE: the cap is judged against the ball count at the start of the step, so a ball
  // leaving now does not make room for a child in this same step.
  const int32_t startCount = static_cast<int32_t>(state.balls.size());
  std::vector<Ball> survivors;
  std::vector<Ball> children;
  survivors.reserve(state.balls.size());

  for (Ball ball : state.balls) {
    // Timers run down before the collisions, so a cooldown ending now allows a spawn now.
    ball.spawnCooldown = runDown(ball.spawnCooldown, dt);
    ball.glow = runDown(ball.glow, dt);

    // Move.
    ball.position = add(ball.position, scale(ball.velocity, dt));

    // Walls: a ball that leaves is counted and dropped.
    const int32_t exitId = collideWithRoom(ball, kRoom.xMin, kRoom.xMax, kRoom.yMin, kRoom.yMax,
                                           kRoom.zMin, kRoom.zMax, kRoom.windowHalf);
    if (exitId != kNoExit) {
      state.lostCount += 1;
      state.windowExits[exitId] += 1;
      continue;
    }

    // Cube.
    const bool hit = collideWithCube(ball, rotation, kCubeHalfSize, kCubeSpin);

    // Spawn: a refused hit changes nothing, so its cooldown does not restart.
    if (hit && !(ball.spawnCooldown > 0.0f) && !state.maxReached) {
      const int32_t total = startCount + static_cast<int32_t>(children.size());
      if (total >= kMaxBalls) {
        state.maxReached = true;
      } else {
        children.push_back(spawnChild(ball, state.spawnCount));
        state.spawnCount += 1;
        if (total + 1 >= kMaxBalls) state.maxReached = true;
      }
      ball.spawnCooldown = kSpawnCooldown;
    }

    survivors.push_back(ball);
  }

  // Survivors keep their order; this step's children follow, oldest first.
  state.balls = std::move(survivors);
  for (const Ball& child : children) {
    if (static_cast<int32_t>(state.balls.size()) < kMaxBalls) state.balls.push_back(child);
  }
  if (static_cast<int32_t>(state.balls.size()) >= kMaxBalls) state.maxReached = true;

  // Game over.
  if (state.balls.empty()) {
    state.gameOver = true;
    state.winner = chooseWinner(state);
  }
}
