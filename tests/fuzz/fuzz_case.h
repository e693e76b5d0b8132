// A simulation fuzz case: a game state and a run of frame times read from raw bytes, the
// invariants every step of an arbitrary game must keep, and the player that checks them.
// Shared by the libFuzzer target, the corpus replay test and the seed generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/state.h"

constexpr float kFuzzSpeedBound = 3.0f * 4.2f;  // three times the cube's speed bound, units/s
constexpr float kFuzzRoomMargin = 0.5f;         // how far outside the walls a centre may start
// NOTE: up to 0.25 a child spawned 2.5 radii from a parent touching a cube corner still
// starts inside the room; larger radii could place its centre above the ceiling.
constexpr float kFuzzMinRadius = 0.05f;
constexpr float kFuzzMaxRadius = 0.25f;
constexpr float kFuzzMaxFrameTime = 0.05f;  // the main loop's cap on one step, seconds
constexpr int32_t kFuzzMaxSteps = 512;      // steps of one case
constexpr int32_t kFuzzMaxFrameTimes = 32;  // distinct frame times, replayed in a cycle
constexpr int32_t kFuzzMaxExitsPerWindow = 255;

// Bytes of the largest case: header, frame times, balls; later bytes are ignored.
constexpr size_t kFuzzHeaderBytes = 1 + 1 + 4 * 2 + 4 + 2 + 1;
constexpr size_t kFuzzFrameTimeBytes = 2;
constexpr size_t kFuzzBallBytes = 3 * 2 + 3 * 2 + 1 + 3 + 1 + 1;
constexpr size_t kFuzzMaxCaseBytes =
    kFuzzHeaderBytes + kFuzzMaxFrameTimes * kFuzzFrameTimeBytes + kMaxBalls * kFuzzBallBytes;

// One case: where the game starts, the frame times it cycles through and how many steps.
struct FuzzCase {
  SimState start;                 // 1 to 64 balls, counters consistent, not over
  std::vector<float> frameTimes;  // 1 to 32 values in 0..0.05 s
  int32_t stepCount = 1;          // 1 to kFuzzMaxSteps; play stops early when the game ends
};

// Reads a case from any bytes; missing bytes count as zero, so every input is a case.
FuzzCase decodeFuzzCase(const uint8_t* data, size_t size);

// The bytes that decode to (about) the given case; values are quantised and clamped to
// the ranges above. Used to write readable seeds.
std::vector<uint8_t> encodeFuzzCase(const FuzzCase& fuzzCase);

// The first rule one step of an arbitrary game broke, or an empty string. Unlike the
// checks for games from the start, it asks only what the step itself must keep.
std::string findArbitraryStepViolation(const SimState& before, const SimState& after);

// Plays the case, checking every step; the first violation with its step, or empty.
std::string playFuzzCase(const FuzzCase& fuzzCase);
