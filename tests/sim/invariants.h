// What must hold for a game played from its start, after every step: shared by the
// unit tests, the soak test and the fuzzer. No test framework here, only messages.
#pragma once

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "sim/state.h"

namespace invariants_detail {

// Joins the parts of a message; only called once something is broken.
template <typename... Parts>
std::string describe(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// Every field of the ball is a finite number.
inline bool ballIsFinite(const Ball& ball) {
  const float values[] = {ball.position.x, ball.position.y, ball.position.z,    ball.velocity.x,
                          ball.velocity.y, ball.velocity.z, ball.radius,        ball.color.x,
                          ball.color.y,    ball.color.z,    ball.spawnCooldown, ball.glow};
  for (float value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// An angle in degrees is a number within 0..360, both ends included (NaN fails).
inline bool angleInRange(float degrees) {
  return degrees >= 0.0f && degrees <= 360.0f;
}

// The centre lies in the room box, walls included (NaN fails).
inline bool centreInRoom(const Vec3& p) {
  return p.x >= kRoom.xMin && p.x <= kRoom.xMax && p.y >= kRoom.yMin && p.y <= kRoom.yMax &&
         p.z >= kRoom.zMin && p.z <= kRoom.zMax;
}

// Each colour channel lies in 0..1.
inline bool colorInRange(const Vec3& color) {
  return color.x >= 0.0f && color.x <= 1.0f && color.y >= 0.0f && color.y <= 1.0f &&
         color.z >= 0.0f && color.z <= 1.0f;
}

// The window with the most exits, ties going to the lowest id.
inline int32_t expectedWinner(const SimState& state) {
  int32_t winner = 0;
  for (int32_t id = 1; id < kWindowCount; ++id) {
    if (state.windowExits[id] > state.windowExits[winner]) winner = id;
  }
  return winner;
}

}  // namespace invariants_detail

// The first angle out of 0..360 or ball that is not finite, outside the room, with a timer
// out of range or a colour out of 0..1; empty when there is none.
inline std::string findAngleOrBallViolation(const SimState& state) {
  using invariants_detail::describe;
  const Vec3& angles = state.cubeAngles;
  if (!invariants_detail::angleInRange(angles.x) || !invariants_detail::angleInRange(angles.y) ||
      !invariants_detail::angleInRange(angles.z) ||
      !invariants_detail::angleInRange(state.viewYaw)) {
    return describe("angle out of 0..360: cube (", angles.x, ", ", angles.y, ", ", angles.z,
                    "), view ", state.viewYaw);
  }
  for (size_t index = 0; index < state.balls.size(); ++index) {
    const Ball& ball = state.balls[index];
    const Vec3& p = ball.position;
    if (!invariants_detail::ballIsFinite(ball)) {
      return describe("ball ", index, " has a value that is not finite");
    }
    if (!invariants_detail::centreInRoom(p)) {
      return describe("ball ", index, " centre (", p.x, ", ", p.y, ", ", p.z, ") outside the room");
    }
    if (ball.spawnCooldown < 0.0f || ball.spawnCooldown > kSpawnCooldown || ball.glow < 0.0f ||
        ball.glow > kGlowTime) {
      return describe("ball ", index, " timers out of range: spawnCooldown ", ball.spawnCooldown,
                      ", glow ", ball.glow);
    }
    if (!invariants_detail::colorInRange(ball.color)) {
      return describe("ball ", index, " colour out of 0..1");
    }
  }
  return {};
}

// The first broken invariant of a game state, or an empty string when all hold.
inline std::string findInvariantViolation(const SimState& state) {
  using invariants_detail::describe;
  const int32_t count = static_cast<int32_t>(state.balls.size());
  int32_t exitSum = 0;
  for (int32_t exits : state.windowExits) {
    if (exits < 0) return describe("negative window exit count ", exits);
    exitSum += exits;
  }
  if (count > kMaxBalls) return describe("ball count ", count, " above ", kMaxBalls);
  if (state.lostCount != exitSum) {
    return describe("lostCount ", state.lostCount, " but window exits sum to ", exitSum);
  }
  if (count != 4 + state.spawnCount - state.lostCount) {
    return describe("ball count ", count, " but 4 + spawnCount ", state.spawnCount, " - lostCount ",
                    state.lostCount);
  }
  if (state.gameOver != (count == 0)) {
    return describe("gameOver ", state.gameOver, " with ", count, " balls");
  }
  if (state.gameOver && state.winner != invariants_detail::expectedWinner(state)) {
    return describe("winner ", state.winner, " but window ",
                    invariants_detail::expectedWinner(state), " has the most exits");
  }
  if (count >= kMaxBalls && !state.maxReached) {
    return describe("ball count ", count, " without maxReached");
  }
  return findAngleOrBallViolation(state);
}

// The first broken rule between a state and the same game one step later, or empty.
inline std::string findStepViolation(const SimState& before, const SimState& after) {
  using invariants_detail::describe;
  const int32_t startCount = static_cast<int32_t>(before.balls.size());
  const int32_t spawned = after.spawnCount - before.spawnCount;
  const int32_t lost = after.lostCount - before.lostCount;
  for (int32_t id = 0; id < kWindowCount; ++id) {
    if (after.windowExits[id] < before.windowExits[id]) {
      return describe("window ", id, " exits went down");
    }
  }
  if (spawned < 0 || spawned > startCount) {
    return describe(spawned, " children from ", startCount, " balls");
  }
  if (lost < 0 || lost > startCount) return describe(lost, " exits from ", startCount, " balls");
  if (before.maxReached && !after.maxReached) return "maxReached was cleared";
  if (before.maxReached && spawned != 0) {
    return describe(spawned, " children after the cap was reached");
  }
  if (before.gameOver) return "a finished game was stepped";
  return {};
}
