// The fuzzer's seeds and crash files replayed in the normal suite, and the pieces the
// fuzzer relies on: cases decoded from any bytes stay inside the game's contract, the
// seed encoding is faithful, and the step checks catch each broken rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/state.h"
#include "sim/step.h"
#include "tests/fuzz/fuzz_case.h"

namespace {

// Bytes flow from disk or a seeded generator through decodeFuzzCase into a FuzzCase, which is then
// played, range-checked, or encoded and decoded again. The playing and checking helpers report by
// string: empty means that nothing was wrong, so most tests compare with "" and print the text on
// failure. The last test works without bytes: it takes a hand-built quiet state, runs one real
// step, damages the before or after state, and looks for the matching complaint. No state is
// shared between tests, and the sampled inputs are the same on each run.
constexpr int32_t kRandomInputs = 2000;
constexpr float kSteadyFrame = 1.0f / 60.0f;

// Every regular file of a directory, hidden files left out, sorted by name.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  // A missing directory gives an empty list instead of an exception from directory_iterator.
  // Callers that need files must check for that themselves.
  if (!std::filesystem::is_directory(directory)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // A directory entry has a non-empty file name, so front() has a character to read.
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
      files.push_back(entry.path());
    }
  }
  // directory_iterator promises no order; sorting makes failures appear in the same order on each
  // machine.
  std::sort(files.begin(), files.end());
  return files;
}

// The whole content of a file.
std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  // Binary mode stops the platform from translating line endings, which would change the decoded
  // case.
  std::ifstream file(path, std::ios::binary);
  // The iterators do not convert to uint8_t, so the braces pick the vector's range constructor and
  // not a list of two elements.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Plays a file as the fuzzer would.
std::string playFile(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = readBytes(path);
  return playFuzzCase(decodeFuzzCase(bytes.data(), bytes.size()));
}

TEST(FuzzReplay, EverySeedKeepsTheInvariants) {
  const std::vector<std::filesystem::path> seeds = filesIn(VELMORA_FUZZ_CORPUS_DIR);
  // Without this check a wrong path would leave the loop below with nothing to play, and the test
  // would pass without testing anything.
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << VELMORA_FUZZ_CORPUS_DIR;
  // EXPECT rather than ASSERT, so one bad seed does not hide the results of those after it.
  for (const auto& path : seeds) EXPECT_EQ(playFile(path), "") << path.string();
}

TEST(FuzzReplay, EveryCrashFileKeepsTheInvariants) {
  // Unlike the seeds, an empty or absent directory is accepted here: there may be no crash files
  // to replay.
  for (const auto& path : filesIn(VELMORA_FUZZ_REGRESSIONS_DIR)) {
    EXPECT_EQ(playFile(path), "") << path.string();
  }
}

// True when value lies in low..high (NaN fails).
bool within(float value, float low, float high) {
  return value >= low && value <= high;
}

// The first way a decoded case leaves the ranges the fuzzer promises, or empty.
std::string findContractBreach(const FuzzCase& fuzzCase) {
  // Each check appends its own text and goes on, so the result can list several breaches at once,
  // separated by "; ".
  std::ostringstream out;
  const SimState& state = fuzzCase.start;
  const int32_t count = static_cast<int32_t>(state.balls.size());
  int32_t exitSum = 0;
  for (int32_t exits : state.windowExits) {
    if (exits < 0) out << "negative exits; ";
    exitSum += exits;
  }
  // The decoder has to supply at least one ball, even from zero bytes.
  if (count < 1 || count > kMaxBalls) out << count << " balls; ";
  if (state.gameOver) out << "game already over; ";
  // The rule runs one way only: a full room needs the flag, but the flag with fewer balls is
  // accepted, since balls can leave after the cap was reached.
  if (count == kMaxBalls && !state.maxReached) out << "full room without maxReached; ";
  if (state.lostCount != exitSum)
    out << "lostCount " << state.lostCount << " vs " << exitSum << "; ";
  // A game starts with 4 balls, gains one per spawn and loses one per exit. With 40 spawned and 4
  // lost the room must hold 4 + 40 - 4 = 40.
  if (state.spawnCount < 0 || count != 4 + state.spawnCount - state.lostCount) {
    out << "spawnCount " << state.spawnCount << " with " << count << " balls; ";
  }
  // Both ends are allowed, so exactly 360 passes as well as 0.
  for (float angle : {state.cubeAngles.x, state.cubeAngles.y, state.cubeAngles.z, state.viewYaw}) {
    if (!within(angle, 0.0f, 360.0f)) out << "angle " << angle << "; ";
  }
  if (fuzzCase.stepCount < 1 || fuzzCase.stepCount > kFuzzMaxSteps) {
    out << "stepCount " << fuzzCase.stepCount << "; ";
  }
  const int32_t frames = static_cast<int32_t>(fuzzCase.frameTimes.size());
  if (frames < 1 || frames > kFuzzMaxFrameTimes) out << frames << " frame times; ";
  for (float dt : fuzzCase.frameTimes) {
    if (!within(dt, 0.0f, kFuzzMaxFrameTime)) out << "dt " << dt << "; ";
  }
  for (const Ball& ball : state.balls) {
    const Vec3& p = ball.position;
    const Vec3& v = ball.velocity;
    // Centres may start outside the room by up to this margin on each side.
    const float margin = kFuzzRoomMargin;
    if (!within(p.x, kRoom.xMin - margin, kRoom.xMax + margin) ||
        !within(p.y, kRoom.yMin - margin, kRoom.yMax + margin) ||
        !within(p.z, kRoom.zMin - margin, kRoom.zMax + margin)) {
      out << "position (" << p.x << ", " << p.y << ", " << p.z << "); ";
    }
    // The bound is on the length of the velocity, not on each component. The factor just above 1
    // leaves room for float rounding in the squares and the root, so a ball right at the bound
    // does not fail.
    if (!within(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.0f, kFuzzSpeedBound * 1.000001f)) {
      out << "velocity (" << v.x << ", " << v.y << ", " << v.z << "); ";
    }
    if (!within(ball.radius, kFuzzMinRadius, kFuzzMaxRadius))
      out << "radius " << ball.radius << "; ";
    if (!within(ball.color.x, 0.0f, 1.0f) || !within(ball.color.y, 0.0f, 1.0f) ||
        !within(ball.color.z, 0.0f, 1.0f)) {
      out << "colour; ";
    }
    if (!within(ball.spawnCooldown, 0.0f, kSpawnCooldown)) out << "cooldown; ";
    if (!within(ball.glow, 0.0f, kGlowTime)) out << "glow; ";
  }
  return out.str();
}

// Random inputs of every length up to a little past the largest case, and the extremes.
std::vector<std::vector<uint8_t>> sampleInputs() {
  // The fixed seed and the standard's exact definition of mt19937 give the same bytes on each run
  // and platform, so a failure can be reproduced.
  std::mt19937 engine(7);
  std::vector<std::vector<uint8_t>> inputs{{},
                                           std::vector<uint8_t>(kFuzzMaxCaseBytes, 0x00),
                                           std::vector<uint8_t>(kFuzzMaxCaseBytes, 0xff)};
  for (int32_t index = 0; index < kRandomInputs; ++index) {
    // The remainder runs from 0 to kFuzzMaxCaseBytes + 15, so short inputs and ones with surplus
    // bytes can both turn up.
    std::vector<uint8_t> bytes(engine() % (kFuzzMaxCaseBytes + 16));
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(engine());
    inputs.push_back(std::move(bytes));
  }
  return inputs;
}

TEST(FuzzCaseDecoding, AnyBytesGiveACaseInsideTheContract) {
  for (const std::vector<uint8_t>& bytes : sampleInputs()) {
    const std::string breach = findContractBreach(decodeFuzzCase(bytes.data(), bytes.size()));
    // The conditional has type int, so the first byte prints as a number and not as a character.
    // Empty input prints -1 and never touches bytes[0].
    ASSERT_EQ(breach, "") << bytes.size() << " bytes, first " << (bytes.empty() ? -1 : bytes[0]);
  }
}

// Passes when actual is within tolerance of expected; names the field otherwise.
::testing::AssertionResult fieldNear(const char* field, float actual, float expected,
                                     float tolerance) {
  // A NaN on either side makes the comparison false, so it counts as a failure.
  if (std::abs(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << field << ": actual " << actual << ", expected "
                                       << expected << ", tolerance " << tolerance;
}

TEST(FuzzCaseEncoding, ReencodedCasesComeBackWithinOneStep) {
  // Tolerances are one step of the stored value: the full span divided by the largest 16-bit
  // number. For angles that is 360 / 65535, about 0.0055 degrees.
  const float positionStep = (kRoom.xMax - kRoom.xMin + 2.0f * kFuzzRoomMargin) / 65535.0f;
  // The span here is four times the speed bound, so the step is coarser than the bound alone would
  // suggest.
  const float velocityStep = 2.0f * 2.0f * kFuzzSpeedBound / 65535.0f;
  const float angleStep = 360.0f / 65535.0f;
  const float frameStep = kFuzzMaxFrameTime / 65535.0f;
  // Radius, colour and the two timers are compared with this coarser tolerance, about 0.0039.
  const float byteStep = 1.0f / 255.0f;
  for (const std::vector<uint8_t>& bytes : sampleInputs()) {
    // The original is itself a decoded case, so the comparison starts from values the decoder can
    // produce.
    const FuzzCase original = decodeFuzzCase(bytes.data(), bytes.size());
    const std::vector<uint8_t> encoded = encodeFuzzCase(original);
    const FuzzCase copy = decodeFuzzCase(encoded.data(), encoded.size());
    // Sizes are compared first and stop the test on a mismatch; the loops below index both cases
    // by the copy's size. Counts and flags must match exactly, with no tolerance.
    ASSERT_EQ(copy.start.balls.size(), original.start.balls.size());
    ASSERT_EQ(copy.frameTimes.size(), original.frameTimes.size());
    ASSERT_EQ(copy.stepCount, original.stepCount);
    ASSERT_EQ(copy.start.windowExits, original.start.windowExits);
    ASSERT_EQ(copy.start.spawnCount, original.start.spawnCount);
    ASSERT_EQ(copy.start.maxReached, original.start.maxReached);
    ASSERT_TRUE(
        fieldNear("angle x", copy.start.cubeAngles.x, original.start.cubeAngles.x, angleStep));
    ASSERT_TRUE(fieldNear("view yaw", copy.start.viewYaw, original.start.viewYaw, angleStep));
    for (size_t index = 0; index < copy.frameTimes.size(); ++index) {
      ASSERT_TRUE(fieldNear("dt", copy.frameTimes[index], original.frameTimes[index], frameStep));
    }
    for (size_t index = 0; index < copy.start.balls.size(); ++index) {
      const Ball& a = copy.start.balls[index];
      const Ball& b = original.start.balls[index];
      ASSERT_TRUE(fieldNear("position x", a.position.x, b.position.x, positionStep));
      ASSERT_TRUE(fieldNear("position z", a.position.z, b.position.z, positionStep));
      ASSERT_TRUE(fieldNear("velocity y", a.velocity.y, b.velocity.y, velocityStep));
      ASSERT_TRUE(fieldNear("radius", a.radius, b.radius, byteStep));
      ASSERT_TRUE(fieldNear("red", a.color.x, b.color.x, byteStep));
      ASSERT_TRUE(fieldNear("cooldown", a.spawnCooldown, b.spawnCooldown, byteStep));
      ASSERT_TRUE(fieldNear("glow", a.glow, b.glow, byteStep));
    }
  }
}

// Forty slow balls on a grid between the cube and the walls, none able to spawn yet.
SimState quietState() {
  SimState state;
  state.balls.clear();
  for (int32_t index = 0; index < 40; ++index) {
    // Index 27 shows the layout: 27 % 5 = 2 gives x = 0, 27 % 10 = 7 gives z = 2.5, and 27 / 10 =
    // 2 in whole numbers gives y = -2 + 8 / 3, about 0.67. Neighbours are at least 1.33 apart, far
    // more than two radii of 0.17, so no balls touch in one short step.
    const float x = -3.5f + 7.0f * static_cast<float>(index % 5) / 4.0f;
    const float z = index % 10 < 5 ? -2.5f : 2.5f;
    const float y = -2.0f + 4.0f * static_cast<float>(index / 10) / 3.0f;
    state.balls.push_back(
        Ball{{x, y, z}, {0.3f, -0.2f, 0.1f}, 0.17f, {0.5f, 0.5f, 0.5f}, 0.8f, 0.0f});
  }
  // The totals must agree or the unbroken step would already fail: the exits sum to 4 lost, and 4
  // + 40 - 4 = 40 balls. One exit per window also lets a case lower a count without making it
  // negative.
  state.windowExits = {1, 1, 1, 1};
  state.lostCount = 4;
  state.spawnCount = 40;
  return state;
}

// One way of breaking a correct step, and the words the check must answer with.
struct BrokenStep {
  const char* name;
  // Both states are passed because some rules, such as the cap being cleared, are broken by
  // changing what came before the step.
  std::function<void(SimState& before, SimState& after)> breakIt;
  // Only part of the message, searched for as a substring, so wording around it may vary.
  const char* expected;
};

TEST(ArbitraryStepChecks, CatchEachBrokenRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Adds n copies of the first ball as if they were children.
  const auto addChildren = [](SimState& after, int32_t n) {
    for (int32_t index = 0; index < n; ++index) after.balls.push_back(after.balls[0]);
    // Raising spawnCount along with the balls keeps the count rule satisfied, so the check gets as
    // far as the cap rules.
    after.spawnCount += n;
  };
  // Empties the room as if every ball left through window 0.
  const auto drain = [](SimState& after) {
    // Taken before clear(), which would leave nothing to add to the exits.
    const int32_t count = static_cast<int32_t>(after.balls.size());
    after.balls.clear();
    after.windowExits[0] += count;
    after.lostCount += count;
    after.gameOver = true;
  };
  // Cases change as little as they can, so that the intended rule is the one reported. The cap
  // cases sit on both sides of the limit: 40 + 24 = 64 fills the room, 40 + 25 = 65 exceeds it.
  const BrokenStep cases[] = {
      {"ball dropped uncounted", [](SimState&, SimState& a) { a.balls.pop_back(); },
       "ball count went from 40 to 39"},
      {"child not counted", [](SimState&, SimState& a) { a.balls.push_back(a.balls[0]); },
       "ball count went from 40 to 41"},
      {"exit without a window", [](SimState&, SimState& a) { a.lostCount += 1; },
       "lostCount grew by 1 but the windows recorded 0"},
      {"window count went down",
       [](SimState&, SimState& a) {
         // lostCount drops with the window, so the two still agree and only the falling window
         // count is wrong.
         a.windowExits[2] -= 1;
         a.lostCount -= 1;
       },
       "window 2 exits went down"},
      {"room over the cap", [&](SimState&, SimState& a) { addChildren(a, 25); }, "above 64"},
      {"full room, cap not set", [&](SimState&, SimState& a) { addChildren(a, 24); },
       "without maxReached"},
      {"cap cleared", [](SimState& b, SimState&) { b.maxReached = true; },
       "maxReached was cleared"},
      {"child after the cap",
       [&](SimState& b, SimState& a) {
         // Set on both sides, so the flag is not seen as newly set or cleared and the extra child
         // is the only fault.
         b.maxReached = true;
         a.maxReached = true;
         addChildren(a, 1);
       },
       "children after the cap"},
      {"over with balls left", [](SimState&, SimState& a) { a.gameOver = true; },
       "gameOver 1 with 40"},
      {"empty but not over",
       [&](SimState&, SimState& a) {
         drain(a);
         // Undoes the flag drain has just set, leaving a consistent empty room whose game still
         // runs.
         a.gameOver = false;
       },
       "gameOver 0 with 0 balls"},
      {"wrong winner",
       [&](SimState&, SimState& a) {
         // All 40 balls go out through window 0, giving it 41 exits against 1 for each other
         // window, so 3 cannot be the winner.
         drain(a);
         a.winner = 3;
       },
       "winner 3 but window 0"},
      {"angle past a full turn", [](SimState&, SimState& a) { a.cubeAngles.y = 360.5f; },
       "angle out of 0..360"},
      {"negative yaw", [](SimState&, SimState& a) { a.viewYaw = -0.1f; }, "angle out of 0..360"},
      {"NaN velocity", [&](SimState&, SimState& a) { a.balls[3].velocity.x = nan; },
       "ball 3 has a value that is not finite"},
      {"centre above the ceiling", [](SimState&, SimState& a) { a.balls[5].position.y = 2.71f; },
       "ball 5 centre"},
      {"glow past the flash", [](SimState&, SimState& a) { a.balls[0].glow = 0.11f; }, "timers"},
      {"colour past 1", [](SimState&, SimState& a) { a.balls[0].color.z = 1.01f; }, "colour"},
  };
  for (const BrokenStep& broken : cases) {
    // States are rebuilt for each case, so damage from one cannot leak into the next.
    SimState before = quietState();
    SimState after = before;
    stepSimulation(after, kSteadyFrame);
    // The real step must pass before it is broken; otherwise a complaint found below could come
    // from the step and not from the damage.
    ASSERT_EQ(findArbitraryStepViolation(before, after), "") << "the quiet step itself";
    broken.breakIt(before, after);
    const std::string found = findArbitraryStepViolation(before, after);
    // A wrong message fails as surely as an empty one, and EXPECT lets the remaining cases run.
    EXPECT_NE(found.find(broken.expected), std::string::npos)
        << broken.name << ": expected \"" << broken.expected << "\", got \"" << found << "\"";
  }
}

}  // namespace
