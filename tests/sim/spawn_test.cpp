// Tests of spawnChild: children worked out by hand for a resting and a moving parent, the cycle
// term, the speed rule for slow and fast parents, the colour clamp and the fixed child fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/spawn.h"
#include "sim/state.h"
#include "tests/sim/sim_test_support.h"

namespace {

// A parent with its timers run out.
Ball parentBall(Vec3 position, Vec3 velocity, Vec3 color, float radius = kTestRadius) {
  // Both timers are zero here, so the full timers expected of a child cannot have been copied from
  // its parent.
  return Ball{position, velocity, radius, color, 0.0f, 0.0f};
}

TEST(SpawnChild, ChildrenWorkedOutByHand) {
  struct Case {
    std::string name;
    Ball parent;
    int32_t index;
    Vec3 expectedPosition, expectedVelocity, expectedColor;
  };
  // In the first case the raw direction is (0.44, 0.2, 0.242), of length 0.5405. Scaled to speed
  // 1.545 its x gives 0.44 / 0.5405 * 1.545 = 1.2577, and scaled to 2.5 radii, 0.425, it gives the
  // position offset 0.3460. In the last case red would pass 1: the grey parent's 0.5 rises by
  // 0.15, and the same rise from 0.9 would give 1.05.
  const Case cases[] = {
      {"parent at rest, index 0",
       parentBall({0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}),
       0,
       {0.3460f, 2.1573f, 0.1903f},
       {1.2577f, 0.5717f, 0.6917f},
       {1.0f, 1.0f, 0.65f}},
      {"moving parent, index 3",
       parentBall({1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}),
       3,
       {1.1602f, 0.3836f, 0.0881f},
       {0.7766f, 1.8596f, 0.4272f},
       {0.65f, 0.575f, 0.825f}},
      {"black parent: channels clamped up",
       parentBall({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}),
       0,
       {0.3460f, 0.1573f, 0.1903f},
       {1.2577f, 0.5717f, 0.6917f},
       {0.15f, 0.15f, 1.0f}},
      // Raw direction (0.53 - 1, 0.75 + 0.5 + 0.2, 0.2915 - 2) mixes the axes.
      {"mixed axes, red clamped down",
       parentBall({0.0f, 0.0f, 0.0f}, {1.0f, -2.0f, 1.0f}, {0.9f, 0.2f, 1.0f}),
       1,
       {-0.0872f, 0.2691f, -0.3171f},
       {-0.5179f, 1.5978f, -1.8826f},
       {1.0f, 0.32f, 0.65f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.name << ": parent " << c.parent << ", index " << c.index);
    const Ball child = spawnChild(c.parent, c.index);
    // The expected vectors are rounded to four decimals, so they can be off by 0.00005 before any
    // float error; the colours are exact decimals and take a tighter tolerance.
    EXPECT_TRUE(vecNear(child.position, c.expectedPosition, 1e-4f));
    EXPECT_TRUE(vecNear(child.velocity, c.expectedVelocity, 1e-4f));
    EXPECT_TRUE(vecNear(child.color, c.expectedColor, 1e-6f));
    EXPECT_EQ(child.radius, c.parent.radius);
    EXPECT_EQ(child.spawnCooldown, kSpawnCooldown);
    EXPECT_EQ(child.glow, kGlowTime);
  }
}

// A resting parent's child moves along (k, 0.2, 0.55 k), so k = 0.2 * v.x / v.y.
TEST(SpawnChild, CycleTermRepeatsEverySevenSpawns) {
  // The term is 0.44 + 0.09 * (index % 7): index 3 gives 0.71, index 7 is back at 0.44.
  const float expectedCycle[] = {0.44f, 0.53f, 0.62f, 0.71f, 0.80f, 0.89f, 0.98f};
  const Ball parent = parentBall({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  // Indices 0 to 21 cover three full cycles and the first step of a fourth.
  for (int32_t index = 0; index < 22; ++index) {
    const Ball child = spawnChild(parent, index);
    // Dividing by y cancels the common factor that scales the direction to the child's speed.
    const float cycle = 0.2f * child.velocity.x / child.velocity.y;
    EXPECT_NEAR(cycle, expectedCycle[index % 7], 1e-5f) << "index " << index;
    EXPECT_NEAR(child.velocity.z, 0.55f * cycle * child.velocity.y / 0.2f, 1e-5f)
        << "index " << index;
  }
  EXPECT_EQ(spawnChild(parent, 7), spawnChild(parent, 0));
  // 1000005 = 7 * 142857 + 6, so it must match index 6.
  EXPECT_EQ(spawnChild(parent, 1000005), spawnChild(parent, 6));
}

TEST(SpawnChild, ChildSpeedAndOffset) {
  struct Case {
    Vec3 parentVelocity;
    float radius;
    float expectedSpeed;
  };
  // A parent slower than 0.5 gives a child speed of 1.545; from 0.5 up the child gets 1.03 times
  // the parent's speed, so 0.49 gives 1.545 but 0.5 gives 0.515. The row with radius 0.3 shows
  // that offset and size follow the parent's radius, not a constant.
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, 0.17f, 1.545f},  {{0.0f, 0.49f, 0.0f}, 0.17f, 1.545f},
      {{0.5f, 0.0f, 0.0f}, 0.17f, 0.515f},  {{0.3f, 0.0f, 0.4f}, 0.17f, 0.515f},
      {{0.0f, 0.0f, -4.2f}, 0.17f, 4.326f}, {{-1.2f, 1.6f, 0.0f}, 0.3f, 2.06f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "parent velocity " << c.parentVelocity << ", radius " << c.radius);
    const Ball parent =
        parentBall({0.5f, -1.0f, 2.0f}, c.parentVelocity, {0.5f, 0.5f, 0.5f}, c.radius);
    const Ball child = spawnChild(parent, 2);
    EXPECT_NEAR(length(child.velocity), c.expectedSpeed, 1e-5f);
    const Vec3 offset{child.position.x - parent.position.x, child.position.y - parent.position.y,
                      child.position.z - parent.position.z};
    EXPECT_NEAR(length(offset), 2.5f * c.radius, 1e-5f);
    // The dot product equals the product of the lengths only when both vectors point the same way;
    // an opposite offset would give its negative.
    EXPECT_NEAR(
        offset.x * child.velocity.x + offset.y * child.velocity.y + offset.z * child.velocity.z,
        length(offset) * length(child.velocity), 1e-5f)
        << "the child leaves along its own velocity";
    EXPECT_EQ(child.radius, c.radius);
  }
}

// A raw direction of (0, 0, 0) has no direction: the child goes straight up.
TEST(SpawnChild, DegenerateDirectionGoesUp) {
  // x: 0.44 - v.z = 0, z: 0.242 + v.y = 0, y: 0.75 v.x + 0.0605 + 0.2 = 0.
  const Ball parent =
      parentBall({0.0f, 0.0f, 0.0f}, {-0.3473333f, -0.242f, 0.44f}, {1.0f, 1.0f, 1.0f});
  // The rounded x velocity leaves about 2.5e-8 in the raw y, so the direction is only nearly zero.
  const Ball child = spawnChild(parent, 0);
  EXPECT_NEAR(child.velocity.x, 0.0f, 1e-6f);
  EXPECT_GT(child.velocity.y, 0.0f);
  EXPECT_NEAR(child.velocity.z, 0.0f, 1e-6f);
  EXPECT_NEAR(child.position.y, 2.5f * kTestRadius, 1e-6f);
}

}  // namespace
