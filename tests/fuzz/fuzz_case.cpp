// Fuzz cases of the simulation: the byte format read by the fuzzer and written by the seed
// generator, the invariants of one step from an arbitrary state, and the checked player.
#include "tests/fuzz/fuzz_case.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim/step.h"
#include "tests/sim/invariants.h"

namespace {

constexpr float kU16Steps = 65535.0f;
constexpr float kU8Steps = 255.0f;
constexpr float kFullTurn = 360.0f;  // degrees

// Reads little-endian fields one after the other; past the end every byte is zero.
struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t offset = 0;
};

// The next byte, or 0 past the end.
uint8_t readU8(ByteReader& in) {
  return in.offset < in.size ? in.data[in.offset++] : 0;
}

// The next two bytes as an unsigned 16-bit number.
uint16_t readU16(ByteReader& in) {
  const uint16_t low = readU8(in);
  const uint16_t high = readU8(in);
  return static_cast<uint16_t>(low | (high << 8));
}

// Appends an unsigned 16-bit number, low byte first.
void writeU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xff));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// 0..65535 as 0..1, both ends exact.
float unitFromU16(uint16_t value) {
  return static_cast<float>(value) / kU16Steps;
}

// 0..255 as 0..1, both ends exact.
float unitFromU8(uint8_t value) {
  return static_cast<float>(value) / kU8Steps;
}

// 0..1 (clamped) to the nearest of 0..65535.
uint16_t u16FromUnit(float unit) {
  return static_cast<uint16_t>(std::clamp(unit, 0.0f, 1.0f) * kU16Steps + 0.5f);
}

// 0..1 (clamped) to the nearest of 0..255.
uint8_t u8FromUnit(float unit) {
  return static_cast<uint8_t>(std::clamp(unit, 0.0f, 1.0f) * kU8Steps + 0.5f);
}

// A coordinate band from one wall's far side to the other's, margin included.
struct Band {
  float low;
  float high;
};

// The band of each axis: the room widened by the margin on every side.
Band axisBand(int32_t axis) {
  const float lows[] = {kRoom.xMin, kRoom.yMin, kRoom.zMin};
  const float highs[] = {kRoom.xMax, kRoom.yMax, kRoom.zMax};
  return {lows[axis] - kFuzzRoomMargin, highs[axis] + kFuzzRoomMargin};
}

// A point of the band at the given fraction, never past its high end.
float bandValue(Band band, float unit) {
  return std::min(band.low + (band.high - band.low) * unit, band.high);
}

// The fraction of the band at which a value lies.
float bandUnit(Band band, float value) {
  return (value - band.low) / (band.high - band.low);
}

// Read-write access to one axis of a vector.
float& axisOf(Vec3& v, int32_t axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Read access to one axis of a vector.
float axisOf(const Vec3& v, int32_t axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// A velocity from three components in -bound..bound, shortened to the speed bound.
Vec3 boundedVelocity(float x, float y, float z) {
  const float speed = std::sqrt(x * x + y * y + z * z);
  if (speed <= kFuzzSpeedBound) return {x, y, z};
  const float scale = kFuzzSpeedBound / speed;
  return {x * scale, y * scale, z * scale};
}

// One ball of a case.
Ball readBall(ByteReader& in) {
  Ball ball;
  for (int32_t axis = 0; axis < 3; ++axis) {
    axisOf(ball.position, axis) = bandValue(axisBand(axis), unitFromU16(readU16(in)));
  }
  float components[3];
  for (float& component : components) {
    component = (2.0f * unitFromU16(readU16(in)) - 1.0f) * kFuzzSpeedBound;
  }
  ball.velocity = boundedVelocity(components[0], components[1], components[2]);
  ball.radius = bandValue({kFuzzMinRadius, kFuzzMaxRadius}, unitFromU8(readU8(in)));
  ball.color.x = unitFromU8(readU8(in));
  ball.color.y = unitFromU8(readU8(in));
  ball.color.z = unitFromU8(readU8(in));
  ball.spawnCooldown = kSpawnCooldown * unitFromU8(readU8(in));
  ball.glow = kGlowTime * unitFromU8(readU8(in));
  return ball;
}

// Appends the bytes of one ball.
void writeBall(std::vector<uint8_t>& out, const Ball& ball) {
  for (int32_t axis = 0; axis < 3; ++axis) {
    writeU16(out, u16FromUnit(bandUnit(axisBand(axis), axisOf(ball.position, axis))));
  }
  for (int32_t axis = 0; axis < 3; ++axis) {
    writeU16(out, u16FromUnit((axisOf(ball.velocity, axis) / kFuzzSpeedBound + 1.0f) * 0.5f));
  }
  out.push_back(u8FromUnit(bandUnit({kFuzzMinRadius, kFuzzMaxRadius}, ball.radius)));
  out.push_back(u8FromUnit(ball.color.x));
  out.push_back(u8FromUnit(ball.color.y));
  out.push_back(u8FromUnit(ball.color.z));
  out.push_back(u8FromUnit(ball.spawnCooldown / kSpawnCooldown));
  out.push_back(u8FromUnit(ball.glow / kGlowTime));
}

}  // namespace

FuzzCase decodeFuzzCase(const uint8_t* data, size_t size) {
  ByteReader in{data, size};
  FuzzCase fuzzCase;
  SimState& state = fuzzCase.start;

  // Header: ball count, cap flag, angles, exits, length of the run.
  const int32_t count = 1 + readU8(in) % kMaxBalls;
  const bool capFlag = (readU8(in) & 1) != 0;
  state.cubeAngles.x = unitFromU16(readU16(in)) * kFullTurn;
  state.cubeAngles.y = unitFromU16(readU16(in)) * kFullTurn;
  state.cubeAngles.z = unitFromU16(readU16(in)) * kFullTurn;
  state.viewYaw = unitFromU16(readU16(in)) * kFullTurn;
  int32_t lost = 0;
  for (int32_t& exits : state.windowExits) {
    exits = readU8(in);
    lost += exits;
  }
  // Counters as a real game has them: at least four balls accounted for.
  if (count + lost < 4) {
    state.windowExits[kWindowXMin] += 4 - count - lost;
    lost = 4 - count;
  }
  state.lostCount = lost;
  state.spawnCount = count + lost - 4;
  state.maxReached = capFlag || count >= kMaxBalls;
  fuzzCase.stepCount = 1 + readU16(in) % kFuzzMaxSteps;
  const int32_t frameCount = 1 + readU8(in) % kFuzzMaxFrameTimes;

  // Frame times, then the balls.
  for (int32_t index = 0; index < frameCount; ++index) {
    fuzzCase.frameTimes.push_back(unitFromU16(readU16(in)) * kFuzzMaxFrameTime);
  }
  state.balls.clear();
  for (int32_t index = 0; index < count; ++index) state.balls.push_back(readBall(in));
  return fuzzCase;
}

std::vector<uint8_t> encodeFuzzCase(const FuzzCase& fuzzCase) {
  const SimState& state = fuzzCase.start;
  const size_t count = std::clamp<size_t>(state.balls.size(), 1, kMaxBalls);
  const size_t frameCount = std::clamp<size_t>(fuzzCase.frameTimes.size(), 1, kFuzzMaxFrameTimes);
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(count - 1));
  out.push_back(state.maxReached ? 1 : 0);
  writeU16(out, u16FromUnit(state.cubeAngles.x / kFullTurn));
  writeU16(out, u16FromUnit(state.cubeAngles.y / kFullTurn));
  writeU16(out, u16FromUnit(state.cubeAngles.z / kFullTurn));
  writeU16(out, u16FromUnit(state.viewYaw / kFullTurn));
  for (int32_t exits : state.windowExits) {
    out.push_back(static_cast<uint8_t>(std::clamp(exits, 0, kFuzzMaxExitsPerWindow)));
  }
  writeU16(out, static_cast<uint16_t>(std::clamp(fuzzCase.stepCount, 1, kFuzzMaxSteps) - 1));
  out.push_back(static_cast<uint8_t>(frameCount - 1));
  for (size_t index = 0; index < frameCount; ++index) {
    const float dt = index < fuzzCase.frameTimes.size() ? fuzzCase.frameTimes[index] : 0.0f;
    writeU16(out, u16FromUnit(dt / kFuzzMaxFrameTime));
  }
  for (size_t index = 0; index < count; ++index) {
    writeBall(out, index < state.balls.size() ? state.balls[index] : Ball{});
  }
  return out;
}

std::string findArbitraryStepViolation(const SimState& before, const SimState& after) {
  using invariants_detail::describe;
  // Counters: spawns and exits as the shared step rules allow them.
  const std::string brokenStep = findStepViolation(before, after);
  if (!brokenStep.empty()) return brokenStep;
  const int32_t startCount = static_cast<int32_t>(before.balls.size());
  const int32_t count = static_cast<int32_t>(after.balls.size());
  const int32_t spawned = after.spawnCount - before.spawnCount;
  const int32_t lost = after.lostCount - before.lostCount;
  int32_t windowLost = 0;
  for (int32_t id = 0; id < kWindowCount; ++id) {
    windowLost += after.windowExits[id] - before.windowExits[id];
  }
  if (count > kMaxBalls) return describe("ball count ", count, " above ", kMaxBalls);
  if (lost != windowLost) {
    return describe("lostCount grew by ", lost, " but the windows recorded ", windowLost);
  }
  if (count != startCount + spawned - lost) {
    return describe("ball count went from ", startCount, " to ", count, " with ", spawned,
                    " children and ", lost, " exits");
  }
  if (count >= kMaxBalls && !after.maxReached) {
    return describe("ball count ", count, " without maxReached");
  }
  if (after.gameOver != (count == 0)) {
    return describe("gameOver ", after.gameOver, " with ", count, " balls");
  }
  if (after.gameOver && after.winner != invariants_detail::expectedWinner(after)) {
    return describe("winner ", after.winner, " but window ",
                    invariants_detail::expectedWinner(after), " has the most exits");
  }

  // Angles and balls.
  return findAngleOrBallViolation(after);
}

std::string playFuzzCase(const FuzzCase& fuzzCase) {
  using invariants_detail::describe;
  if (fuzzCase.frameTimes.empty()) return "a case without frame times";
  SimState state = fuzzCase.start;
  SimState before;  // assigned, not rebuilt, in every step: its ball storage is reused
  for (int32_t step = 0; step < fuzzCase.stepCount && !state.gameOver; ++step) {
    const float dt = fuzzCase.frameTimes[step % fuzzCase.frameTimes.size()];
    before = state;
    stepSimulation(state, dt);
    const std::string broken = findArbitraryStepViolation(before, state);
    if (!broken.empty()) return describe("step ", step + 1, ", dt ", dt, ": ", broken);
  }
  return {};
}
