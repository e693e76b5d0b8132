// The shared game data: balls, the one SimState, the room, the exit windows and the
// simulation constants, plus the two operations that put a game in its starting position.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/vec3.h"

// The four exit windows, one in the middle of each side wall; shown to users as id + 1.
enum WindowId : int32_t {
  kWindowXMin = 0,
  kWindowXMax = 1,
  kWindowZMin = 2,
  kWindowZMax = 3,
};
constexpr int32_t kWindowCount = 4;

// The room box, centred on the origin with y up, and the half side of each window square.
struct RoomBounds {
  float xMin, xMax;  // side walls across x
  float yMin, yMax;  // floor and ceiling
  float zMin, zMax;  // side walls across z
  float windowHalf;  // half the side of each square window
};

constexpr RoomBounds kRoom{-4.2f, 4.2f, -2.7f, 2.7f, -3.4f, 3.4f, 0.58f};
constexpr int32_t kMaxBalls = 64;                     // most balls in the room at once
constexpr Vec3 kCubeAngleRates{37.0f, 52.0f, 23.0f};  // degrees per second about x, y, z
constexpr float kViewYawRate = 7.5f;                  // degrees per second
constexpr float kPi = 3.1415927f;

// Degrees to radians, multiplied first and divided second, as every angle is converted.
constexpr float degreesToRadians(float degrees) {
  return degrees * kPi / 180.0f;
}

// The cube's spin in radians per second, the same rates as kCubeAngleRates.
constexpr Vec3 kCubeSpin{degreesToRadians(kCubeAngleRates.x), degreesToRadians(kCubeAngleRates.y),
                         degreesToRadians(kCubeAngleRates.z)};
constexpr float kCubeHalfSize = 1.05f;  // half the cube's edge, world units
constexpr float kSpawnCooldown = 0.8f;  // seconds before a ball may spawn again
constexpr float kGlowTime = 0.1f;       // hit flash set by every bounce, seconds

// One ball: a plain value of twelve floats.
struct Ball {
  Vec3 position;               // centre, world units
  Vec3 velocity;               // world units per second
  float radius = 0.0f;         // world units
  Vec3 color;                  // r, g, b in 0..1 (x, y, z hold r, g, b)
  float spawnCooldown = 0.0f;  // seconds until a cube hit may spawn; 0 = may spawn
  float glow = 0.0f;           // hit flash left, seconds; a halo shows while above 0
  bool operator==(const Ball&) const = default;
};

// The four starting balls, always the same, in their fixed order.
std::vector<Ball> makeInitialBalls();

// One run: the game fields and the three application flags. A new state is a fresh game.
struct SimState {
  std::vector<Ball> balls = makeInitialBalls();     // live balls, oldest first, at most kMaxBalls
  Vec3 cubeAngles;                                  // degrees about x, y, z, each in 0..360
  float viewYaw = 0.0f;                             // camera yaw, degrees, in 0..360
  std::array<int32_t, kWindowCount> windowExits{};  // balls that left, indexed by WindowId
  int32_t lostCount = 0;                            // balls that left through any window
  int32_t spawnCount = 0;                           // children spawned since the game began
  bool maxReached = false;  // the cap was reached: no more spawning this game
  bool gameOver = false;    // no ball left
  int32_t winner = 0;       // WindowId with the most exits, valid while gameOver
  bool paused = false;      // SPACE
  bool fullscreen = false;  // F11: what was last asked for
  bool running = true;      // cleared by ESC or the window's close
  bool operator==(const SimState&) const = default;
};

// Puts every game field back to its start; leaves paused, fullscreen and running alone.
void resetGame(SimState& state);
