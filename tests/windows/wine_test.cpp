// The Windows build used the way a person uses it, under Wine on the X display the test run
// provides: velmora.exe in its window, keys pressed with xdotool, the title read back,
// screenshots of the window's client area, exit codes, through the cases every desktop
// shares (tests/e2e/desktop_cases.h); and the release ZIP unpacked into an empty folder and
// started in a new Wine prefix. A program for the build machine, not for Windows: it drives
// Wine from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/desktop.h"
#include "tests/e2e/desktop_cases.h"
#include "tests/e2e/titles.h"
#include "tests/support/test_output.h"

namespace {

constexpr double kStartSeconds = 60.0;    // a new prefix sets itself up on the first launch
constexpr double kTitleSeconds = 10.0;    // for the first pass to set the status title
constexpr double kReplacedSeconds = 1.0;  // for a replaced window's successor to show

// A required setting from the environment the test run gives; empty when it is missing.
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// The Wine desktop of the shared cases: the game under Wine, its top-level X window, and
// that window's client area.
// NOTE: with Wine's window management off there is no window manager to wait for, but Wine
// draws the frame itself, so the game's content is a child of the X window; fullscreen, Wine
// itself makes the window and its child cover the screen.
struct WineDesktop {
  static constexpr const char* kOutputPrefix = "wine-";
  static constexpr bool kAppliesFullscreen = true;
  static constexpr double kQuitSeconds = 10.0;  // Wine ends a process slowly

  std::string display;
  Child game;          // wine
  std::string window;  // the top-level X window
};

bool startGame(WineDesktop& desktop, const std::string& logPath, std::string& error);
void stopGame(WineDesktop& desktop);
void pressKey(WineDesktop& desktop, const std::string& keysym);
std::string windowTitle(WineDesktop& desktop);
Image windowPicture(WineDesktop& desktop);
bool closeWindow(WineDesktop& desktop);
WindowSize windowSize(WineDesktop& desktop);
WindowSize fullscreenSize(WineDesktop& desktop);

namespace {

std::string run(const WineDesktop& desktop, const std::string& command, int* status = nullptr) {
  return runOnDisplay(desktop.display, command, status);
}

// The position and size of `id` and of its children's trees, depth first.
std::vector<Area> windowTree(const WineDesktop& game, const std::string& id) {
  std::vector<Area> areas = {xWindowArea(game.display, id)};
  for (const std::string& child : xChildWindows(game.display, id)) {
    for (const Area& below : windowTree(game, child)) areas.push_back(below);
  }
  return areas;
}

// The client area as it stands now: the innermost of the window's tree.
Area clientArea(const WineDesktop& desktop) {
  const std::vector<Area> tree = windowTree(desktop, desktop.window);
  return tree.back();
}

// Starts `exe` under Wine (`set` adds to the environment) and waits for its window to show
// a status title; false with the reason otherwise.
bool startWine(WineDesktop& desktop, const std::string& exe, const std::vector<std::string>& set,
               const std::string& logPath, std::string& error) {
  desktop.display = setting("DISPLAY");
  if (desktop.display.empty()) {
    error = "the Wine tests need DISPLAY (scripts/windows.sh sets it)";
    return false;
  }
  desktop.game = startChild({"wine", exe}, set, {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"}, logPath);
  const double deadline = nowSeconds() + kStartSeconds;
  while (desktop.window.empty() && nowSeconds() < deadline) {
    desktop.window = findXWindow(desktop.display, "^Velmora", 0.0);
    if (desktop.window.empty() && waitForExit(desktop.game, 0.05).has_value()) {
      error = "wine ended with exit code " + std::to_string(*desktop.game.exitCode) +
              " before a window; it printed:";
      for (const std::string& line : stderrLines(desktop.game)) error += "\n  " + line;
      return false;
    }
  }
  if (desktop.window.empty()) {
    error = "no Velmora window appeared";
    return false;
  }
  // The first pass replaces the creation title "Velmora" with the status line.
  const double titleDeadline = nowSeconds() + kTitleSeconds;
  while (windowTitle(desktop).rfind(kStatusTitleStart, 0) != 0) {
    if (nowSeconds() > titleDeadline) {
      const std::optional<int> code = waitForExit(desktop.game, 0.0);
      error = "the window's title stayed \"" + windowTitle(desktop) + "\", " +
              (code ? "wine ended with exit code " + std::to_string(*code) : "wine still running");
      return false;
    }
    sleepSeconds(0.02);
  }
  return true;
}

}  // namespace

bool startGame(WineDesktop& desktop, const std::string& logPath, std::string& error) {
  const std::string exe = setting("VELMORA_EXE");
  if (exe.empty()) {
    error = "VELMORA_EXE names the program under test";
    return false;
  }
  return startWine(desktop, exe, {}, logPath, error);
}

void stopGame(WineDesktop& desktop) {
  stopChild(desktop.game);
  // NOTE: Wine takes a game's X window down a little after its process has gone, and the
  // next game's search by title would find this one, status title and all, then lose its
  // keys to a window that no longer exists. So the game ends when its window does.
  const double deadline = nowSeconds() + kStartSeconds;
  while (!findXWindow(desktop.display, "^Velmora", 0.0).empty() && nowSeconds() < deadline) {
    sleepSeconds(0.02);
  }
  desktop.window.clear();
}

namespace {

// The game's window now: the one found at start or, where Wine has made a new X window for
// it since (a key sent to the old one would be lost), the one that bears its title now.
const std::string& liveWindow(WineDesktop& desktop) {
  int status = 0;
  run(desktop, "xdotool getwindowname " + desktop.window + " >/dev/null 2>&1", &status);
  if (status != 0) {
    const std::string found = findXWindow(desktop.display, "^Velmora", kReplacedSeconds);
    if (!found.empty()) desktop.window = found;
  }
  return desktop.window;
}

}  // namespace

void pressKey(WineDesktop& desktop, const std::string& keysym) {
  pressXKey(desktop.display, liveWindow(desktop), keysym);
}

std::string windowTitle(WineDesktop& desktop) {
  return xWindowName(desktop.display, liveWindow(desktop));
}

// The client area's pixels, cut out of a screenshot of the whole screen.
Image windowPicture(WineDesktop& desktop) {
  liveWindow(desktop);
  const Image screen = takeScreenshot(desktop.display);
  const Area c = clientArea(desktop);
  Image shot;
  if (screen.rgb.empty() || c.x < 0 || c.y < 0 || c.x + c.width > screen.width ||
      c.y + c.height > screen.height) {
    return shot;
  }
  shot.width = c.width;
  shot.height = c.height;
  for (int32_t y = 0; y < c.height; ++y) {
    const uint8_t* row = screen.at(c.x, c.y + y);
    shot.rgb.insert(shot.rgb.end(), row, row + 3 * c.width);
  }
  return shot;
}

bool closeWindow(WineDesktop& desktop) {
  return requestXWindowClose(desktop.display, liveWindow(desktop));
}

// The client area's size; fullscreen when it covers the whole screen, as Wine makes it.
WindowSize windowSize(WineDesktop& desktop) {
  liveWindow(desktop);
  const Area c = clientArea(desktop);
  const WindowSize screen = fullscreenSize(desktop);
  return {c.width, c.height,
          c.x == 0 && c.y == 0 && c.width == screen.width && c.height == screen.height};
}

WindowSize fullscreenSize(WineDesktop& desktop) {
  const std::string root = run(desktop, "xwininfo -root 2>/dev/null");
  const auto value = [&](const char* label) {
    const size_t at = root.find(label);
    return at == std::string::npos ? 0 : std::atoi(root.c_str() + at + std::strlen(label));
  };
  return {value("Width:"), value("Height:"), true};
}

INSTANTIATE_TYPED_TEST_SUITE_P(Wine, DesktopCases, WineDesktop);

namespace {

TEST(WineZipTest, UnpackedIntoAnEmptyFolderRunsInANewPrefix) {
  const std::string zip = setting("VELMORA_ZIP");
  ASSERT_FALSE(zip.empty()) << "VELMORA_ZIP names the package under test";
  const std::filesystem::path folder = testOutputPath("wine-zip");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "unpacked");
  int status = -1;
  runOnDisplay(setting("DISPLAY"),
               "cd '" + (folder / "unpacked").string() + "' && cmake -E tar xf '" + zip + "'",
               &status);
  ASSERT_EQ(status, 0) << "cannot unpack " << zip;
  std::filesystem::path exe;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "unpacked")) {
    if (entry.path().filename() == "velmora.exe") exe = entry.path();
  }
  ASSERT_FALSE(exe.empty()) << "no velmora.exe in " << zip;

  const std::string prefix = "WINEPREFIX=" + (folder / "prefix").string();
  WineDesktop game;
  std::string error;
  if (startWine(game, exe.string(), {prefix}, testOutputPath("wine-zip.log"), error)) {
    EXPECT_EQ(windowTitle(game), kStartTitle);
    // ESC ends the program with exit code 0.
    pressKey(game, "Escape");
    const std::optional<int> code = waitForExit(game.game, WineDesktop::kQuitSeconds);
    EXPECT_TRUE(code.has_value()) << "still running " << WineDesktop::kQuitSeconds
                                  << " s after ESC";
    EXPECT_EQ(code.value_or(-1), 0);
  } else {
    ADD_FAILURE() << error;
  }
  stopGame(game);
  // The new prefix's own Wine server and services go with it.
  runOnDisplay(game.display, prefix + " wineserver -k 2>/dev/null");
  std::filesystem::remove_all(folder / "prefix");
}

}  // namespace
