// Velmora on a desktop that draws no decorations for its clients: the real binary on a
// headless weston, where SDL asks libdecor for the title bar. With libdecor's plugin there is
// a bar with the window's title and a close button above the content and nothing is printed;
// with no plugin (a machine that lacks the package) there is neither, and libdecor says so.
// The cases every desktop shares (desktop_cases.h) run here on weston's X11 output, where
// xdotool's keys and clicks reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/desktop_cases.h"
#include "tests/e2e/titles.h"
#include "tests/e2e/weston.h"
#include "tests/support/test_output.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Weston, DesktopCases, WestonDesktop);

namespace {

constexpr int32_t kOutputWidth = 1280;  // room for the window and its bar wherever it lands
constexpr int32_t kOutputHeight = 1024;
constexpr int32_t kWindowWidth = 900;
constexpr int32_t kWindowHeight = 700;
constexpr int32_t kMinBarRows = 16;  // a title bar a person can read and grab
constexpr int32_t kMaxBarRows = 48;
constexpr int32_t kMinCloseMarkPixels = 20;
constexpr int32_t kButtonsPerBar = 3;  // minimise, maximise, close at the bar's right end
constexpr double kContentSeconds = 10.0;
constexpr double kSettleSeconds = 0.5;              // a few frames more once the content is there
constexpr const char* kLastWordsShown = "R Reset";  // the bar cuts the title after them

// What tesseract reads at the start of the bar: the start title as far as the bar shows it,
// with single spaces, and any number of balls and lost ones (the game runs meanwhile).
std::regex barTitlePattern() {
  const size_t cut = kStartTitle.find(kLastWordsShown) + std::string(kLastWordsShown).size();
  std::string pattern = "^";
  bool literalDigits = false;  // inside the ball cap after "/", which never changes
  for (size_t i = 0; i < cut; ++i) {
    const char c = kStartTitle[i];
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    literalDigits = digit && (literalDigits || (i > 0 && kStartTitle[i - 1] == '/'));
    if (digit && !literalDigits) {
      pattern += "[0-9]+";
      while (i + 1 < cut && std::isdigit(static_cast<unsigned char>(kStartTitle[i + 1]))) ++i;
    } else if (c != ' ' || kStartTitle[i - 1] != ' ') {
      if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
      pattern += c;
    }
  }
  return std::regex(pattern);
}

struct DecorationCase {
  const char* name;
  bool pluginsHidden;  // libdecor looks in a folder that does not exist
  bool titleBar;
  std::vector<std::string> logged;  // the lines the game prints, each by a part of it
};

const DecorationCase kCases[] = {
    {"WithThePlugin", false, true, {}},
    {"WithoutAPlugin",
     true,
     false,
     {"Couldn't open plugin directory", "No plugins found, falling back on no decorations"}},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DecorationCase& decorationCase, std::ostream* out) {
  *out << decorationCase.name;
}

class WestonTest : public ::testing::TestWithParam<DecorationCase> {
 protected:
  void TearDown() override {
    stopChild(game_);
    stopWeston(weston_);
  }

  // The first capture that shows the whole content, a few frames after it first appears.
  Image captureWithContent(ContentPlace& content) {
    const double deadline = nowSeconds() + kContentSeconds;
    while (nowSeconds() < deadline && !findGameContent(takeWestonScreenshot(weston_)).found) {
      sleepSeconds(0.1);
    }
    sleepSeconds(kSettleSeconds);
    Image shot = takeWestonScreenshot(weston_);
    content = findGameContent(shot);
    return shot;
  }

  Weston weston_;
  Child game_;
};

TEST_P(WestonTest, TitleBarAboveTheContentAndWhatIsPrinted) {
  const DecorationCase& wanted = GetParam();
  const std::string prefix = std::string("weston-") + wanted.name;
  std::string error;
  ASSERT_TRUE(startWeston(weston_, kOutputWidth, kOutputHeight,
                          testOutputPath(prefix + "-weston.log"), error))
      << error;

  std::vector<std::string> set = westonClientEnvironment(weston_);
  set.push_back("SDL_VIDEO_DRIVER=wayland");  // SDL would take X11 where both are offered
  set.push_back("LIBGL_ALWAYS_SOFTWARE=1");   // no EGL probe of a GPU that is not there
  if (wanted.pluginsHidden) set.push_back("LIBDECOR_PLUGIN_DIR=" + weston_.folder + "/none");
  // Standard output joins the log, so "nothing printed" covers both streams.
  game_ = startChild({"sh", "-c", "exec \"$0\" >&2", VELMORA_BINARY}, set,
                     {"DISPLAY", "SDL_APP_ID", "LIBDECOR_PLUGIN_DIR"},
                     testOutputPath(prefix + "-game.log"));

  ContentPlace content;
  const Image shot = captureWithContent(content);
  ASSERT_GT(shot.width, 0) << "weston-screenshooter took no capture";
  EXPECT_TRUE(writePng(testOutputPath(prefix + ".png"), shot));
  ASSERT_TRUE(content.found) << "no 900 x 700 game content with its HUD in the capture";
  ASSERT_LE(content.y + kWindowHeight, shot.height) << "the content runs off the output";
  EXPECT_EQ(startFrameFaults(cropImage(shot, content.x, content.y, kWindowWidth, kWindowHeight)),
            "");
  EXPECT_FALSE(waitForExit(game_, 0.0).has_value()) << "the game ended";

  const TitleBar bar = measureTitleBar(shot, content);
  std::cout << "content at " << content.x << "," << content.y << "; bar above it: " << bar.height
            << " rows of " << int(bar.colour[0]) << "," << int(bar.colour[1]) << ","
            << int(bar.colour[2]) << ", " << bar.closeMarkPixels << " close-mark pixels\n";
  if (wanted.titleBar) {
    EXPECT_GE(bar.height, kMinBarRows);
    EXPECT_LE(bar.height, kMaxBarRows);
    EXPECT_GE(bar.closeMarkPixels, kMinCloseMarkPixels) << "no close mark at the bar's right end";
    if (bar.height > 0) {
      // The title, read left of the buttons.
      const Image title = cropImage(shot, content.x, content.y - bar.height,
                                    kWindowWidth - kButtonsPerBar * bar.height, bar.height);
      const std::string text = readText(title, testOutputPath(prefix + "-title.png"));
      std::cout << "the bar reads \"" << text << "\"\n";
      EXPECT_TRUE(std::regex_search(text, barTitlePattern()))
          << "the bar reads \"" << text << "\" (tesseract from tesseract-ocr reads it)";
    }
  } else {
    EXPECT_EQ(bar.height, 0) << "a bar of colour " << int(bar.colour[0]) << ","
                             << int(bar.colour[1]) << "," << int(bar.colour[2]);
    // The same band a bar would take holds no title either.
    const int32_t band = std::min(content.y, kMaxBarRows);
    const std::string text =
        readText(cropImage(shot, content.x, content.y - band, kWindowWidth, band),
                 testOutputPath(prefix + "-title.png"));
    EXPECT_EQ(text.find("Velmora"), std::string::npos) << "above the content: \"" << text << "\"";
  }

  const std::vector<std::string> lines = stderrLines(game_);
  ASSERT_EQ(lines.size(), wanted.logged.size())
      << "the game printed " << lines.size() << " lines, see " << game_.stderrPath;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(wanted.logged[i]), std::string::npos) << lines[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Decorations, WestonTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
