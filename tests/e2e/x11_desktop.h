// The X11 desktop of the end-to-end cases: the real binary on a private Xvfb display with no
// window manager, keys from xdotool, the title and geometry read through X, screenshots of
// the root window (the screen is the window's size).
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/hud_reading.h"

struct X11Desktop {
  static constexpr const char* kOutputPrefix = "";
  // No window manager applies a fullscreen request: the window stays as it is.
  static constexpr bool kAppliesFullscreen = false;
  static constexpr double kQuitSeconds = 1.0;

  std::vector<std::string> environment;  // more for the game, "NAME=value"
  XServer x;
  Child game;
  std::string window;  // the game's X window id
};

bool startGame(X11Desktop& desktop, const std::string& logPath, std::string& error);
void stopGame(X11Desktop& desktop);
void pressKey(X11Desktop& desktop, const std::string& keysym);
std::string windowTitle(X11Desktop& desktop);
Image windowPicture(X11Desktop& desktop);
bool closeWindow(X11Desktop& desktop);
WindowSize windowSize(X11Desktop& desktop);
HudReading windowHud(X11Desktop& desktop, const Image& shot);
