// The Windows build used the way a person uses it, under Wine on the X display the test run
// provides: velmora.exe in its window, keys pressed with xdotool, the title read back,
// screenshots of the window's client area, exit codes; and the release ZIP unpacked into an
// empty folder and started in a new Wine prefix. A program for the build machine, not for
// Windows: it drives Wine from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/desktop.h"
#include "tests/support/test_output.h"

namespace {

const std::string kStartTitle =
    "Velmora  |  Balls: 4/64  |  Lost: 0  |  SPACE Pause  |  R Reset  |  F11 Fullscreen  |  "
    "ESC Exit";
const std::string kPausedSuffix = "  |  PAUSED";
constexpr int32_t kClientWidth = 900;
constexpr int32_t kClientHeight = 700;
constexpr double kStartSeconds = 60.0;  // a new prefix sets itself up on the first launch

// A required setting from the environment the test run gives; empty when it is missing.
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Where a window's client area lies on the screen.
struct ClientArea {
  std::string id;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The game under Wine: the wine process, its top-level X window, and its client area.
// NOTE: with Wine's window management off there is no window manager to wait for, but Wine
// draws the frame itself, so the 900 x 700 client area is a child of the X window.
struct WineGame {
  std::string display;
  Child process;
  std::string window;
  ClientArea client;
};

std::string run(const WineGame& game, const std::string& command, int* status = nullptr) {
  return runOnDisplay(game.display, command, status);
}

std::string title(const WineGame& game) {
  return firstLine(run(game, "xdotool getwindowname " + game.window + " 2>/dev/null"));
}

void press(const WineGame& game, const std::string& key) {
  run(game, "xdotool key --window " + game.window + " " + key);
}

template <typename Predicate>
bool waitForTitle(const WineGame& game, Predicate accept, double seconds) {
  const double deadline = nowSeconds() + seconds;
  do {
    if (accept(title(game))) return true;
    sleepSeconds(0.02);
  } while (nowSeconds() < deadline);
  return false;
}

bool waitForTitle(const WineGame& game, const std::string& wanted, double seconds) {
  return waitForTitle(
      game, [&](const std::string& t) { return t == wanted; }, seconds);
}

// The absolute position and size of `id` and of its children, from xwininfo.
std::vector<ClientArea> windowTree(const WineGame& game, const std::string& id) {
  std::vector<ClientArea> areas;
  const std::string info = run(game, "xwininfo -id " + id + " 2>/dev/null");
  ClientArea self{id};
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    const auto value = [&](const char* label) {
      const size_t at = line.find(label);
      return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + std::strlen(label));
    };
    if (value("Absolute upper-left X:") >= 0) self.x = value("Absolute upper-left X:");
    if (value("Absolute upper-left Y:") >= 0) self.y = value("Absolute upper-left Y:");
    if (value("Width:") >= 0) self.width = value("Width:");
    if (value("Height:") >= 0) self.height = value("Height:");
  }
  areas.push_back(self);
  // Children: "  0x400005 (has no name): ()  900x700+3+25  +3+25".
  const std::string tree = run(game, "xwininfo -children -id " + id + " 2>/dev/null");
  std::istringstream children(tree);
  for (std::string line; std::getline(children, line);) {
    const size_t hex = line.find("0x");
    if (hex == std::string::npos || line.find("children") != std::string::npos ||
        line.find("Parent window") != std::string::npos ||
        line.find("Root window") != std::string::npos ||
        line.find("Window id") != std::string::npos) {
      continue;
    }
    std::string childId = line.substr(hex, line.find(' ', hex) - hex);
    for (const ClientArea& child : windowTree(game, childId)) areas.push_back(child);
  }
  return areas;
}

// Starts `exe` under Wine (`set` adds to the environment) and waits for its window to show
// a status title; fails the test otherwise.
void startGame(WineGame& game, const std::string& exe, const std::vector<std::string>& set,
               const std::string& logName) {
  game.display = setting("DISPLAY");
  ASSERT_FALSE(game.display.empty()) << "the Wine tests need DISPLAY (scripts/windows.sh sets it)";
  game.process = startChild({"wine", exe}, set, {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"},
                            testOutputPath(logName));
  const double deadline = nowSeconds() + kStartSeconds;
  while (game.window.empty() && nowSeconds() < deadline) {
    game.window =
        firstLine(run(game, "xdotool search --onlyvisible --name '^Velmora' 2>/dev/null"));
    if (game.window.empty()) {
      ASSERT_FALSE(waitForExit(game.process, 0.05).has_value()) << "wine ended before a window";
    }
  }
  ASSERT_FALSE(game.window.empty()) << "no Velmora window appeared";
  // The first pass replaces the creation title "Velmora" with the status line.
  ASSERT_TRUE(waitForTitle(
      game, [](const std::string& t) { return t.rfind("Velmora  |", 0) == 0; }, 10.0))
      << title(game);
  for (const ClientArea& area : windowTree(game, game.window)) {
    if (area.width == kClientWidth && area.height == kClientHeight) game.client = area;
  }
  ASSERT_FALSE(game.client.id.empty()) << "no 900 x 700 client area in the window";
}

void stopGame(WineGame& game) {
  stopChild(game.process);
}

// The client area's pixels, cut out of a screenshot of the whole screen.
Image clientShot(const WineGame& game) {
  const Image screen = takeScreenshot(game.display);
  Image shot;
  const ClientArea& c = game.client;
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

// ESC ends the program with exit code 0.
void expectEscapeQuits(WineGame& game) {
  press(game, "Escape");
  const std::optional<int> code = waitForExit(game.process, 10.0);
  ASSERT_TRUE(code.has_value()) << "still running 10 s after ESC";
  EXPECT_EQ(*code, 0);
}

TEST(WineGameTest, TitleSpaceResetEscapeAndTheScene) {
  const std::string exe = setting("VELMORA_EXE");
  ASSERT_FALSE(exe.empty()) << "VELMORA_EXE names the program under test";
  WineGame game;
  startGame(game, exe, {}, "wine-game.log");
  if (HasFatalFailure()) {
    stopGame(game);
    return;
  }
  EXPECT_EQ(title(game), kStartTitle);

  // SPACE pauses; a paused picture stands still.
  sleepSeconds(1.0);  // let the game move on, so the reset below shows
  press(game, "space");
  EXPECT_TRUE(waitForTitle(
      game, [](const std::string& t) { return endsWith(t, kPausedSuffix); }, 5.0))
      << title(game);
  const Image first = clientShot(game);
  sleepSeconds(0.4);
  const Image later = clientShot(game);
  ASSERT_FALSE(first.rgb.empty()) << "no screenshot of the client area";
  EXPECT_TRUE(first.rgb == later.rgb) << "the paused picture changed";

  // R starts a new game and keeps the pause.
  press(game, "r");
  EXPECT_TRUE(waitForTitle(game, kStartTitle + kPausedSuffix, 5.0)) << title(game);
  sleepSeconds(0.2);
  const Image reset = clientShot(game);
  EXPECT_TRUE(writePng(testOutputPath("wine-screenshot.png"), reset));
  EXPECT_EQ(startFrameFaults(reset), "");

  // SPACE resumes.
  press(game, "space");
  EXPECT_TRUE(waitForTitle(game, kStartTitle, 5.0)) << title(game);
  sleepSeconds(0.3);
  EXPECT_FALSE(clientShot(game).rgb == reset.rgb) << "the game did not resume";

  expectEscapeQuits(game);
  stopGame(game);
}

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
  WineGame game;
  startGame(game, exe.string(), {prefix}, "wine-zip.log");
  if (!HasFatalFailure()) {
    EXPECT_EQ(title(game), kStartTitle);
    expectEscapeQuits(game);
  }
  stopGame(game);
  // The new prefix's own Wine server and services go with it.
  runOnDisplay(game.display, prefix + " wineserver -k 2>/dev/null");
  std::filesystem::remove_all(folder / "prefix");
}

}  // namespace
