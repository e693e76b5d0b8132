// Starting position of a game: the four starting balls and the reset.
#include "sim/state.h"

namespace {

constexpr float kStartRadius = 0.17f;    // world units
constexpr float kStartCooldown = 0.75f;  // starting balls cannot spawn for the first 0.75 s

Ball startingBall(Vec3 position, Vec3 velocity, Vec3 color) {
  return Ball{position, velocity, kStartRadius, color, kStartCooldown, 0.0f};
}

}  // namespace

std::vector<Ball> makeInitialBalls() {
  std::vector<Ball> balls;
  balls.reserve(kMaxBalls);
  balls.push_back(startingBall({-3.1f, -1.5f, -2.4f}, {1.55f, 0.85f, 1.25f}, {1.0f, 0.2f, 0.2f}));
  balls.push_back(startingBall({3.0f, 1.4f, -2.1f}, {-1.35f, -0.95f, 1.45f}, {0.2f, 1.0f, 0.2f}));
  balls.push_back(startingBall({-3.2f, 1.5f, 2.1f}, {1.25f, -1.15f, -1.45f}, {0.2f, 0.5f, 1.0f}));
  balls.push_back(startingBall({3.1f, -1.4f, 2.3f}, {-1.6f, 0.75f, -1.2f}, {1.0f, 1.0f, 0.2f}));
  return balls;
}

void resetGame(SimState& state) {
  state.balls = makeInitialBalls();
  state.cubeAngles = {0.0f, 0.0f, 0.0f};
  state.viewYaw = 0.0f;
  state.windowExits = {0, 0, 0, 0};
  state.lostCount = 0;
  state.spawnCount = 0;
  state.maxReached = false;
  state.gameOver = false;
  state.winner = 0;
}
