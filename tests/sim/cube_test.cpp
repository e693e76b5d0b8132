// Tests of the cube: matrix product, rotation axes and order, safeNormalize, and the
// ball-cube collision (shallow and deep contact, ties, spin, speed rule, turned cube).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "sim/cube.h"
#include "sim/state.h"
#include "tests/sim/sim_test_support.h"

namespace {

const Vec3 kNoSpin{0.0f, 0.0f, 0.0f};
const Mat3 kIdentity{{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// R * v, written out independently of the code under test.
Vec3 apply(const Mat3& r, const Vec3& v) {
  return {r.m[0] * v.x + r.m[1] * v.y + r.m[2] * v.z, r.m[3] * v.x + r.m[4] * v.y + r.m[5] * v.z,
          r.m[6] * v.x + r.m[7] * v.y + r.m[8] * v.z};
}

TEST(Mat3Mul, RowTimesColumn) {
  const Mat3 a{{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f}};
  const Mat3 b{{9.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f}};
  EXPECT_EQ(mat3Mul(a, b).m, (std::array<float, 9>{30.0f, 24.0f, 18.0f, 84.0f, 69.0f, 54.0f, 138.0f,
                                                   114.0f, 90.0f}));
  EXPECT_EQ(mat3Mul(b, a).m, (std::array<float, 9>{90.0f, 114.0f, 138.0f, 54.0f, 69.0f, 84.0f,
                                                   18.0f, 24.0f, 30.0f}));
  EXPECT_EQ(mat3Mul(kIdentity, a), a);
}

TEST(CubeRotation, AxesAndOrder) {
  struct Case {
    Vec3 angles, local, expectedWorld;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, {0.3f, -0.2f, 0.7f}, {0.3f, -0.2f, 0.7f}},
      {{90.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
      {{0.0f, 90.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
      {{0.0f, 0.0f, 90.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      {{180.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {0.0f, -1.0f, -1.0f}},
      // Rx * Ry: local x goes to -z by y, then to +y by x (Ry * Rx would leave it at -z).
      {{90.0f, 90.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      // Ry * Rz: local x goes to y by z and stays (Rz * Ry would give -z).
      {{0.0f, 90.0f, 90.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      // Rx * Rz: local x goes to y by z, then to z by x.
      {{90.0f, 0.0f, 90.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "angles " << c.angles << ", local " << c.local);
    EXPECT_TRUE(vecNear(apply(cubeRotation(c.angles), c.local), c.expectedWorld, 1e-6f));
  }
}

TEST(SafeNormalize, Cases) {
  struct Case {
    Vec3 input, expected;
  };
  const Case cases[] = {
      {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},  {{0.0f, -5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
      {{2e-5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, {{1e-6f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},  {{0.0f, 0.0f, -1e-6f}, {0.0f, 1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "input " << c.input);
    EXPECT_TRUE(vecNear(safeNormalize(c.input), c.expected, 1e-6f));
  }
}

struct CubeCase {
  std::string name;
  Vec3 position;
  Vec3 velocity;
  Vec3 spin;
  bool expectedHit;
  Vec3 expectedPosition;
  Vec3 expectedVelocity;
  float radius = kTestRadius;
  float halfSize = kCubeHalfSize;
};

constexpr float kGlowBefore = 0.03f;

// Runs one case against the unturned cube; a miss must leave the ball as it was.
void checkCubeCase(const CubeCase& c) {
  SCOPED_TRACE(::testing::Message() << c.name << ": position " << c.position << ", velocity "
                                    << c.velocity << ", spin " << c.spin);
  Ball ball = makeBall(c.position, c.velocity, 0.4f, kGlowBefore);
  ball.radius = c.radius;
  const Ball before = ball;
  const bool hit = collideWithCube(ball, kIdentity, c.halfSize, c.spin);
  ASSERT_EQ(hit, c.expectedHit);
  if (!hit) {
    EXPECT_EQ(ball, before);
    return;
  }
  EXPECT_TRUE(vecNear(ball.position, c.expectedPosition, 1e-5f));
  EXPECT_TRUE(vecNear(ball.velocity, c.expectedVelocity, 1e-5f));
  EXPECT_EQ(ball.glow, kGlowTime);
  EXPECT_EQ(ball.spawnCooldown, before.spawnCooldown);
  EXPECT_EQ(ball.radius, before.radius);
}

TEST(CollideWithCube, Cases) {
  const Vec3 spinZ{0.0f, 0.0f, 1.0f};
  const float touchX = 1.25f;  // box 1, radius 0.25: d = r exactly, all values exact
  const CubeCase cases[] = {
      {"shallow, approaching",
       {1.1f, 0.0f, 0.0f},
       {-2.0f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {1.222f, 0.0f, 0.0f},
       {2.0f, 0.0f, 0.0f}},
      {"shallow, moving away: pushed, not reflected",
       {1.1f, 0.0f, 0.0f},
       {2.0f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {1.222f, 0.0f, 0.0f},
       {2.0f, 0.0f, 0.0f}},
      {"moving along the face: vn = 0 is no approach",
       {0.0f, 1.1f, 0.0f},
       {0.5f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {0.0f, 1.222f, 0.0f},
       {0.5f, 0.0f, 0.0f}},
      {"too far", {1.3f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}, kNoSpin, false, {}, {}},
      {"exact touch counts",
       {touchX, 0.0f, 0.0f},
       {-2.0f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {1.252f, 0.0f, 0.0f},
       {2.0f, 0.0f, 0.0f},
       0.25f,
       1.0f},
      {"one step beyond touch",
       {std::nextafter(touchX, 2.0f), 0.0f, 0.0f},
       {-2.0f, 0.0f, 0.0f},
       kNoSpin,
       false,
       {},
       {},
       0.25f,
       1.0f},
      {"near a corner, diagonal normal",
       {1.15f, 1.15f, 0.0f},
       {-2.0f, -2.0f, 0.0f},
       kNoSpin,
       true,
       {1.05f + 0.172f / std::sqrt(2.0f), 1.05f + 0.172f / std::sqrt(2.0f), 0.0f},
       {2.0f, 2.0f, 0.0f}},
      // A shallow contact here would push along the diagonal.
      {"within 0.001 of an edge is deep: x wins the tie",
       {1.0504f, 1.0504f, 0.0f},
       {-2.0f, -2.0f, 0.0f},
       kNoSpin,
       true,
       {1.222f, 1.0504f, 0.0f},
       {2.0f, -2.0f, 0.0f}},
      {"deep at the centre: x wins the three-way tie",
       {0.0f, 0.0f, 0.0f},
       {-2.0f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {1.222f, 0.0f, 0.0f},
       {2.0f, 0.0f, 0.0f}},
      {"deep, y least, negative side",
       {0.0f, -0.5f, 0.3f},
       {0.0f, 2.0f, 0.0f},
       kNoSpin,
       true,
       {0.0f, -1.222f, 0.3f},
       {0.0f, -2.0f, 0.0f}},
      {"deep, y and z tie: y wins",
       {0.0f, 0.5f, -0.5f},
       {0.0f, -2.0f, 0.0f},
       kNoSpin,
       true,
       {0.0f, 1.222f, -0.5f},
       {0.0f, 2.0f, 0.0f}},
      {"deep, z least",
       {0.2f, -0.3f, -0.9f},
       {0.0f, 0.0f, 2.0f},
       kNoSpin,
       true,
       {0.2f, -0.3f, -1.222f},
       {0.0f, 0.0f, -2.0f}},
      {"slow rebound raised to 1.1",
       {1.1f, 0.0f, 0.0f},
       {-0.5f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {1.222f, 0.0f, 0.0f},
       {1.1f, 0.0f, 0.0f}},
      {"fast rebound lowered to 4.2",
       {1.1f, 0.0f, 0.0f},
       {-6.0f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {1.222f, 0.0f, 0.0f},
       {4.2f, 0.0f, 0.0f}},
      {"stalled rebound gets the fixed velocity",
       {1.1f, 0.0f, 0.0f},
       {-5e-5f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {1.222f, 0.0f, 0.0f},
       {1.2f, 0.8f, 1.0f}},
      {"slow ball moving away keeps its speed",
       {1.1f, 0.0f, 0.0f},
       {0.2f, 0.0f, 0.0f},
       kNoSpin,
       true,
       {1.222f, 0.0f, 0.0f},
       {0.2f, 0.0f, 0.0f}},
      {"spin adds to the normal speed",
       {0.5f, 1.1f, 0.0f},
       {0.0f, -2.0f, 0.0f},
       spinZ,
       true,
       {0.5f, 1.222f, 0.0f},
       {0.0f, 2.35f, 0.0f}},
      {"tangential surface velocity cancels",
       {1.1f, 0.0f, 0.0f},
       {-2.0f, 0.0f, 0.0f},
       spinZ,
       true,
       {1.222f, 0.0f, 0.0f},
       {2.0f, 0.0f, 0.0f}},
      {"spin slows the rebound where the surface recedes",
       {-0.5f, 1.1f, 0.0f},
       {0.0f, -2.0f, 0.0f},
       spinZ,
       true,
       {-0.5f, 1.222f, 0.0f},
       {0.0f, 1.65f, 0.0f}},
      {"spin about y on the +x face",
       {1.1f, 0.0f, 0.5f},
       {-2.0f, 0.0f, 0.0f},
       {0.0f, 1.0f, 0.0f},
       true,
       {1.222f, 0.0f, 0.5f},
       {2.35f, 0.0f, 0.0f}},
      {"spin about x on the +z face",
       {0.0f, 0.5f, 1.1f},
       {0.0f, 0.0f, -2.0f},
       {1.0f, 0.0f, 0.0f},
       true,
       {0.0f, 0.5f, 1.222f},
       {0.0f, 0.0f, 2.35f}},
      // Surface velocity (-0.15149, 0.21561, -0.24376): only its x part acts.
      {"the game's spin on the +x face",
       {1.1f, 0.4f, -0.3f},
       {-2.0f, 0.5f, 0.1f},
       kCubeSpin,
       true,
       {1.222f, 0.4f, -0.3f},
       {1.69701f, 0.5f, 0.1f}},
      // Resting on the top face where the surface moves up through the ball: the spin
      // alone makes it approach, and the rebound is raised to the minimum speed.
      {"spin drives a resting ball away",
       {0.5f, 1.1f, 0.0f},
       {0.0f, 0.0f, 0.0f},
       spinZ,
       true,
       {0.5f, 1.222f, 0.0f},
       {0.0f, 1.1f, 0.0f}},
  };
  for (const CubeCase& c : cases) checkCubeCase(c);
}

// The collision happens in the cube's own frame: a contact on the local +x face of a
// turned cube gives the turned results of the unturned case.
TEST(CollideWithCube, TurnedCubeActsInItsOwnFrame) {
  const Vec3 anglesList[] = {{30.0f, 0.0f, 0.0f},
                             {0.0f, 75.0f, 0.0f},
                             {0.0f, 0.0f, 140.0f},
                             {37.0f, 52.0f, 23.0f},
                             {200.0f, 310.0f, 95.0f}};
  for (const Vec3& angles : anglesList) {
    SCOPED_TRACE(::testing::Message() << "angles " << angles);
    const Mat3 rotation = cubeRotation(angles);
    Ball ball =
        makeBall(apply(rotation, {1.1f, 0.2f, -0.3f}), apply(rotation, {-2.0f, 0.5f, 0.0f}));
    ASSERT_TRUE(collideWithCube(ball, rotation, kCubeHalfSize, kNoSpin));
    EXPECT_TRUE(vecNear(ball.position, apply(rotation, {1.222f, 0.2f, -0.3f}), 1e-5f));
    EXPECT_TRUE(vecNear(ball.velocity, apply(rotation, {2.0f, 0.5f, 0.0f}), 1e-5f));

    // A ball off the local +x face by more than a radius misses, wherever that lies.
    Ball far = makeBall(apply(rotation, {1.25f, 0.0f, 0.0f}), {-2.0f, 0.0f, 0.0f});
    EXPECT_FALSE(collideWithCube(far, rotation, kCubeHalfSize, kNoSpin));
  }
}

// The spin acts about the world axes at the world contact point: a cube turned a quarter
// turn about z is the same box, so the spin case gives the same numbers.
TEST(CollideWithCube, SpinOnATurnedCubeUsesWorldContact) {
  const Mat3 rotation = cubeRotation({0.0f, 0.0f, 90.0f});
  Ball ball = makeBall({0.5f, 1.1f, 0.0f}, {0.0f, -2.0f, 0.0f});
  ASSERT_TRUE(collideWithCube(ball, rotation, kCubeHalfSize, {0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(vecNear(ball.position, {0.5f, 1.222f, 0.0f}, 1e-5f));
  EXPECT_TRUE(vecNear(ball.velocity, {0.0f, 2.35f, 0.0f}, 1e-5f));
}

}  // namespace
