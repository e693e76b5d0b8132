// A window no one can see: minimised, hidden or covered, its swaps need not wait for a
// refresh (X11 does not pace them), so each pass first waits a little for events instead.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

#include "app/shell.h"

// The longest wait for events before a pass of a window out of sight, ms: the step cap, so
// the passes still step the game at its own pace.
constexpr int32_t kOutOfSightWaitMs = static_cast<int32_t>(kMaxFrameTime * 1000.0f);

// Whether a window with these flags is out of sight: minimised, hidden or occluded.
bool isOutOfSight(SDL_WindowFlags flags);

// For a window out of sight, waits up to kOutOfSightWaitMs for an event and leaves it in
// the queue; for any other, returns at once.
void waitWhileOutOfSight(SDL_Window* window);
