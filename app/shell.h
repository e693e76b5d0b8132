// The application shell: start-up, the frame clock, the key and window events, one pass
// of the frame loop and shutdown. main owns the window, the context and the state.
#pragma once

#include <SDL3/SDL.h>

#include <string>

#include "sim/state.h"

// Start-up, in order (the fixed GL state, render/gl_state.h, comes after the context).
// Each failing step logs one line, releases what it had and returns false or null, so
// main only has to return 1. The same line (in app/failure_line.h's form) goes into
// `failure` first: SDL_Quit clears SDL's error, so a caller that shows the reason later
// reads it there.
bool initVideo(std::string& failure);
SDL_Window* createMainWindow(std::string& failure);
// Once the context is current, it must offer the fixed-function pipeline (render/gl_check.h)
// outside the browser, whose GL layer always does.
SDL_GLContext createMainContext(SDL_Window* window, std::string& failure);

// The frame buffer the game's window asks for, double-buffered with a depth buffer; set
// before a window is created (createMainWindow does), and by any other window that must
// draw as the game's does.
void requestGameBuffers();

// Applies one event: quit and ESC stop, SPACE pauses, R resets, F11 toggles the fullscreen
// flag (runPass then asks the window for it).
void handleEvent(SimState& state, const SDL_Event& event);
// The keys handleEvent acts on (SPACE, R, F11, ESC); the browser keeps every other key.
bool isGameKey(SDL_Keycode key);

// Asks the window for fullscreen or a window and waits until that change is applied, or
// until SDL gives up waiting where nothing applies it (X11 without a window manager).
void applyFullscreen(SDL_Window* window, bool fullscreen);

// One pass after the frame time: all pending events (a display scale change sets the
// window's scale anew, app/window_scale.h), then one fullscreen request if their
// F11 presses changed the flag, the step, the title and the frame. While the window is out
// of sight (app/idle.h) the pass first waits for events a while.
void runPass(SDL_Window* window, SimState& state, float dt);

// Releases the context, then the window, then SDL.
void shutDown(SDL_Window* window, SDL_GLContext context);
