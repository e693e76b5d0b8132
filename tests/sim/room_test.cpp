// Tests of the walls, floor, ceiling and exit windows: inclusive window edges, strict wall
// overlap, bounce by sign, corners, and the order of the six wall tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "sim/room.h"
#include "sim/state.h"
#include "tests/sim/sim_test_support.h"

namespace {

constexpr float kGlowBefore = 0.04f;  // a glow still running down, to see whether it is set

// A smaller room with large windows, where the floor bounce can move a ball into the
// z window's square: it shows in which order the tests see the ball.
constexpr RoomBounds kSmallRoom{-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 0.9f};

// The x at which x - radius equals the x-min bound exactly in single precision.
float xTouchingMinWall(float radius) {
  float x = kRoom.xMin + radius;
  for (int32_t tries = 0; tries < 8 && x - radius != kRoom.xMin; ++tries) {
    x = std::nextafter(x, x - radius < kRoom.xMin ? 1.0f : -10.0f);
  }
  return x;
}

struct RoomCase {
  std::string name;
  Vec3 position;
  Vec3 velocity;
  int32_t expectedResult;
  Vec3 expectedPosition;
  Vec3 expectedVelocity;
  float expectedGlow;
  RoomBounds room = kRoom;
};

// Runs one case and compares every field the call may write.
void checkRoomCase(const RoomCase& c) {
  SCOPED_TRACE(::testing::Message()
               << c.name << ": position " << c.position << ", velocity " << c.velocity);
  Ball ball = makeBall(c.position, c.velocity, 0.0f, kGlowBefore);
  const int32_t result = collideWithRoom(ball, c.room.xMin, c.room.xMax, c.room.yMin, c.room.yMax,
                                         c.room.zMin, c.room.zMax, c.room.windowHalf);
  EXPECT_EQ(result, c.expectedResult);
  EXPECT_EQ(ball.position, c.expectedPosition);
  EXPECT_EQ(ball.velocity, c.expectedVelocity);
  EXPECT_EQ(ball.glow, c.expectedGlow);
  EXPECT_EQ(ball.radius, kTestRadius);
  EXPECT_EQ(ball.spawnCooldown, 0.0f);
}

TEST(CollideWithRoom, Cases) {
  const float r = kTestRadius;
  const float touchX = xTouchingMinWall(r);
  ASSERT_EQ(touchX - r, kRoom.xMin) << "no x found that touches the wall exactly";
  const RoomCase cases[] = {
      {"window corner is inside (inclusive)",
       {-4.04f, 0.58f, -0.58f},
       {-1.0f, 0.2f, 0.3f},
       kWindowXMin,
       {-4.04f, 0.58f, -0.58f},
       {-1.0f, 0.2f, 0.3f},
       kGlowBefore},
      {"just above the window bounces",
       {-4.04f, 0.581f, -0.58f},
       {-1.0f, 0.2f, 0.3f},
       kNoExit,
       {kRoom.xMin + r, 0.581f, -0.58f},
       {1.0f, 0.2f, 0.3f},
       kGlowTime},
      {"exact touch is no hit",
       {touchX, 1.5f, 1.0f},
       {-1.0f, 0.0f, 0.0f},
       kNoExit,
       {touchX, 1.5f, 1.0f},
       {-1.0f, 0.0f, 0.0f},
       kGlowBefore},
      {"overlap while moving away keeps velocity",
       {4.1f, 1.5f, 0.0f},
       {-1.0f, 0.3f, 0.2f},
       kNoExit,
       {kRoom.xMax - r, 1.5f, 0.0f},
       {-1.0f, 0.3f, 0.2f},
       kGlowTime},
      {"overlap x min while moving away keeps velocity",
       {-4.1f, -1.5f, 2.0f},
       {0.7f, -0.3f, 0.2f},
       kNoExit,
       {kRoom.xMin + r, -1.5f, 2.0f},
       {0.7f, -0.3f, 0.2f},
       kGlowTime},
      {"corner x min, y min, z min",
       {-4.1f, -2.6f, -3.3f},
       {-1.0f, -2.0f, -3.0f},
       kNoExit,
       {kRoom.xMin + r, kRoom.yMin + r, kRoom.zMin + r},
       {1.0f, 2.0f, 3.0f},
       kGlowTime},
      {"corner x min, y min, z min, all moving away",
       {-4.1f, -2.6f, -3.3f},
       {1.0f, 2.0f, 3.0f},
       kNoExit,
       {kRoom.xMin + r, kRoom.yMin + r, kRoom.zMin + r},
       {1.0f, 2.0f, 3.0f},
       kGlowTime},
      {"corner x max, y max, z max, mixed signs",
       {4.1f, 2.6f, 3.3f},
       {1.0f, -2.0f, -3.0f},
       kNoExit,
       {kRoom.xMax - r, kRoom.yMax - r, kRoom.zMax - r},
       {-1.0f, -2.0f, -3.0f},
       kGlowTime},
      {"edge x min, z max outside the windows",
       {-4.1f, 1.0f, 3.3f},
       {-1.0f, 0.0f, 1.0f},
       kNoExit,
       {kRoom.xMin + r, 1.0f, kRoom.zMax - r},
       {1.0f, 0.0f, -1.0f},
       kGlowTime},
      {"x max window",
       {4.1f, -0.3f, 0.58f},
       {1.0f, 0.0f, 0.0f},
       kWindowXMax,
       {4.1f, -0.3f, 0.58f},
       {1.0f, 0.0f, 0.0f},
       kGlowBefore},
      {"z min window",
       {-0.58f, 0.58f, -3.3f},
       {0.0f, 0.0f, -1.0f},
       kWindowZMin,
       {-0.58f, 0.58f, -3.3f},
       {0.0f, 0.0f, -1.0f},
       kGlowBefore},
      {"z max window, velocity not reflected",
       {0.5f, -0.5f, 3.3f},
       {0.2f, 0.1f, 1.5f},
       kWindowZMax,
       {0.5f, -0.5f, 3.3f},
       {0.2f, 0.1f, 1.5f},
       kGlowBefore},
      {"z window edge just outside",
       {0.581f, 0.0f, 3.3f},
       {0.2f, 0.1f, 1.5f},
       kNoExit,
       {0.581f, 0.0f, kRoom.zMax - r},
       {0.2f, 0.1f, -1.5f},
       kGlowTime},
      {"floor under the window centre",
       {0.0f, -2.6f, 0.0f},
       {0.0f, -1.0f, 0.0f},
       kNoExit,
       {0.0f, kRoom.yMin + r, 0.0f},
       {0.0f, 1.0f, 0.0f},
       kGlowTime},
      {"ceiling over the window centre",
       {0.0f, 2.6f, 0.0f},
       {0.0f, 1.0f, 0.0f},
       kNoExit,
       {0.0f, kRoom.yMax - r, 0.0f},
       {0.0f, -1.0f, 0.0f},
       kGlowTime},
      {"inside the room nothing changes",
       {1.0f, 2.0f, -3.0f},
       {1.0f, 1.0f, 1.0f},
       kNoExit,
       {1.0f, 2.0f, -3.0f},
       {1.0f, 1.0f, 1.0f},
       kGlowBefore},
      // In the small room the floor bounce moves y into the z window's square: the z test
      // sees it and the ball leaves, the floor bounce staying applied and glow untouched.
      {"z window judged after the floor bounce",
       {0.5f, -0.95f, -0.95f},
       {0.0f, -1.0f, -1.0f},
       kWindowZMin,
       {0.5f, kSmallRoom.yMin + r, -0.95f},
       {0.0f, 1.0f, -1.0f},
       kGlowBefore,
       kSmallRoom},
      // The x window is judged on the incoming y, before the floor bounce.
      {"x window judged before the floor bounce",
       {-0.95f, -0.95f, 0.0f},
       {-1.0f, -1.0f, 0.0f},
       kNoExit,
       {kSmallRoom.xMin + r, kSmallRoom.yMin + r, 0.0f},
       {1.0f, 1.0f, 0.0f},
       kGlowTime,
       kSmallRoom},
  };
  for (const RoomCase& c : cases) checkRoomCase(c);
}

}  // namespace
