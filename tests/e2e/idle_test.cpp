// The real binary minimised under a real window manager (openbox on Xvfb), where nothing
// paces the swaps of a window out of sight: it must idle, draw at full rate again once
// restored, and still quit at once when closed while minimised. A preloaded wrapper counts
// frames (SDL_GL_SwapWindow) and passes (SDL_SetWindowTitle, once in each); CPU time is read
// from /proc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/hud_reading.h"
#include "tests/support/test_output.h"

namespace {

constexpr int32_t kScreenWidth = 1280;  // room for the game's window and openbox's frame
constexpr int32_t kScreenHeight = 1024;
constexpr double kMaxPassesOutOfSight = 21.0;  // one wait of 50 ms per pass, and a margin
constexpr double kMinPassesOutOfSight = 10.0;  // still stepping and titling
// A drawn frame costs llvmpipe 4 to 7 ms of CPU, so about 19 of them a second would come to
// 0.08 to 0.14 of a core: the minimised game draws none.
constexpr double kMaxCoresOutOfSight = 0.1;
// Of the frames per second of CPU the game drew before minimising. Per second of CPU, not of
// the clock: the machine's load may change between the two measurements, and a game that
// gets less of the CPU draws fewer frames without idling (that is what "still idling" sees).
constexpr double kRestoredShareOfFullRate = 0.5;
constexpr double kMeasureSeconds = 4.0;
constexpr double kSettleSeconds = 0.5;  // after a change of state, before measuring

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Lines in a log of the wrapper: one per frame or pass.
size_t linesIn(const std::string& path) {
  std::ifstream in(path);
  size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

// User plus system CPU seconds of the whole process, all its threads.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which ends at the last ')': state is field 3, utime 14.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  if (values.size() < 13) return -1.0;
  const double ticks = std::stod(values[11]) + std::stod(values[12]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The rectangle [x, x + width) x [y, y + height) of `shot`, clipped to it; empty when it
// does not start on the shot.
Image cropped(const Image& shot, int32_t x, int32_t y, int32_t width, int32_t height) {
  Image part;
  if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return part;
  part.width = std::max(0, std::min(width, shot.width - x));
  part.height = std::max(0, std::min(height, shot.height - y));
  for (int32_t row = 0; row < part.height; ++row) {
    const uint8_t* from = shot.at(x, y + row);
    part.rgb.insert(part.rgb.end(), from, from + 3 * part.width);
  }
  return part;
}

// The number after `label` in the output of xwininfo, or -1.
int32_t xwininfoValue(const std::string& info, const std::string& label) {
  const size_t at = info.find(label);
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + label.size()));
}

struct Rates {
  double passesPerSecond = 0.0;
  double framesPerSecond = 0.0;
  double cores = 0.0;  // CPU seconds per second
};

// One Xvfb display with openbox and the game, its frames and passes counted; all killed however
// the test ends.
class Minimised : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(startXServer(x_, kScreenWidth, kScreenHeight, error)) << error;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    windowManager_ = startChild({"openbox", "--sm-disable"}, {"DISPLAY=" + x_.display}, {},
                                testOutputPath("idle-" + name + "-openbox.log"));
    // openbox announces itself on the root window once it manages windows.
    const double wmDeadline = nowSeconds() + 10.0;
    while (nowSeconds() < wmDeadline &&
           run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos) {
      sleepSeconds(0.05);
    }
    ASSERT_NE(run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << "openbox did not start (Debian: apt-get install openbox)";

    frameLog_ = testOutputPath("idle-" + name + "-frames.log");
    passLog_ = testOutputPath("idle-" + name + "-passes.log");
    std::remove(frameLog_.c_str());
    std::remove(passLog_.c_str());
    game_ = startChild({VELMORA_BINARY},
                       {"DISPLAY=" + x_.display, std::string("LD_PRELOAD=") + FRAME_COUNTER,
                        "VELMORA_FRAME_LOG=" + frameLog_, "VELMORA_PASS_LOG=" + passLog_},
                       {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEO_DRIVER"},
                       testOutputPath("idle-" + name + ".log"));
    const double deadline = nowSeconds() + 10.0;
    while (window_.empty() && nowSeconds() < deadline) {
      window_ = firstLine(run("xdotool search --onlyvisible --name '^Velmora  [|]' 2>/dev/null"));
      if (window_.empty()) sleepSeconds(0.02);
    }
    ASSERT_FALSE(window_.empty()) << "no Velmora window with the status title";
    sleepSeconds(kSettleSeconds);
  }

  void TearDown() override {
    stopChild(game_);
    stopChild(windowManager_);
    stopXServer(x_);
  }

  std::string run(const std::string& command, int* status = nullptr) {
    return runOnDisplay(x_.display, command, status);
  }

  // Passes, frames and CPU over `seconds` from now.
  Rates measure(double seconds) {
    const size_t passesBefore = linesIn(passLog_);
    const size_t framesBefore = linesIn(frameLog_);
    const double cpuBefore = cpuSeconds(game_.pid);
    const double start = nowSeconds();
    sleepSeconds(seconds);
    const double elapsed = nowSeconds() - start;
    Rates rates;
    rates.passesPerSecond = static_cast<double>(linesIn(passLog_) - passesBefore) / elapsed;
    rates.framesPerSecond = static_cast<double>(linesIn(frameLog_) - framesBefore) / elapsed;
    rates.cores = (cpuSeconds(game_.pid) - cpuBefore) / elapsed;
    return rates;
  }

  // The game's window as it stands on the screen. (xwininfo, not xdotool, for its place:
  // under a reparenting window manager xdotool counts the frame's border twice.)
  Image windowShot() {
    const std::string info = run("xwininfo -id " + window_);
    return cropped(takeScreenshot(x_.display), xwininfoValue(info, "Absolute upper-left X:"),
                   xwininfoValue(info, "Absolute upper-left Y:"), xwininfoValue(info, "Width:"),
                   xwininfoValue(info, "Height:"));
  }

  // Iconifies the window through openbox and waits until the window manager says so.
  void minimise() {
    int status = -1;
    run("xdotool windowminimize --sync " + window_, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(run("xprop -id " + window_ + " WM_STATE").find("Iconic"), std::string::npos);
    sleepSeconds(kSettleSeconds);
  }

  XServer x_;
  Child windowManager_;
  Child game_;
  std::string frameLog_;
  std::string passLog_;
  std::string window_;
};

TEST_F(Minimised, IdlesThenDrawsAtFullRateOnceRestored) {
  // Paused, every pass draws the same picture, so the rates compare like with like.
  run("xdotool windowfocus --sync " + window_ + " key space");
  const Rates full = measure(2.0);
  const Image before = windowShot();
  minimise();
  const Rates idle = measure(kMeasureSeconds);
  run("xdotool windowactivate --sync " + window_ + " 2>/dev/null");
  ASSERT_EQ(run("xprop -id " + window_ + " WM_STATE").find("Iconic"), std::string::npos)
      << "still iconic";
  sleepSeconds(kSettleSeconds);
  const Rates restored = measure(2.0);
  std::printf(
      "in sight: %.0f passes/s, %.0f frames/s on %.2f cores; minimised: %.1f passes/s, "
      "%.1f frames/s on %.3f cores; restored: %.0f passes/s, %.0f frames/s on %.2f cores\n",
      full.passesPerSecond, full.framesPerSecond, full.cores, idle.passesPerSecond,
      idle.framesPerSecond, idle.cores, restored.passesPerSecond, restored.framesPerSecond,
      restored.cores);

  const Image after = windowShot();
  ASSERT_EQ(before.width, 900);
  ASSERT_EQ(before.height, 700);
  ASSERT_TRUE(writePng(testOutputPath("idle-before-minimising.png"), before));
  ASSERT_TRUE(writePng(testOutputPath("idle-restored.png"), after));

  EXPECT_GE(full.framesPerSecond, full.passesPerSecond * 0.9) << "in sight, every pass draws";
  EXPECT_LE(idle.passesPerSecond, kMaxPassesOutOfSight);
  EXPECT_GE(idle.passesPerSecond, kMinPassesOutOfSight) << "the minimised game stopped";
  EXPECT_EQ(idle.framesPerSecond, 0.0) << "a minimised window was drawn";
  EXPECT_LT(idle.cores, kMaxCoresOutOfSight);
  EXPECT_GE(restored.framesPerSecond / restored.cores,
            full.framesPerSecond / full.cores * kRestoredShareOfFullRate)
      << "each restored frame costs more than twice what it did before minimising";
  EXPECT_GT(restored.framesPerSecond, 2.0 * kMaxPassesOutOfSight) << "still idling";
  EXPECT_EQ(readHud(before, 1).problem, "") << "not the whole frame before minimising";
  EXPECT_TRUE(after.rgb == before.rgb) << "restored, the paused picture is not as it was";
  EXPECT_FALSE(waitForExit(game_, 0.0).has_value()) << "the program ended";
}

TEST_F(Minimised, CloseRequestEndsItWithZeroWithinASecond) {
  minimise();
  const double sent = nowSeconds();
  ASSERT_TRUE(requestXWindowClose(x_.display, window_));
  const std::optional<int> code = waitForExit(game_, 1.0);
  const double latency = nowSeconds() - sent;
  ASSERT_TRUE(code.has_value()) << "still running a second after the close request";
  std::printf("closed while minimised: exit code %d after %.0f ms\n", *code, latency * 1000.0);
  EXPECT_EQ(*code, 0);
}

}  // namespace
