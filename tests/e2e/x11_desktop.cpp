// The X11 desktop: Xvfb, xdotool and Xlib around the real binary (VELMORA_BINARY).
#include "tests/e2e/x11_desktop.h"

#include "tests/e2e/titles.h"

namespace {

constexpr int32_t kScreenWidth = 900;  // the screen is the window's size: no window manager
constexpr int32_t kScreenHeight = 700;
constexpr double kWindowSeconds = 10.0;  // for the window to appear
constexpr double kTitleSeconds = 5.0;    // for the first pass to set the status title
// What a display manager sets for an X11 session. Without it SDL also looks for a Wayland
// compositor, and in a person's Wayland session the game would open there instead of on
// Xvfb. (With no runtime directory at all the game leaves Wayland out by itself.)
const std::string kX11Session = "XDG_SESSION_TYPE=x11";

}  // namespace

bool startGame(X11Desktop& desktop, const std::string& logPath, std::string& error) {
  if (!startXServer(desktop.x, kScreenWidth, kScreenHeight, error)) return false;
  std::vector<std::string> set = {"DISPLAY=" + desktop.x.display, kX11Session};
  set.insert(set.end(), desktop.environment.begin(), desktop.environment.end());
  desktop.game =
      startChild({VELMORA_BINARY}, set, {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"}, logPath);
  desktop.window = findXWindow(desktop.x.display, "^Velmora", kWindowSeconds);
  if (desktop.window.empty()) {
    error = "no Velmora window appeared";
    return false;
  }
  runOnDisplay(desktop.x.display, "xdotool windowfocus --sync " + desktop.window);
  // The first pass replaces the creation title "Velmora" with the status line.
  const double deadline = nowSeconds() + kTitleSeconds;
  while (windowTitle(desktop).rfind(kStatusTitleStart, 0) != 0) {
    if (nowSeconds() > deadline) {
      error = "the window's title stayed \"" + windowTitle(desktop) + "\"";
      return false;
    }
    sleepSeconds(0.01);
  }
  return true;
}

void stopGame(X11Desktop& desktop) {
  stopChild(desktop.game);
  stopXServer(desktop.x);
}

void pressKey(X11Desktop& desktop, const std::string& keysym) {
  runOnDisplay(desktop.x.display, "xdotool key " + keysym);
}

std::string windowTitle(X11Desktop& desktop) {
  return xWindowName(desktop.x.display, desktop.window);
}

Image windowPicture(X11Desktop& desktop) {
  return takeScreenshot(desktop.x.display);
}

bool closeWindow(X11Desktop& desktop) {
  return requestXWindowClose(desktop.x.display, desktop.window);
}

WindowSize windowSize(X11Desktop& desktop) {
  return xWindowSize(desktop.x.display, desktop.window);
}

HudReading windowHud(X11Desktop&, const Image& shot) {
  return readHud(shot, 1);
}
