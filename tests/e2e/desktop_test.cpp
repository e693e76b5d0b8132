// Velmora used the way a person uses it: the real binary in a real window on an Xvfb
// display, keys pressed with xdotool, the title read back through X11, screenshots. The
// cases every desktop shares are in desktop_cases.h; here they run on X11, with the cases
// only X11 has.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/desktop.h"
#include "tests/e2e/desktop_cases.h"
#include "tests/e2e/hud_reading.h"
#include "tests/e2e/titles.h"
#include "tests/e2e/x11_desktop.h"
#include "tests/support/test_output.h"

INSTANTIATE_TYPED_TEST_SUITE_P(X11, DesktopCases, X11Desktop);

namespace {

// What a display manager sets for an X11 session (see x11_desktop.cpp).
const std::string kX11Session = "XDG_SESSION_TYPE=x11";
constexpr int32_t kScreenWidth = 900;  // the screen is the window's size: no window manager
constexpr int32_t kScreenHeight = 700;

std::string outputPath(const std::string& name) {
  return testOutputPath(name);
}

// The desktop finds the window's icon through WM_CLASS's class, which must be the desktop
// entry's id whatever the binary's file is called; the instance is the file's name.
TEST(WindowIdentity, RenamedBinaryKeepsTheDesktopEntryIdInWmClass) {
  XServer x;
  std::string error;
  ASSERT_TRUE(startXServer(x, kScreenWidth, kScreenHeight, error)) << error;
  const std::string renamed = outputPath("renamed-game");
  std::filesystem::copy_file(VELMORA_BINARY, renamed,
                             std::filesystem::copy_options::overwrite_existing);
  Child game = startChild({renamed}, {"DISPLAY=" + x.display, kX11Session},
                          {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER", "SDL_APP_ID"},
                          outputPath("renamed-game.log"));
  std::string window;
  const double deadline = nowSeconds() + 10.0;
  while (window.empty() && nowSeconds() < deadline) {
    const std::string found =
        runOnDisplay(x.display, "xdotool search --onlyvisible --name '^Velmora' 2>/dev/null");
    window = found.substr(0, found.find('\n'));
    if (window.empty()) sleepSeconds(0.02);
  }
  const std::string wmClass =
      window.empty() ? "" : runOnDisplay(x.display, "xprop -id " + window + " WM_CLASS");
  stopChild(game);
  stopXServer(x);
  ASSERT_FALSE(window.empty()) << "no Velmora window appeared";
  EXPECT_EQ(wmClass, "WM_CLASS(STRING) = \"renamed-game\", \"velmora\"\n");
}

// The real binary's start-up failures, each one line through SDL's log and exit code 1.
// The context failure comes from a preloaded stand-in for a driver that refuses every
// context; a context without the fixed-function pipeline from Mesa told to make a core or
// forward-compatible one on an Xvfb display. The stand-in also records the context and
// release calls, which must release the context, then the window, then SDL.
struct FailureCase {
  const char* name;
  std::vector<std::string> set;
  std::vector<std::string> unset;
  const char* linePrefix;
  const char* lineSuffix;
  bool onX;                        // on an Xvfb display of its own
  std::vector<std::string> calls;  // with the stand-in preloaded, what it must record
};

TEST(StartUpFailure, RealBinaryLogsOneLineReleasesAndExitsWithOne) {
  const std::string noFixedFunction = " offers no fixed-function pipeline";
  const std::vector<std::string> checkFailed = {"SDL_GL_CreateContext", "SDL_GL_DestroyContext",
                                                "SDL_DestroyWindow", "SDL_Quit"};
  const FailureCase cases[] = {
      {"no display",
       {"XDG_SESSION_TYPE=tty"},  // a text console or a remote shell
       {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"},
       "SDL_Init failed: ",
       "",
       false,
       {}},
      {"dummy driver", {"SDL_VIDEO_DRIVER=dummy"}, {}, "SDL_CreateWindow failed: ", "", false, {}},
      {"context refused",
       {"SDL_VIDEO_DRIVER=offscreen"},
       {},
       "SDL_GL_CreateContext failed: the driver refused the context",
       "",
       false,
       {"SDL_GL_CreateContext", "SDL_DestroyWindow", "SDL_Quit"}},
      {"core profile",
       {"MESA_GL_VERSION_OVERRIDE=3.2FC", kX11Session, "VELMORA_PASS_CONTEXT=1"},
       {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"},
       "OpenGL check failed: 3.2 (Core Profile) Mesa ",
       noFixedFunction.c_str(),
       true,
       checkFailed},
      {"forward-compatible 3.0",
       {"MESA_GL_VERSION_OVERRIDE=3.0FC", kX11Session, "VELMORA_PASS_CONTEXT=1"},
       {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"},
       "OpenGL check failed: 3.0 ",
       noFixedFunction.c_str(),
       true,
       checkFailed},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string callLog = outputPath(std::string("failure-") + c.name + "-calls.log");
    std::remove(callLog.c_str());
    std::vector<std::string> set = c.set;
    if (!c.calls.empty()) {
      set.push_back("VELMORA_CALL_LOG=" + callLog);
      set.push_back(std::string("LD_PRELOAD=") + REFUSE_CONTEXT_LIBRARY);
    }
    XServer x;
    if (c.onX) {
      std::string error;
      ASSERT_TRUE(startXServer(x, kScreenWidth, kScreenHeight, error)) << error;
      set.push_back("DISPLAY=" + x.display);
    }
    Child game = startChild({VELMORA_BINARY}, set, c.unset,
                            outputPath(std::string("failure-") + c.name + ".log"));
    const std::optional<int> code = waitForExit(game, 10.0);
    stopChild(game);
    stopXServer(x);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    const std::vector<std::string> lines = stderrLines(game);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(c.linePrefix, 0), 0u) << lines[0];
    EXPECT_TRUE(endsWith(lines[0], c.lineSuffix)) << lines[0];
    if (!c.calls.empty()) {
      std::vector<std::string> calls;
      std::ifstream in(callLog);
      for (std::string line; std::getline(in, line);) calls.push_back(line);
      EXPECT_EQ(calls, c.calls);
    }
  }
}

}  // namespace
