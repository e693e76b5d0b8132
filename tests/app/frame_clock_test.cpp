// The frame clock: seconds between passes, capped, never made up.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/frame_clock.h"

namespace {

// Readings are in counter ticks and `frequency` in ticks per second, so 200000 ticks at 1000000
// give 0.2 s, which the cap cuts to 0.05.
struct FrameTimeCase {
  const char* name;
  uint64_t last;
  uint64_t now;
  float frequency;
  float expected;
};

TEST(FrameClock, CapsLongGapsAndAllowsZero) {
  const FrameTimeCase cases[] = {
      {"0.2 s stall", 1000, 1000 + 200000, 1000000.0f, 0.05f},
      {"no counter change", 5000, 5000, 1000000.0f, 0.0f},
      {"exactly the cap", 0, 50000, 1000000.0f, 0.05f},
      {"one 60 Hz frame", 7, 7 + 16667, 1000000.0f, 0.016667f},
      {"nanosecond counter, 10 ms", 1000000000000ull, 1000010000000ull, 1e9f, 0.01f},
  };
  for (const FrameTimeCase& c : cases) {
    // Each case needs its own clock, because frameTime overwrites lastCounter.
    FrameClock clock{c.last, c.frequency};
    const float dt = frameTime(clock, c.now);
    EXPECT_NEAR(dt, c.expected, 1e-6f) << c.name;
    // The tolerance above would accept a result slightly over the cap; this check does not.
    EXPECT_LE(dt, kMaxFrameTime) << c.name;
    EXPECT_EQ(clock.lastCounter, c.now) << c.name << ": the clock moves to the new reading";
  }
}

TEST(FrameClock, TimeOfAStallIsNotMadeUpLater) {
  // Both calls share this clock: the first leaves lastCounter at 300, so the second measures 16
  // ticks, not the 0.25 s cut off before.
  FrameClock clock{0, 1000.0f};
  EXPECT_FLOAT_EQ(frameTime(clock, 300), 0.05f);   // 0.3 s stall
  EXPECT_FLOAT_EQ(frameTime(clock, 316), 0.016f);  // the next pass sees only its own gap
}

}  // namespace
