// Ball spawning: a child leaves its parent in a direction mixed from the parent's
// velocity and a term that cycles with the spawn number.
#include "sim/spawn.h"

#include <algorithm>
#include <cmath>

#include "sim/cube.h"

namespace {

constexpr float kSlowParentSpeed = 0.5f;    // parents slower than this (world units per s) ...
constexpr float kSlowParentStandIn = 1.5f;  // ... count as this fast
constexpr float kChildSpeedFactor = 1.03f;  // a child is a little faster than its parent
constexpr int32_t kCyclePeriod = 7;         // spawns before the cycle term repeats
constexpr float kCycleStep = 0.09f;         // world units per second added per spawn in the cycle
constexpr float kCycleBase = 0.35f;         // world units per second, the cycle term's start
constexpr float kOffsetRadii = 2.5f;        // child centre distance from the parent's, in radii
constexpr float kColorMin = 0.15f;          // per channel, in 0..1
constexpr float kColorMax = 1.0f;           // per channel, in 0..1

}  // namespace

// The child of a parent that has just hit the cube; the parent is left alone.
Ball spawnChild(const Ball& parent, int32_t spawnIndex) {
  const Vec3& v = parent.velocity;

  // Speed.
  float parentSpeed = length(v);
  if (parentSpeed < kSlowParentSpeed) parentSpeed = kSlowParentStandIn;
  const float childSpeed = parentSpeed * kChildSpeedFactor;

  // Direction: the components are mixed across axes on purpose.
  const float cycle = static_cast<float>((spawnIndex % kCyclePeriod) + 1) * kCycleStep + kCycleBase;
  const Vec3 raw{cycle - v.z, 0.75f * v.x - 0.25f * v.y + 0.2f, 0.55f * cycle + v.y};
  const Vec3 direction = safeNormalize(raw);

  Ball child;
  child.velocity = scale(direction, childSpeed);
  const Vec3 heading = safeNormalize(child.velocity);
  const float offset = kOffsetRadii * parent.radius;
  child.position = add(parent.position, scale(heading, offset));
  child.radius = parent.radius;

  // Colour: shifted from the parent's, kept off black.
  const Vec3& c = parent.color;
  child.color = {std::clamp(c.x + 0.15f, kColorMin, kColorMax),
                 std::clamp(c.y * 0.85f + 0.15f, kColorMin, kColorMax),
                 std::clamp(1.0f - c.z * 0.35f, kColorMin, kColorMax)};

  child.spawnCooldown = kSpawnCooldown;
  child.glow = kGlowTime;
  return child;
}
