// End-to-end test support on weston, a compositor that draws no decorations for its clients
// (like GNOME's): a private headless weston with its desktop shell, whole-output captures
// with weston-screenshooter, and what a capture shows above the game's content.
#pragma once

#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/hud_reading.h"

// One weston with its own runtime folder and socket, so tests can run side by side.
struct Weston {
  Child process;       // weston, its shell and its other helper clients in one process group
  std::string folder;  // the private runtime folder, 0700
  std::string socket;  // absolute path of the Wayland socket
};

// The desktop's plain background behind every window, so nothing else in a capture is it.
constexpr uint8_t kWestonBackground[3] = {0x1c, 0x4f, 0x6b};

// Starts weston headless with the pixman renderer on one output of the given size, with the
// debug protocol that lets weston-screenshooter capture it; false with the reason if it did
// not come up. With `x11Display`, weston's output is a window there instead, which takes
// that display's keys and pointer as its seat's, and the log carries the protocol too.
bool startWeston(Weston& weston, int32_t width, int32_t height, const std::string& logPath,
                 std::string& error, const std::string& x11Display = "");

// Kills weston and its clients and removes the runtime folder.
void stopWeston(Weston& weston);

// What a client needs to reach this weston ("NAME=value").
std::vector<std::string> westonClientEnvironment(const Weston& weston);

// The whole output as weston composes it, through weston-screenshooter; empty on failure.
Image takeWestonScreenshot(const Weston& weston);

// Where the game's 900 x 700 content lies in a capture: found when its HUD bar (black with
// pale green text) starts a region of exactly the content's width.
struct ContentPlace {
  bool found = false;
  int32_t x = 0;  // capture pixels, top left of the content
  int32_t y = 0;
};
ContentPlace findGameContent(const Image& shot);

// The band directly above the content: rows of one dominant neutral grey that is not the
// desktop's background, as a decoration's title bar is. Its height is 0 when there is none.
struct TitleBar {
  int32_t height = 0;  // rows
  uint8_t colour[3] = {0, 0, 0};
  int32_t closeMarkPixels = 0;  // pixels off the bar colour in its rightmost square
};
TitleBar measureTitleBar(const Image& shot, const ContentPlace& content);

// A part of an image.
Image cropImage(const Image& image, int32_t x, int32_t y, int32_t width, int32_t height);

// The text tesseract reads in `image`, written first to `pngPath`; whitespace runs become
// one space and the ends are trimmed. Empty when it reads nothing or cannot run.
std::string readText(const Image& image, const std::string& pngPath);

// What weston's protocol log has said of the game's window so far.
struct WestonWindowLog {
  std::streamoff readTo = 0;   // bytes of the log read
  std::string title;           // the last title the game set
  int32_t geometry[4] = {};    // the last window geometry: x, y (negative: a bar above), w, h
  int32_t configured[2] = {};  // the last size weston asked for; 0 x 0 leaves it to the game
  std::string gameClient;      // weston's name for the game's connection ("client 0x...")
  std::string keyboardClient;  // the connection holding the keyboard focus; empty: none
};

// The weston desktop of the shared cases (desktop_cases.h): weston's output in a window of a
// private Xvfb display, so xdotool's keys and clicks reach the game as a seat's; the title
// and the window's geometry read from weston's protocol log, pictures from
// weston-screenshooter, and the close button of libdecor's bar clicked to close.
struct WestonDesktop {
  static constexpr const char* kOutputPrefix = "weston-";
  static constexpr int32_t kOutputWidth = 1280;
  static constexpr int32_t kOutputHeight = 1024;
  static constexpr bool kAppliesFullscreen = true;
  static constexpr double kQuitSeconds = 1.0;

  XServer x;
  Weston weston;
  Child game;
  std::string westonLog;  // weston's log, with the protocol
  WestonWindowLog seen;
};

bool startGame(WestonDesktop& desktop, const std::string& logPath, std::string& error);
void stopGame(WestonDesktop& desktop);
void pressKey(WestonDesktop& desktop, const std::string& keysym);
std::string windowTitle(WestonDesktop& desktop);
Image windowPicture(WestonDesktop& desktop);
bool closeWindow(WestonDesktop& desktop);
WindowSize windowSize(WestonDesktop& desktop);
WindowSize fullscreenSize(WestonDesktop& desktop);
HudReading windowHud(WestonDesktop& desktop, const Image& shot);
