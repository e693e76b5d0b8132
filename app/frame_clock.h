// The frame clock: the seconds each pass hands to the simulation, capped, so a stall (a
// dragged window, a debugger) is never made up later. The shell and the idle wait both pace
// themselves by its cap.
#pragma once

#include <cstdint>

constexpr float kMaxFrameTime = 0.05f;  // longest step one pass hands to the simulation, s

// The performance counter at the top of the previous pass, and its ticks per second.
struct FrameClock {
  uint64_t lastCounter = 0;
  float frequency = 1.0f;
};

// A clock that starts now.
FrameClock startFrameClock();

// Seconds since the clock's last reading, capped at kMaxFrameTime; moves the clock to `now`.
float frameTime(FrameClock& clock, uint64_t now);
