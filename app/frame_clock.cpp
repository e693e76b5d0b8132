// The frame clock on SDL's performance counter.
#include "app/frame_clock.h"

#include <SDL3/SDL.h>

FrameClock startFrameClock() {
  FrameClock clock;
  clock.lastCounter = SDL_GetPerformanceCounter();
  clock.frequency = static_cast<float>(SDL_GetPerformanceFrequency());
  return clock;
}

float frameTime(FrameClock& clock, uint64_t now) {
  // Subtracted as integers before the conversion: a float's 24-bit precision could lose one pass's
  // ticks between two large readings.
  const float seconds = static_cast<float>(now - clock.lastCounter) / clock.frequency;
  clock.lastCounter = now;
  // After a 2 s stall this returns 0.05; lastCounter has already moved, so the other 1.95 s are
  // dropped.
  return seconds > kMaxFrameTime ? kMaxFrameTime : seconds;
}
