// End-to-end test support on Wayland: a private headless sway run as nobody, one virtual
// keyboard held for the whole test (wtype), the window tree (swaymsg) and screenshots (grim).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/hud_reading.h"

// One compositor with its own runtime folder and sockets, so tests can run side by side.
struct Compositor {
  Child process;          // sway, as nobody
  Child keyboard;         // wtype, holding its virtual keyboard until the test ends
  std::string folder;     // the private runtime folder, 0700, owned by nobody
  std::string socket;     // absolute path of the Wayland socket
  std::string ipcSocket;  // sway's IPC socket, for swaymsg
};

// A client's window as the compositor sees it; `found` is false if it has none.
struct CompositorWindow {
  bool found = false;
  std::string title;
  std::string appId;
  bool fullscreen = false;
  int32_t x = 0;  // layout pixels, the output's top left at (0, 0)
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Starts sway headless on one output of the given size in layout pixels at `scale` output
// pixels per layout pixel, every window floating and without borders, and the held
// keyboard; false with the reason if it did not come up.
bool startCompositor(Compositor& compositor, int32_t width, int32_t height,
                     const std::string& logPath, std::string& error, int32_t scale = 1);

// Kills the keyboard and the compositor and removes the runtime folder.
void stopCompositor(Compositor& compositor);

// What a client needs to reach the compositor ("NAME=value").
std::vector<std::string> clientEnvironment(const Compositor& compositor);

// Runs a shell command as a client of the compositor; its stdout and exit status.
std::string runOnCompositor(const Compositor& compositor, const std::string& command,
                            int* status = nullptr);

// The window of the process `pid`, from swaymsg's tree.
CompositorWindow findWindow(const Compositor& compositor, pid_t pid);

// The window's pixels as the compositor shows them, taken with grim; empty on failure.
Image takeWindowScreenshot(const Compositor& compositor, const CompositorWindow& window);

// The sway desktop of the end-to-end cases (desktop_cases.h): the real binary, renamed, so
// its app id must come from the program, in a floating window of a headless sway output
// larger than the window, keys from the held virtual keyboard.
struct SwayDesktop {
  static constexpr const char* kOutputPrefix = "wayland-";
  static constexpr int32_t kOutputWidth = 1280;  // layout pixels
  static constexpr int32_t kOutputHeight = 800;
  static constexpr bool kAppliesFullscreen = true;
  static constexpr double kQuitSeconds = 1.0;

  int32_t outputScale = 1;  // output pixels per layout pixel
  Compositor compositor;
  Child game;
};

bool startGame(SwayDesktop& desktop, const std::string& logPath, std::string& error);
void stopGame(SwayDesktop& desktop);
void pressKey(SwayDesktop& desktop, const std::string& keysym);
std::string windowTitle(SwayDesktop& desktop);
Image windowPicture(SwayDesktop& desktop);
bool closeWindow(SwayDesktop& desktop);
WindowSize windowSize(SwayDesktop& desktop);
WindowSize fullscreenSize(SwayDesktop& desktop);
HudReading windowHud(SwayDesktop& desktop, const Image& shot);
