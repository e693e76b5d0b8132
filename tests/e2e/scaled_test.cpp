// The scaled-display cases (scaled_cases.h) on X11: the real binary on an Xvfb screen with a
// scale set the way desktops set it (Xft.dpi through xrdb), where window units are pixels,
// with no window manager or, furnished, under openbox, which frames the window.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/scaled_cases.h"
#include "tests/e2e/titles.h"
#include "tests/support/test_output.h"

namespace {

constexpr double kWindowSeconds = 10.0;  // for the window to appear
constexpr double kTitleSeconds = 5.0;    // for a key's effect to show in the title

// What runScaled started, stopped however a case ends.
struct X11Run {
  XServer x;
  Child windowManager;
  Child game;
  std::string window;

  ~X11Run() {
    stopChild(game);
    stopChild(windowManager);
    stopXServer(x);
  }
  std::string run(const std::string& command) { return runOnDisplay(x.display, command); }
  std::string title() { return xWindowName(x.display, window); }
  bool waitForTitle(const std::string& wanted, double seconds) {
    const double deadline = nowSeconds() + seconds;
    do {
      if (title() == wanted) return true;
      sleepSeconds(0.01);
    } while (nowSeconds() < deadline);
    return false;
  }
};

// Starts openbox and waits until it manages windows; false if it did not.
bool startWindowManager(X11Run& r, const std::string& logName) {
  r.windowManager = startChild({"openbox", "--sm-disable"}, {"DISPLAY=" + r.x.display}, {},
                               testOutputPath(logName));
  // openbox announces itself on the root window once it manages windows.
  const double deadline = nowSeconds() + kWindowSeconds;
  do {
    if (!xCardinals(r.x.display, "root", "_NET_WORKAREA").empty() &&
        r.run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) {
      return true;
    }
    sleepSeconds(0.05);
  } while (nowSeconds() < deadline);
  return false;
}

}  // namespace

struct X11ScaledDesktop {
  static constexpr const char* kOutputPrefix = "x11-";
  static constexpr const char* kSetting = "Xft.dpi";
  static constexpr ScaledScreen kLargeScreen{1920, 1440};
  static constexpr int32_t kHighestDpi = 1000000;
};

ScaledRun runScaled(X11ScaledDesktop&, const ScaledScreen& screen, const std::string& name);
HudReading windowHud(X11ScaledDesktop&, const Image& shot, int32_t pixelsPerLayoutUnit);

ScaledRun runScaled(X11ScaledDesktop&, const ScaledScreen& screen, const std::string& name) {
  ScaledRun result;
  X11Run r;
  std::string error;
  if (!startXServer(r.x, screen.width, screen.height, error)) {
    ADD_FAILURE() << error;
    return result;
  }
  const std::string resources = testOutputPath(name + ".Xresources");
  std::ofstream(resources) << "Xft.dpi: " << screen.dpi << "\n";
  r.run("xrdb -merge " + resources);
  if (screen.furnished && !startWindowManager(r, name + "-openbox.log")) {
    ADD_FAILURE() << "openbox did not start (Debian: apt-get install openbox)";
    return result;
  }
  // XDG_SESSION_TYPE keeps SDL from looking for a Wayland compositor, as in an X11 session.
  r.game = startChild({VELMORA_BINARY}, {"DISPLAY=" + r.x.display, "XDG_SESSION_TYPE=x11"},
                      {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER", "SDL_VIDEO_X11_SCALING_FACTOR"},
                      testOutputPath(name + ".log"));
  r.window = findXWindow(r.x.display, "^Velmora", kWindowSeconds);
  if (r.window.empty()) {
    ADD_FAILURE() << "no Velmora window appeared";
    return result;
  }
  r.run("xdotool windowfocus --sync " + r.window);
  // Paused at the start of a new game, which stays paused: the picture every run can share.
  const double titled = nowSeconds() + kTitleSeconds;
  while (r.title().rfind(kStatusTitleStart, 0) != 0 && nowSeconds() < titled) sleepSeconds(0.01);
  pressXKey(r.x.display, r.window, "space");
  pressXKey(r.x.display, r.window, "r");
  if (!r.waitForTitle(kStartTitle + kPausedSuffix, kTitleSeconds)) {
    ADD_FAILURE() << "the title stayed \"" << r.title() << "\"";
    return result;
  }
  sleepSeconds(0.2);  // the frame of the title's pass is on the screen

  result.title = r.title();
  result.client = xWindowArea(r.x.display, r.window);
  result.frame = result.client;
  // left, right, top, bottom
  const std::vector<int64_t> extents = xCardinals(r.x.display, r.window, "_NET_FRAME_EXTENTS");
  if (extents.size() == 4) {
    result.frame.x -= static_cast<int32_t>(extents[0]);
    result.frame.y -= static_cast<int32_t>(extents[2]);
    result.frame.width += static_cast<int32_t>(extents[0] + extents[1]);
    result.frame.height += static_cast<int32_t>(extents[2] + extents[3]);
  }
  const std::vector<int64_t> workArea = xCardinals(r.x.display, "root", "_NET_WORKAREA");
  result.usable =
      workArea.size() >= 4
          ? Area{"", static_cast<int32_t>(workArea[0]), static_cast<int32_t>(workArea[1]),
                 static_cast<int32_t>(workArea[2]), static_cast<int32_t>(workArea[3])}
          : Area{"", 0, 0, screen.width, screen.height};
  result.picture = cropImage(takeScreenshot(r.x.display), result.client.x, result.client.y,
                             result.client.width, result.client.height);
  return result;
}

HudReading windowHud(X11ScaledDesktop&, const Image& shot, int32_t pixelsPerLayoutUnit) {
  return readHud(shot, pixelsPerLayoutUnit);
}

INSTANTIATE_TYPED_TEST_SUITE_P(X11, ScaledDisplayCases, X11ScaledDesktop);
