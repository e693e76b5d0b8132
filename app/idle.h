// A window no one can see: minimised, hidden or covered, its swaps need not wait for a
// refresh (X11 does not pace them), so each pass first waits a little for events instead,
// and a window that cannot be on screen at all is not drawn.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

#include "app/frame_clock.h"

// The longest wait for events before a pass of a window out of sight, ms: the step cap, so
// the passes still step the game at its own pace.
constexpr int32_t kOutOfSightWaitMs = static_cast<int32_t>(kMaxFrameTime * 1000.0f);

// Whether a window with these flags is out of sight: minimised, hidden or occluded.
bool isOutOfSight(SDL_WindowFlags flags);

// Whether no part of a window with these flags can be on screen: minimised or hidden. A
// covered one can: a compositor may still show it in an overview or a preview.
bool isUnseen(SDL_WindowFlags flags);

// Whether this pass draws and presents a frame: not for an unseen window, whose frame would
// only be thrown away. The pass that finds it restored draws at once.
bool drawsFrame(SDL_Window* window);

// For a window out of sight, waits up to kOutOfSightWaitMs for an event and leaves it in
// the queue; for any other, returns at once.
void waitWhileOutOfSight(SDL_Window* window);
