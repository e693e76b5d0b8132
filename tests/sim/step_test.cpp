// Tests of the frame step: turning and the wrap at 360, timers, dt = 0, exits, the spawn
// rule under the ball cap, the order of the new list, and the winner.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/cube.h"
#include "sim/spawn.h"
#include "sim/state.h"
#include "sim/step.h"
#include "tests/sim/invariants.h"
#include "tests/sim/sim_test_support.h"

namespace {

// checkCapCase and the cap test after it recognize resting balls by exact equality with this
// position, so nothing in a step may move a ball placed here.
const Vec3 kRestingSpot{3.0f, 2.0f, 2.0f};  // clear of the walls and the cube
const Vec3 kCubeContact{1.1f, 0.0f, 0.0f};  // overlaps the cube's +x face
const Vec3 kTowardCube{-2.0f, 0.0f, 0.0f};
const Vec3 kInXMinWindow{-4.1f, 0.0f, 0.0f};  // overlaps the x-min wall inside its window
const Vec3 kOutward{-1.0f, 0.0f, 0.0f};

// A still ball away from everything, its cooldown running.
Ball restingBall() {
  // Zero velocity keeps the position bit for bit the same whatever dt is.
  return makeBall(kRestingSpot, {0.0f, 0.0f, 0.0f}, 0.5f, 0.0f);
}
// A ball pressed against the cube's +x face.
Ball cubeHitter(float spawnCooldown = 0.0f) {
  return makeBall(kCubeContact, kTowardCube, spawnCooldown);
}
// A ball leaving through the x-min window in any step.
Ball leaver() {
  // It already overlaps the wall and moves outward, so even a step of 0.01 s takes it out.
  return makeBall(kInXMinWindow, kOutward);
}

// An angle a with a + dt * rate landing on exactly 360 in single precision.
float angleLandingOn360(float rate, float dt) {
  // The subtraction rounds, so adding the turn back may miss 360 by a bit. The loop then moves the
  // angle one representable float at a time toward the target, for at most 16 tries; 400 and 0
  // only give the direction.
  float angle = 360.0f - dt * rate;
  for (int32_t tries = 0; tries < 16 && angle + dt * rate != 360.0f; ++tries) {
    angle = std::nextafter(angle, angle + dt * rate < 360.0f ? 400.0f : 0.0f);
  }
  return angle;
}

TEST(StepSimulation, TurnsAndWrapsOnceAbove360) {
  struct Case {
    std::string name;
    Vec3 angles;
    float viewYaw;
    float dt;
    Vec3 expectedAngles;
    float expectedYaw;
  };
  const float dt = 0.05f;
  const Vec3 landing{angleLandingOn360(37.0f, dt), angleLandingOn360(52.0f, dt),
                     angleLandingOn360(23.0f, dt)};
  const float landingYaw = angleLandingOn360(7.5f, dt);
  // The search gives up silently after its tries, so the result for the y rate is checked before
  // the table uses it.
  ASSERT_EQ(landing.y + dt * 52.0f, 360.0f) << "no angle found that lands on 360";
  // At dt = 0.05 the turns are 1.85, 2.6 and 1.15 degrees for the cube and 0.375 for the view.
  // Going past 360 takes off one full turn: 359 + 2.6 = 361.6 becomes 1.6. The wrap applies
  // strictly above 360, so 360 itself stays.
  const Case cases[] = {
      {"one step from the start", {0.0f, 0.0f, 0.0f}, 0.0f, dt, {1.85f, 2.6f, 1.15f}, 0.375f},
      {"y past 360 wraps", {10.0f, 359.0f, 20.0f}, 100.0f, dt, {11.85f, 1.6f, 21.15f}, 100.375f},
      {"all four past 360 wrap",
       {359.0f, 358.0f, 359.5f},
       359.9f,
       dt,
       {0.85f, 0.6f, 0.65f},
       0.275f},
      {"landing on exactly 360 stays 360",
       landing,
       landingYaw,
       dt,
       {360.0f, 360.0f, 360.0f},
       360.0f},
      {"360 is taken past by the next step",
       {360.0f, 360.0f, 360.0f},
       360.0f,
       dt,
       {1.85f, 2.6f, 1.15f},
       0.375f},
      {"dt = 0 leaves 360 alone",
       {360.0f, 0.0f, 180.0f},
       360.0f,
       0.0f,
       {360.0f, 0.0f, 180.0f},
       360.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": angles " << c.angles << ", viewYaw "
                                      << c.viewYaw << ", dt " << c.dt);
    SimState state = stateWithBalls({restingBall()});
    state.cubeAngles = c.angles;
    state.viewYaw = c.viewYaw;
    stepSimulation(state, c.dt);
    // Floats near 360 lie about 0.00003 apart, so the tolerance allows a few roundings, yet an
    // angle wrapped to 0 in place of 360 still fails.
    EXPECT_TRUE(vecNear(state.cubeAngles, c.expectedAngles, 1e-4f));
    EXPECT_NEAR(state.viewYaw, c.expectedYaw, 1e-4f);
  }
}

TEST(StepSimulation, TimersRunDownToZero) {
  struct Case {
    float spawnCooldown, glow, dt, expectedCooldown, expectedGlow;
  };
  // The first row would reach 0.03 - 0.05 = -0.02 and must stop at 0; the last has dt = 0 and must
  // change nothing.
  const Case cases[] = {
      {0.03f, 0.03f, 0.05f, 0.0f, 0.0f}, {0.5f, 0.1f, 0.05f, 0.45f, 0.05f},
      {0.05f, 0.05f, 0.05f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.05f, 0.0f, 0.0f},
      {0.8f, 0.1f, 0.0f, 0.8f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "spawnCooldown " << c.spawnCooldown << ", glow " << c.glow << ", dt " << c.dt);
    SimState state =
        stateWithBalls({makeBall(kRestingSpot, {0.0f, 0.0f, 0.0f}, c.spawnCooldown, c.glow)});
    stepSimulation(state, c.dt);
    ASSERT_EQ(state.balls.size(), 1u);
    EXPECT_NEAR(state.balls[0].spawnCooldown, c.expectedCooldown, 1e-6f);
    EXPECT_NEAR(state.balls[0].glow, c.expectedGlow, 1e-6f);
    // The tolerance above would accept a tiny negative timer, so the lower bound is checked
    // separately.
    EXPECT_GE(state.balls[0].spawnCooldown, 0.0f);
    EXPECT_GE(state.balls[0].glow, 0.0f);
  }
}

TEST(StepSimulation, MovesByVelocityTimesDt) {
  SimState state = stateWithBalls({makeBall({1.0f, 2.0f, -2.0f}, {1.5f, -0.5f, 2.0f})});
  // The expected position is start + velocity * 0.04; for x, 1.0 + 1.5 * 0.04 = 1.06.
  stepSimulation(state, 0.04f);
  EXPECT_TRUE(vecNear(state.balls[0].position, {1.06f, 1.98f, -1.92f}, 1e-6f));
}

// With dt = 0 nothing turns, runs down or moves, but both collisions still push out.
TEST(StepSimulation, ZeroDtStillCollides) {
  // The first ball overlaps the x-max wall away from its window, the second overlaps the cube and
  // the third touches nothing.
  SimState state = stateWithBalls({makeBall({4.1f, 1.5f, 1.0f}, {1.0f, 0.0f, 0.0f}, 0.5f, 0.0f),
                                   makeBall(kCubeContact, {0.0f, 0.0f, 0.0f}, 0.5f, 0.0f),
                                   makeBall(kRestingSpot, {0.3f, 0.2f, 0.1f}, 0.5f, 0.05f)});
  state.cubeAngles = {10.0f, 20.0f, 30.0f};
  state.viewYaw = 40.0f;
  // The rotation can be taken before the step because dt = 0 leaves the angles as they are.
  const Mat3 rotation = cubeRotation(state.cubeAngles);
  // A copy taken before the step goes through the cube collision on its own. The ball in the state
  // must then match it exactly, which shows that the step uses the same rotation, size and spin.
  Ball expectedOnCube = state.balls[1];
  collideWithCube(expectedOnCube, rotation, kCubeHalfSize, kCubeSpin);

  stepSimulation(state, 0.0f);
  EXPECT_EQ(state.cubeAngles, (Vec3{10.0f, 20.0f, 30.0f}));
  EXPECT_EQ(state.viewYaw, 40.0f);
  ASSERT_EQ(state.balls.size(), 3u);
  EXPECT_EQ(state.balls[0].position, (Vec3{kRoom.xMax - kTestRadius, 1.5f, 1.0f}));
  EXPECT_EQ(state.balls[0].velocity, (Vec3{-1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(state.balls[0].glow, kGlowTime);
  EXPECT_EQ(state.balls[1], expectedOnCube);
  EXPECT_EQ(state.balls[1].glow, kGlowTime);
  EXPECT_EQ(state.balls[2].position, kRestingSpot);
  EXPECT_EQ(state.balls[2].glow, 0.05f);
  // Both sides of the spawn rule meet here: the second ball does hit the cube, but its cooldown of
  // 0.5 has not moved, so no child may appear.
  for (const Ball& ball : state.balls) EXPECT_EQ(ball.spawnCooldown, 0.5f);
  EXPECT_EQ(state.spawnCount, 0) << "no cooldown has run out";
}

TEST(StepSimulation, ExitsAreCountedOncePerWindow) {
  struct Case {
    Vec3 position, velocity;
    int32_t expectedWindow;
  };
  // Each ball covers 0.1 along its window's axis in the 0.05 s step, for example from x = -4.0 to
  // -4.1, and so reaches the wall inside the opening.
  const Case cases[] = {
      {{-4.0f, 0.3f, -0.3f}, {-2.0f, 0.0f, 0.0f}, kWindowXMin},
      {{4.0f, -0.5f, 0.5f}, {2.0f, 0.0f, 0.0f}, kWindowXMax},
      {{0.5f, 0.5f, -3.2f}, {0.0f, 0.0f, -2.0f}, kWindowZMin},
      {{-0.2f, 0.0f, 3.2f}, {0.0f, 0.3f, 2.0f}, kWindowZMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "position " << c.position << ", velocity " << c.velocity);
    // The resting ball stays behind, so the exit does not empty the list and end the game.
    SimState state = stateWithBalls({restingBall(), makeBall(c.position, c.velocity)});
    stepSimulation(state, 0.05f);
    std::array<int32_t, 4> expectedExits{0, 0, 0, 0};
    // Window ids double as indexes into the exit counts.
    expectedExits[c.expectedWindow] = 1;
    EXPECT_EQ(state.windowExits, expectedExits);
    EXPECT_EQ(state.lostCount, 1);
    EXPECT_EQ(state.balls.size(), 1u);
    EXPECT_FALSE(state.gameOver);
  }
}

TEST(StepSimulation, CooldownEndingThisStepAllowsASpawn) {
  SimState state = stateWithBalls({cubeHitter(0.03f)});
  // The 0.03 s left is less than the 0.05 s step. The spawn happens only if timers run down before
  // hits are judged.
  stepSimulation(state, 0.05f);
  EXPECT_EQ(state.spawnCount, 1);
  ASSERT_EQ(state.balls.size(), 2u);
  // The cooldown restarts at its full value; none of this step's time is taken off it.
  EXPECT_EQ(state.balls[0].spawnCooldown, kSpawnCooldown);
}

// A hit that may not spawn leaves the spawn state alone, its cooldown included.
TEST(StepSimulation, RefusedHitsChangeNoSpawnState) {
  struct Case {
    std::string name;
    float spawnCooldown;
    bool maxReached;
  };
  // The first row is refused by its timer alone, the second by the flag alone, though the room
  // holds a single ball.
  const Case cases[] = {{"cooldown still running", 0.3f, false},
                        {"cap reached earlier", 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimState state = stateWithBalls({cubeHitter(c.spawnCooldown)});
    state.maxReached = c.maxReached;
    stepSimulation(state, 0.01f);
    EXPECT_EQ(state.spawnCount, 0);
    ASSERT_EQ(state.balls.size(), 1u);
    EXPECT_NEAR(state.balls[0].spawnCooldown,
                c.spawnCooldown > 0.0f ? c.spawnCooldown - 0.01f : 0.0f, 1e-6f);
    EXPECT_EQ(state.balls[0].glow, kGlowTime) << "the hit itself happened";
    EXPECT_EQ(state.maxReached, c.maxReached);
  }
}

// Children follow the survivors in spawn order, each made from its parent after the
// bounce with the running spawn count.
TEST(StepSimulation, ChildrenFollowSurvivorsInSpawnOrder) {
  // Once the leaver is gone, the survivors sit at 0, 1 and 2 with the second hitter at 2, and the
  // children follow at 3 and 4: 4 - 1 + 2 = 5 balls.
  SimState state = stateWithBalls(
      {cubeHitter(), restingBall(), leaver(), makeBall({0.0f, -1.1f, 0.2f}, {0.3f, 2.0f, 0.0f})});
  state.spawnCount = 9;
  stepSimulation(state, 0.01f);
  ASSERT_EQ(state.balls.size(), 5u);
  EXPECT_EQ(state.spawnCount, 11);
  EXPECT_EQ(state.balls[1].position, kRestingSpot);
  // The parent is read after the step, so the child must come from its bounced position and
  // velocity. The count passed is the one before the increment: 9 for the first child and 10 for
  // the second, which ends at 11.
  EXPECT_EQ(state.balls[3], spawnChild(state.balls[0], 9));
  EXPECT_EQ(state.balls[4], spawnChild(state.balls[2], 10));
  EXPECT_EQ(state.balls[0].spawnCooldown, kSpawnCooldown);
  EXPECT_EQ(state.balls[2].spawnCooldown, kSpawnCooldown);
}

// The first three counts add up to the starting list. Restarts can exceed children by one, because
// the refused hit that sets the cap flag restarts its cooldown too.
struct CapCase {
  std::string name;
  int32_t resting, leaving, hitting;
  int32_t expectedChildren;
  int32_t expectedRestarts;  // hitters, in list order, whose cooldown restarts
  bool expectedMaxReached;
};

// Interleaves the three kinds so that leavers come before and between the hitters.
std::vector<Ball> capBalls(const CapCase& c) {
  std::vector<Ball> balls;
  int32_t resting = c.resting, leaving = c.leaving, hitting = c.hitting;
  // Each round adds one ball of each kind that is still left, as leaver, hitter, resting. With 53,
  // 2 and 5 the list begins L H R L H R H R.
  while (resting + leaving + hitting > 0) {
    // The comma operator keeps both the push and the decrement under the if; as two statements
    // without braces, the count would fall in every round.
    if (leaving > 0) balls.push_back(leaver()), --leaving;
    if (hitting > 0) balls.push_back(cubeHitter()), --hitting;
    if (resting > 0) balls.push_back(restingBall()), --resting;
  }
  return balls;
}

// Runs one cap case: which hits spawn, which cooldowns restart, the final count.
void checkCapCase(const CapCase& c) {
  const int32_t startCount = c.resting + c.leaving + c.hitting;
  SCOPED_TRACE(::testing::Message() << c.name << ": " << startCount << " balls, " << c.leaving
                                    << " leaving, " << c.hitting << " hitting");
  SimState state = stateWithBalls(capBalls(c));
  stepSimulation(state, 0.01f);
  // The starting state counts every ball beyond the first four as spawned, so a list of 63 starts
  // at 59 and one child makes it 60. This holds for lists of four balls or more, as all the cap
  // cases are.
  EXPECT_EQ(state.spawnCount - (startCount - 4), c.expectedChildren);
  EXPECT_EQ(state.lostCount, c.leaving);
  EXPECT_EQ(static_cast<int32_t>(state.balls.size()), startCount - c.leaving + c.expectedChildren);
  EXPECT_EQ(state.maxReached, c.expectedMaxReached);
  int32_t hitterIndex = 0;
  // Survivors come first in the new list, so this range leaves out the children, whose own
  // cooldowns are not judged here.
  for (int32_t index = 0; index < startCount - c.leaving; ++index) {
    const Ball& ball = state.balls[index];
    if (ball.position == kRestingSpot) continue;
    // Hitters enter with cooldown 0, so one that is refused without a restart still shows 0.
    const float expectedCooldown = hitterIndex < c.expectedRestarts ? kSpawnCooldown : 0.0f;
    EXPECT_EQ(ball.spawnCooldown, expectedCooldown) << "hitter " << hitterIndex;
    ++hitterIndex;
  }
  // Makes sure the loop met all the hitters and none was taken for a resting ball.
  EXPECT_EQ(hitterIndex, c.hitting);
  EXPECT_EQ(findInvariantViolation(state), "");
}

TEST(StepSimulation, BallCap) {
  // The cap is judged on the count with leavers still included. In the second row 60 + 4 = 64 sets
  // the flag, the fifth hit is refused with no restart, and 60 - 2 + 4 = 62 balls remain.
  const CapCase cases[] = {
      {"63 and two hits: first fills the room", 61, 0, 2, 1, 1, true},
      {"60, two leave, five hit: leavers make no room", 53, 2, 5, 4, 4, true},
      {"60 and two hits: room for both", 58, 0, 2, 2, 2, false},
      {"62 and two hits: the second reaches 64", 60, 0, 2, 2, 2, true},
      {"64 and no hit: the count alone sets the flag", 64, 0, 0, 0, 0, true},
      // The first refused hit finds the flag unset: it sets it and restarts its cooldown.
      {"64 and two hits: nothing spawns", 62, 0, 2, 0, 1, true},
  };
  for (const CapCase& c : cases) checkCapCase(c);
}

TEST(StepSimulation, NoSpawnAfterTheCapEvenWithRoom) {
  // Only the three ball counts matter to capBalls; the name and the expected values are not read
  // here.
  SimState state = stateWithBalls(capBalls({"", 53, 2, 5, 4, 4, true}));
  stepSimulation(state, 0.01f);
  ASSERT_TRUE(state.maxReached);
  ASSERT_EQ(state.balls.size(), 62u);
  for (Ball& ball : state.balls) {
    if (ball.position == kRestingSpot) continue;
    // The five parents and four children all become fresh hitters with no cooldown left. The room
    // is two below 64, so the flag alone can refuse these nine hits.
    ball = cubeHitter();
  }
  const int32_t spawned = state.spawnCount;
  stepSimulation(state, 0.01f);
  EXPECT_EQ(state.spawnCount, spawned);
  EXPECT_EQ(state.balls.size(), 62u);
}

TEST(StepSimulation, WinnerWhenTheLastBallLeaves) {
  struct Case {
    std::array<int32_t, 4> exitsBefore;
    Vec3 lastPosition, lastVelocity;
    std::array<int32_t, 4> expectedExits;
    int32_t expectedWinner;
  };
  const Vec3 zMinWindow{0.0f, 0.0f, -3.3f}, zMaxWindow{0.0f, 0.0f, 3.3f};
  const Vec3 xMaxWindow{4.1f, 0.0f, 0.0f};
  // The last exit must be counted before the winner is chosen: 3 5 5 1 would go to x-max, but
  // becomes 3 5 6 1 and goes to z-min. On a tie the lowest id wins, so 4 4 2 4 gives x-min and 1 3
  // 3 3 gives x-max.
  const Case cases[] = {
      {{3, 5, 5, 1}, zMinWindow, {0.0f, 0.0f, -1.0f}, {3, 5, 6, 1}, kWindowZMin},
      {{4, 4, 2, 3}, zMaxWindow, {0.0f, 0.0f, 1.0f}, {4, 4, 2, 4}, kWindowXMin},
      {{0, 0, 0, 0}, zMaxWindow, {0.0f, 0.0f, 1.0f}, {0, 0, 0, 1}, kWindowZMax},
      {{1, 2, 3, 3}, xMaxWindow, {1.0f, 0.0f, 0.0f}, {1, 3, 3, 3}, kWindowXMax},
      {{2, 7, 7, 7}, xMaxWindow, {1.0f, 0.0f, 0.0f}, {2, 8, 7, 7}, kWindowXMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "exits before " << c.exitsBefore[0] << " "
                                      << c.exitsBefore[1] << " " << c.exitsBefore[2] << " "
                                      << c.exitsBefore[3] << ", last ball at " << c.lastPosition);
    SimState state = stateWithBalls({makeBall(c.lastPosition, c.lastVelocity)});
    state.windowExits = c.exitsBefore;
    // Keeps the lost count equal to the sum of the exits.
    state.lostCount = c.exitsBefore[0] + c.exitsBefore[1] + c.exitsBefore[2] + c.exitsBefore[3];
    stepSimulation(state, 0.01f);
    EXPECT_EQ(state.windowExits, c.expectedExits);
    EXPECT_TRUE(state.balls.empty());
    EXPECT_TRUE(state.gameOver);
    EXPECT_EQ(state.winner, c.expectedWinner);
  }
}

TEST(StepSimulation, GameGoesOnWhileABallIsLeft) {
  // Here the leaver comes first in the list, so the end of the game must be judged after the whole
  // list has been handled.
  SimState state = stateWithBalls({leaver(), restingBall()});
  stepSimulation(state, 0.01f);
  EXPECT_EQ(state.balls.size(), 1u);
  EXPECT_FALSE(state.gameOver);
  EXPECT_EQ(state.winner, 0);
}

}  // namespace
