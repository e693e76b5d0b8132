// Test helpers for the simulation: readable printing of Vec3 and Ball, tolerant vector
// comparison, and builders for balls and hand-made states.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "sim/state.h"

// Prints a vector as (x, y, z).
inline std::ostream& operator<<(std::ostream& out, const Vec3& v) {
  return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Prints every field of a ball.
inline std::ostream& operator<<(std::ostream& out, const Ball& ball) {
  return out << "{position " << ball.position << ", velocity " << ball.velocity << ", radius "
             << ball.radius << ", color " << ball.color << ", spawnCooldown " << ball.spawnCooldown
             << ", glow " << ball.glow << "}";
}

// Passes when every component of actual is within tolerance of expected.
inline ::testing::AssertionResult vecNear(const Vec3& actual, const Vec3& expected,
                                          float tolerance) {
  if (std::abs(actual.x - expected.x) <= tolerance &&
      std::abs(actual.y - expected.y) <= tolerance &&
      std::abs(actual.z - expected.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "actual " << actual << ", expected " << expected << ", tolerance " << tolerance;
}

constexpr float kTestRadius = 0.17f;  // the radius of every ball in a game

// A ball of the game's radius with neutral colour and no timers running.
inline Ball makeBall(Vec3 position, Vec3 velocity, float spawnCooldown = 0.0f, float glow = 0.0f) {
  return Ball{position, velocity, kTestRadius, {0.5f, 0.5f, 0.5f}, spawnCooldown, glow};
}

// A state holding exactly the given balls; with four or more, the children counted so far
// make the ball count consistent.
inline SimState stateWithBalls(std::vector<Ball> balls) {
  SimState state;
  state.balls = std::move(balls);
  state.spawnCount = std::max(0, static_cast<int32_t>(state.balls.size()) - 4);
  return state;
}
