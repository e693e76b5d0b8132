// Fixed game states for the drawing tests and the benchmarks, one name each.
#pragma once

#include <cstdint>

#include "sim/state.h"

// The room with `count` balls spread over it, clear of the cube, at about 2.2 units per
// second, and no spawning, so the count holds; every ball glowing if `glowing`, so each one
// also draws its halo.
inline SimState filledRoom(int32_t count, bool glowing) {
  SimState state;
  state.balls.clear();
  for (int32_t i = 0; i < count; ++i) {
    const float fx = static_cast<float>(i % 4) / 3.0f - 0.5f;        // -0.5 .. 0.5
    const float fy = static_cast<float>((i / 4) % 4) / 3.0f - 0.5f;  // -0.5 .. 0.5
    const float fz = static_cast<float>(i / 16) / 3.0f - 0.5f;       // -0.5 .. 0.5
    Ball ball;
    ball.position = {fx * 7.0f, fy * 4.4f, fz * 5.8f};
    if (ball.position.x > -1.4f && ball.position.x < 1.4f) ball.position.x = fx < 0 ? -2.0f : 2.0f;
    ball.velocity = {1.3f - fy, 1.1f + fz, 1.2f - fx};
    ball.radius = 0.17f;
    ball.color = {0.3f + 0.7f * (fx + 0.5f), 0.4f, 1.0f - 0.6f * (fz + 0.5f)};
    ball.spawnCooldown = 0.8f;
    ball.glow = glowing ? 0.1f : 0.0f;
    state.balls.push_back(ball);
  }
  state.maxReached = true;  // keep the count steady: no spawning
  return state;
}
