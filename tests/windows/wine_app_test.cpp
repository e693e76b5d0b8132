// The Windows GUI program under Wine, as a person meets it: a start-up failure shown in a
// message box titled "Velmora" until it is dismissed with Return, then exit code 1; and the
// scaled-display cases (tests/e2e/scaled_cases.h) at LogPixels settings on screens of their
// own. A program for the build machine: it drives Wine from outside.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/scaled_cases.h"
#include "tests/e2e/scaled_picture.h"
#include "tests/e2e/titles.h"
#include "tests/support/test_output.h"

namespace {

constexpr double kStartSeconds = 60.0;  // Wine's services start with the first program

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// Waits for a visible top-level X window whose name matches `pattern` (xdotool's regex).
std::string waitForWindow(const std::string& display, const std::string& pattern, double seconds) {
  const double deadline = nowSeconds() + seconds;
  std::string id;
  while (id.empty() && nowSeconds() < deadline) {
    id = firstLine(
        runOnDisplay(display, "xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null"));
    if (id.empty()) sleepSeconds(0.05);
  }
  return id;
}

// A start-up failure: what provokes it and the start of the line the box must show.
struct FailureCase {
  const char* name;
  const char* file;  // the log's and the screenshot's name
  std::vector<std::string> set;
  std::vector<std::string> unset;
  std::string linePrefix;
  std::string reason;  // what the rest of the line says
};

// Each failure shows its one log line in a box titled "Velmora"; the program waits for the
// box, and exits 1 once Return dismissed it. SDL shows the first box itself; after SDL_Init
// failed, SDL has no driver for a box and Windows' own shows it.
TEST(WineStartFailureTest, EachFailureShowsItsLineInABoxThenExitsOne) {
  const std::string exe = setting("VELMORA_EXE");
  const std::string reader = setting("VELMORA_READ_BOX");
  const std::string display = setting("DISPLAY");
  ASSERT_FALSE(exe.empty() || reader.empty() || display.empty())
      << "VELMORA_EXE, VELMORA_READ_BOX and DISPLAY come from the test run";
  const FailureCase cases[] = {
      {"GL library missing",
       "gl-library-missing",
       {"SDL_OPENGL_LIBRARY=nonesuch.dll"},
       {"SDL_VIDEO_DRIVER"},
       "SDL_CreateWindow failed: ",
       "nonesuch"},
      {"SDL_Init failing",
       "init-failing",
       {"SDL_VIDEO_DRIVER=nonesuch"},
       {},
       "SDL_Init failed: ",
       "nonesuch"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> unset = c.unset;
    unset.push_back("WAYLAND_DISPLAY");
    Child game = startChild({"wine", exe}, c.set, unset,
                            testOutputPath(std::string("wine-failure-") + c.file + ".log"));
    int status = -1;
    const std::string read = runOnDisplay(display, "wine '" + reader + "' 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << "no box titled Velmora appeared; the game printed:\n"
                         << testing::PrintToString(stderrLines(game));
    std::string shown;
    for (const std::string& line : lines(read)) {
      if (line.rfind("text: " + c.linePrefix, 0) == 0) shown = line.substr(6);
    }
    EXPECT_FALSE(shown.empty()) << "the box says:\n" << read;
    std::printf("%s: the box says \"%s\"\n", c.name, shown.c_str());
    // SDL's reason follows, the one for this failure rather than an empty or stale one.
    EXPECT_NE(shown.find(c.reason, c.linePrefix.size()), std::string::npos) << shown;
    EXPECT_FALSE(waitForExit(game, 0.5).has_value()) << "the program did not wait for the box";

    // Dismissed as a person would: the box has the focus, Return presses its button.
    const std::string box = waitForWindow(display, "^Velmora$", 5.0);
    EXPECT_FALSE(box.empty()) << "no X window for the box";
    if (!box.empty()) {
      const Area at = xWindowArea(display, box);
      EXPECT_TRUE(writePng(testOutputPath(std::string("wine-failure-box-") + c.file + ".png"),
                           cropImage(takeScreenshot(display), at.x, at.y, at.width, at.height)));
      runOnDisplay(display, "xdotool windowfocus --sync " + box + " 2>/dev/null");
      sleepSeconds(0.2);
      runOnDisplay(display, "xdotool key Return");
    }
    const std::optional<int> code = waitForExit(game, 10.0);
    EXPECT_TRUE(code.has_value()) << "still running 10 s after Return";
    if (code) {
      EXPECT_EQ(*code, 1);
    }
    stopChild(game);
  }
}

// The output of the game's window reader: each "name: X Y W H" line as an area, the title.
struct WindowReport {
  bool found = false;
  Area screen;
  Area work;
  Area frame;
  Area client;
  std::string title;
};

WindowReport parseReport(const std::string& text) {
  WindowReport report;
  for (std::string line : lines(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // Wine's console ends lines so
    const auto area = [&](const char* name, Area& into) {
      const std::string label = std::string(name) + ": ";
      if (line.rfind(label, 0) == 0) {
        std::sscanf(line.c_str() + label.size(), "%d %d %d %d", &into.x, &into.y, &into.width,
                    &into.height);
      }
    };
    area("screen", report.screen);
    area("work", report.work);
    area("frame", report.frame);
    area("client", report.client);
    if (line.rfind("title: ", 0) == 0) {
      report.title = line.substr(7);
      report.found = true;
    }
  }
  return report;
}

}  // namespace

// The game in a Wine prefix of its own on an Xvfb screen of its own; furnished, in Wine's
// desktop with its task bar (the desktop named "shell" has one). Where its window lies is
// read by a Windows program in the same session, as Windows itself reports it.
struct WineScaledDesktop {
  static constexpr const char* kOutputPrefix = "wine-";
  static constexpr const char* kSetting = "LogPixels";
  static constexpr ScaledScreen kLargeScreen{2048, 1600};  // 1800 x 1400 and Wine's frame at 200 %
  // NOTE: above this, Wine's own X11 driver fails for any program (notepad too): an X request
  // too long for the server, for a title bar's glyphs at 100000, a window icon at 10000.
  static constexpr int32_t kHighestDpi = 4000;

  std::string prefix;  // the copy, made by the first run
  XServer x;

  ~WineScaledDesktop() {
    stopServer();
    if (!prefix.empty()) std::filesystem::remove_all(prefix);
  }
  std::string wine(const std::string& command, int* status = nullptr) {
    return runOnDisplay(x.display, "WINEPREFIX='" + prefix + "' " + command, status);
  }
  WindowReport report() {
    return parseReport(wine("wine '" + setting("VELMORA_READ_WINDOW") + "' 2>/dev/null"));
  }
  void stopServer() {
    if (x.display.empty()) return;
    wine("wineserver -k 2>/dev/null");
    stopXServer(x);
    x = XServer{};
  }
};

namespace {

// Sets the session's scale and desktop for the next start of the prefix's Wine server.
bool setUpSession(WineScaledDesktop& d, const ScaledScreen& screen) {
  int status = -1;
  d.wine("wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " +
             std::to_string(screen.dpi) + " /f >/dev/null 2>&1",
         &status);
  if (status != 0) return false;
  if (screen.furnished) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    d.wine("wine reg add 'HKCU\\Software\\Wine\\Explorer' /v Desktop /d shell /f >/dev/null 2>&1",
           &status);
    if (status != 0) return false;
    d.wine("wine reg add 'HKCU\\Software\\Wine\\Explorer\\Desktops' /v shell /d " + size +
               " /f >/dev/null 2>&1",
           &status);
  } else {
    d.wine("wine reg delete 'HKCU\\Software\\Wine\\Explorer' /v Desktop /f >/dev/null 2>&1");
  }
  d.wine("wineserver -k 2>/dev/null");  // the settings are read when the next session starts
  return status == 0;
}

// Waits until the report says `accept`; the last report.
template <typename Accept>
WindowReport waitForReport(WineScaledDesktop& d, Accept accept, double seconds) {
  const double deadline = nowSeconds() + seconds;
  WindowReport report;
  do {
    report = d.report();
    if (accept(report)) return report;
    sleepSeconds(0.05);
  } while (nowSeconds() < deadline);
  return report;
}

}  // namespace

ScaledRun runScaled(WineScaledDesktop& d, const ScaledScreen& screen, const std::string& name) {
  ScaledRun result;
  if (d.prefix.empty()) {
    const std::string shared = setting("WINEPREFIX");
    if (shared.empty() || setting("VELMORA_EXE").empty() ||
        setting("VELMORA_READ_WINDOW").empty()) {
      ADD_FAILURE() << "WINEPREFIX, VELMORA_EXE and VELMORA_READ_WINDOW come from the test run";
      return result;
    }
    // A copy costs a second where a new prefix costs 16; the settings stay in it.
    d.prefix = testOutputPath("wine-scaled-prefix");
    std::filesystem::remove_all(d.prefix);
    int status = -1;
    runCommand("cp -a '" + shared + "' '" + d.prefix + "'", &status);
    if (status != 0) {
      ADD_FAILURE() << "cannot copy " << shared;
      return result;
    }
  }
  d.stopServer();
  std::string error;
  if (!startXServer(d.x, screen.width, screen.height, error)) {
    ADD_FAILURE() << error;
    return result;
  }
  if (!setUpSession(d, screen)) {
    ADD_FAILURE() << "cannot set the session's scale or desktop";
    return result;
  }
  Child game = startChild({"wine", setting("VELMORA_EXE")},
                          {"WINEPREFIX=" + d.prefix, "DISPLAY=" + d.x.display},
                          {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"}, testOutputPath(name + ".log"));
  const auto statusTitle = [](const WindowReport& r) {
    return r.title.rfind(kStatusTitleStart, 0) == 0;
  };
  WindowReport report = waitForReport(d, statusTitle, kStartSeconds);
  // Keys go to the X window Wine shows: the game's own, or Wine's desktop that holds it.
  const std::string window =
      findXWindow(d.x.display, screen.furnished ? "Wine desktop$" : "^Velmora", 5.0);
  if (!statusTitle(report) || window.empty()) {
    ADD_FAILURE() << "no Velmora window appeared";
    stopChild(game);
    return result;
  }
  // NOTE: Wine's desktop takes keys only as the X server's own input, once it has the focus.
  for (const char* key : {"space", "r"}) {
    if (screen.furnished) {
      runOnDisplay(d.x.display, "xdotool windowfocus --sync " + window + " key " + key);
    } else {
      pressXKey(d.x.display, window, key);
    }
  }
  report = waitForReport(
      d, [](const WindowReport& r) { return r.title == kStartTitle + kPausedSuffix; }, 10.0);
  EXPECT_EQ(report.title, kStartTitle + kPausedSuffix);
  sleepSeconds(0.3);  // the paused frame is on the screen
  report = d.report();
  result.title = report.title;
  result.usable = report.work;
  result.frame = report.frame;
  result.client = report.client;
  result.picture = cropImage(takeScreenshot(d.x.display), report.client.x, report.client.y,
                             report.client.width, report.client.height);
  if (screen.furnished) {
    std::printf("Wine's desktop %d x %d, its work area %s\n", report.screen.width,
                report.screen.height, areaText(report.work).c_str());
  }
  stopChild(game);
  return result;
}

INSTANTIATE_TYPED_TEST_SUITE_P(Wine, ScaledDisplayCases, WineScaledDesktop);
