// The real binary started the way a launcher may start it, with its standard streams
// closed, and a GL library that talks (LIBGL_DEBUG=verbose): it must still answer keys and
// quit cleanly, because nothing it or the driver prints may reach the display connection.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/titles.h"

namespace {

// Polls the window's title until `accept` takes it or `seconds` pass.
template <typename Predicate>
bool waitForTitle(const std::string& display, const std::string& window, Predicate accept,
                  double seconds) {
  const double deadline = nowSeconds() + seconds;
  do {
    if (accept(xWindowName(display, window))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (nowSeconds() < deadline);
  return false;
}

TEST(ClosedStreams, GameAnswersKeysAndQuitsWithZero) {
  const struct {
    const char* name;
    std::vector<int> closed;
  } cases[] = {
      {"output closed (>&- 2>&-)", {1, 2}},
      {"all three closed (<&- >&- 2>&-)", {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XServer x;
    std::string error;
    ASSERT_TRUE(startXServer(x, 900, 700, error)) << error;
    Child game = startChildWithClosedStreams({VELMORA_BINARY},
                                             {"DISPLAY=" + x.display, "LIBGL_DEBUG=verbose"},
                                             {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"}, c.closed);
    ASSERT_GT(game.pid, 0) << "fork failed";

    const std::string window = findXWindow(x.display, "^Velmora", 10.0);
    EXPECT_FALSE(window.empty()) << "no Velmora window appeared";
    if (!window.empty()) {
      runOnDisplay(x.display, "xdotool windowfocus --sync " + window);
      EXPECT_TRUE(waitForTitle(
          x.display, window,
          [](const std::string& t) { return t.rfind(kStatusTitleStart, 0) == 0; }, 5.0))
          << "the first pass did not set the status title";
      runOnDisplay(x.display, "xdotool key space");
      EXPECT_TRUE(waitForTitle(
          x.display, window, [](const std::string& t) { return endsWith(t, kPausedSuffix); }, 2.0))
          << "SPACE was not answered";
      runOnDisplay(x.display, "xdotool key Escape");
      const std::optional<int> code = waitForExit(game, 1.0);
      EXPECT_TRUE(code.has_value()) << "still running a second after ESC";
      if (code) {
        EXPECT_EQ(*code, 0);
      }
    }
    stopChild(game);
    stopXServer(x);
  }
}

}  // namespace
