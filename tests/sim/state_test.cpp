// Tests of the game's starting position: the four starting balls, a new state, the reset
// and the cube's spin constant.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/cube.h"
#include "sim/state.h"
#include "sim/step.h"
#include "tests/sim/invariants.h"
#include "tests/sim/sim_test_support.h"

namespace {

// Game fields of two states are equal (the application flags are not compared).
void expectSameGame(const SimState& actual, const SimState& expected) {
  EXPECT_EQ(actual.balls, expected.balls);
  EXPECT_EQ(actual.cubeAngles, expected.cubeAngles);
  EXPECT_EQ(actual.viewYaw, expected.viewYaw);
  EXPECT_EQ(actual.windowExits, expected.windowExits);
  EXPECT_EQ(actual.lostCount, expected.lostCount);
  EXPECT_EQ(actual.spawnCount, expected.spawnCount);
  EXPECT_EQ(actual.maxReached, expected.maxReached);
  EXPECT_EQ(actual.gameOver, expected.gameOver);
  EXPECT_EQ(actual.winner, expected.winner);
}

// Plays a few seconds so that every game field has moved away from its start.
SimState playedState() {
  SimState state;
  // At most 600 steps of 0.02 s, so 12 s of play, cut short if the game ends first.
  for (int32_t step = 0; step < 600 && !state.gameOver; ++step) stepSimulation(state, 0.02f);
  // The counters are set by hand, since the seconds just played promise no particular number of
  // exits or spawns. Three of the four exit counts, the totals, the flag and the winner then all
  // differ from a new state.
  state.windowExits = {2, 1, 0, 3};
  state.lostCount = 6;
  // Keeps the ball count equal to 4 + spawned - lost. With 6 lost, spawned must be balls + 6 - 4,
  // which is balls + 2; the 6 is the sum of the window exits above.
  state.spawnCount = static_cast<int32_t>(state.balls.size()) + 2;
  state.maxReached = true;
  state.winner = 3;
  return state;
}

TEST(StartingBalls, MatchTheTableInOrder) {
  struct Row {
    Vec3 position, velocity, color;
  };
  const Row rows[] = {
      {{-3.1f, -1.5f, -2.4f}, {1.55f, 0.85f, 1.25f}, {1.0f, 0.2f, 0.2f}},
      {{3.0f, 1.4f, -2.1f}, {-1.35f, -0.95f, 1.45f}, {0.2f, 1.0f, 0.2f}},
      {{-3.2f, 1.5f, 2.1f}, {1.25f, -1.15f, -1.45f}, {0.2f, 0.5f, 1.0f}},
      {{3.1f, -1.4f, 2.3f}, {-1.6f, 0.75f, -1.2f}, {1.0f, 1.0f, 0.2f}},
  };
  const std::vector<Ball> balls = makeInitialBalls();
  // Has to stop the test on a mismatch, because the loop below indexes the four rows by the size
  // of the returned list.
  ASSERT_EQ(balls.size(), 4u);
  for (size_t index = 0; index < balls.size(); ++index) {
    // Only position, velocity and color differ from ball to ball; the other three values are
    // shared. The comparison is exact, with no tolerance.
    const Ball expected{
        rows[index].position, rows[index].velocity, 0.17f, rows[index].color, 0.75f, 0.0f};
    EXPECT_EQ(balls[index], expected) << "ball " << index + 1;
  }
  EXPECT_EQ(makeInitialBalls(), balls) << "every call gives the same balls";
}

TEST(NewState, StartsAsAFreshGameWithFlags) {
  const SimState state;
  EXPECT_EQ(state.balls, makeInitialBalls());
  EXPECT_EQ(state.cubeAngles, (Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(state.viewYaw, 0.0f);
  EXPECT_EQ(state.windowExits, (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(state.lostCount, 0);
  EXPECT_EQ(state.spawnCount, 0);
  EXPECT_FALSE(state.maxReached);
  EXPECT_FALSE(state.gameOver);
  // 0 is also the id of the x-min window, so the winner means something only once gameOver is
  // true.
  EXPECT_EQ(state.winner, 0);
  EXPECT_TRUE(state.running);
  EXPECT_FALSE(state.paused);
  EXPECT_FALSE(state.fullscreen);
  EXPECT_EQ(findInvariantViolation(state), "");
}

TEST(ResetGame, GivesTheSameGameAsANewState) {
  SimState state = playedState();
  // Without this check the test could pass on a state that had never left its start.
  ASSERT_NE(state.cubeAngles, (Vec3{0.0f, 0.0f, 0.0f}));
  resetGame(state);
  expectSameGame(state, SimState{});
  EXPECT_EQ(findInvariantViolation(state), "");
}

TEST(ResetGame, KeepsTheApplicationFlags) {
  struct Flags {
    bool paused, fullscreen, running;
  };
  // Each flag takes the opposite of its starting value in at least one row, so a reset that put
  // the flags back to their defaults would fail here.
  const Flags cases[] = {{true, false, true}, {false, true, true}, {true, true, false}};
  for (const Flags& flags : cases) {
    SCOPED_TRACE(::testing::Message() << "paused " << flags.paused << ", fullscreen "
                                      << flags.fullscreen << ", running " << flags.running);
    SimState state = playedState();
    state.paused = flags.paused;
    state.fullscreen = flags.fullscreen;
    state.running = flags.running;
    resetGame(state);
    EXPECT_EQ(state.paused, flags.paused);
    EXPECT_EQ(state.fullscreen, flags.fullscreen);
    EXPECT_EQ(state.running, flags.running);
  }
}

TEST(ResetGame, AfterTheCapChildrenSpawnAgain) {
  SimState state = playedState();
  // Puts the state in the shape of a finished game, with an empty list, so the reset has to refill
  // the balls as well as clear the cap flag.
  state.gameOver = true;
  state.balls.clear();
  resetGame(state);
  EXPECT_FALSE(state.maxReached);

  // The first starting ball, its cooldown run out, touching the cube.
  state.balls[0] = makeBall({1.1f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f});
  // With dt = 0 no timer runs down, so the other three starting balls keep their cooldown and only
  // ball 0 can spawn: 4 + 1 = 5 balls.
  stepSimulation(state, 0.0f);
  EXPECT_EQ(state.spawnCount, 1);
  EXPECT_EQ(state.balls.size(), 5u);
}

// The starting balls are held against the cube in every step: no child before 0.75 s.
TEST(ResetGame, NoSpawnInTheFirstThreeQuartersOfASecond) {
  SimState state = playedState();
  resetGame(state);
  const float dt = 0.01f;
  const Vec3 contactPoints[] = {
      {1.1f, 0.0f, 0.0f}, {-1.1f, 0.0f, 0.0f}, {0.0f, 1.1f, 0.0f}, {0.0f, 0.0f, -1.1f}};
  float elapsed = 0.0f;
  int32_t steps = 0;
  // The limit of 200 steps, 2 s, ends the loop if nothing ever spawns; the count check after it
  // then fails.
  while (state.spawnCount == 0 && steps < 200) {
    for (int32_t index = 0; index < 4; ++index) {
      // Each step moves and bounces the balls, so they are put back on the cube, aimed at its
      // center, before the next one.
      state.balls[index].position = contactPoints[index];
      state.balls[index].velocity = {-contactPoints[index].x, -contactPoints[index].y,
                                     -contactPoints[index].z};
    }
    stepSimulation(state, dt);
    elapsed += dt;
    ++steps;
    // The half step of margin absorbs the rounding in the summed time. The check covers steps up
    // to the 74th (0.74 < 0.745) and leaves the 75th free to spawn.
    if (elapsed < 0.75f - 0.5f * dt) {
      ASSERT_EQ(state.spawnCount, 0) << "spawned after " << elapsed << " s";
    }
  }
  EXPECT_EQ(state.spawnCount, 4) << "all four spawn in the same step";
  EXPECT_NEAR(elapsed, 0.75f, 1.5f * dt);
}

// The rates are 37, 52 and 23 degrees per second about x, y and z. The comparison is exact, so
// even a change in the order of multiplying and dividing, which can alter the last bit, may fail
// it.
TEST(Constants, CubeSpinIsTheAngleRatesInRadians) {
  EXPECT_EQ(kCubeSpin.x, 0.64577186f);
  EXPECT_EQ(kCubeSpin.y, 0.90757126f);
  EXPECT_EQ(kCubeSpin.z, 0.40142572f);
  // The same conversion at run time, multiplied first and divided second.
  volatile float rateX = 37.0f;
  EXPECT_EQ(kCubeSpin.x, (rateX * 3.1415927f) / 180.0f);
}

}  // namespace
