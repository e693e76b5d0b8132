// A headless weston for the end-to-end tests, its captures, and the reading of a capture:
// where the game's content lies and what is drawn above it.
#include "tests/e2e/weston.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "tests/e2e/titles.h"
#include "tests/support/image.h"

namespace {

constexpr int32_t kContentWidth = 900;  // the game's window, pixels
constexpr int32_t kContentHeight = 700;
constexpr int32_t kHudRows = 39;  // the HUD's black bar at the content's top
constexpr int32_t kHudColourTolerance = 8;
constexpr int32_t kNeutralSpread = 6;    // most a grey's channels may differ
constexpr int32_t kMarkDifference = 24;  // a close mark's pixel against the bar colour
constexpr double kStartSeconds = 10.0;
// One capture's limit: a screenshooter left waiting on a stalled compositor would otherwise
// hold the test until CTest kills it, with nothing said.
constexpr int kCaptureSeconds = 10;
constexpr int32_t kFirstPixmanOptionMajor = 12;  // weston 12 replaced --use-pixman

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// No animations or fades, and a plain background that no window shows.
std::string configText() {
  char colour[16];
  std::snprintf(colour, sizeof colour, "0xff%02x%02x%02x", kWestonBackground[0],
                kWestonBackground[1], kWestonBackground[2]);
  return std::string(
             "[shell]\n"
             "background-image=\n"
             "background-type=scale\n"
             "background-color=") +
         colour +
         "\n"
         "animation=none\n"
         "close-animation=none\n"
         "startup-animation=none\n"
         "focus-animation=none\n";
}

// weston's major version from `weston --version` ("weston 10.0.1"); 0 if it cannot tell.
int32_t westonMajor() {
  int status = -1;
  const std::string version = runCommand("weston --version 2>/dev/null", &status);
  const size_t digit = version.find_first_of("0123456789");
  return status == 0 && digit != std::string::npos ? std::atoi(version.c_str() + digit) : 0;
}

bool isHudColour(const uint8_t* p) {
  constexpr uint8_t kPaleGreen[3] = {184, 255, 184};
  const auto near = [p](const uint8_t(&rgb)[3]) {
    return std::abs(p[0] - rgb[0]) <= kHudColourTolerance &&
           std::abs(p[1] - rgb[1]) <= kHudColourTolerance &&
           std::abs(p[2] - rgb[2]) <= kHudColourTolerance;
  };
  constexpr uint8_t kBlack[3] = {0, 0, 0};
  return near(kBlack) || near(kPaleGreen);
}

bool rowIsHud(const Image& shot, int32_t x, int32_t y) {
  for (int32_t i = 0; i < kContentWidth; ++i) {
    if (!isHudColour(shot.at(x + i, y))) return false;
  }
  return true;
}

uint32_t packed(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// The commonest colour of row y over the content's columns, and how many pixels have it.
std::pair<uint32_t, int32_t> dominantColour(const Image& shot, int32_t x, int32_t y) {
  std::map<uint32_t, int32_t> counts;
  for (int32_t i = 0; i < kContentWidth; ++i) ++counts[packed(shot.at(x + i, y))];
  return *std::max_element(counts.begin(), counts.end(),
                           [](const auto& a, const auto& b) { return a.second < b.second; });
}

int32_t channelDistance(const uint8_t* p, const uint8_t (&rgb)[3]) {
  return std::max({std::abs(p[0] - rgb[0]), std::abs(p[1] - rgb[1]), std::abs(p[2] - rgb[2])});
}

}  // namespace

bool startWeston(Weston& weston, int32_t width, int32_t height, const std::string& logPath,
                 std::string& error, const std::string& x11Display) {
  char folderTemplate[] = "/tmp/velmora-weston.XXXXXX";
  if (!mkdtemp(folderTemplate)) {  // mkdtemp makes it 0700, as libwayland wants
    error = "mkdtemp failed";
    return false;
  }
  weston.folder = folderTemplate;
  const std::string config = weston.folder + "/weston.ini";
  std::ofstream(config) << configText();
  const std::string socketName = "wayland-velmora";
  weston.socket = weston.folder + "/" + socketName;

  // Unlike sway, weston runs as root too, so it runs as whoever runs the test. Its log goes
  // to stderr, which is the log file; the debug protocol is what lets the screenshooter in.
  // On X11 its log also carries the protocol, where the clients' titles and sizes show.
  const std::string pixman =
      westonMajor() >= kFirstPixmanOptionMajor ? "--renderer=pixman" : "--use-pixman";
  std::vector<std::string> argv = {
      "weston",
      x11Display.empty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so",
      pixman,
      "--width=" + std::to_string(width),
      "--height=" + std::to_string(height),
      "--socket=" + socketName,
      "--config=" + config,
      "--debug",
      "--idle-time=0"};
  std::vector<std::string> set = {"XDG_RUNTIME_DIR=" + weston.folder, "HOME=" + weston.folder,
                                  "XDG_CONFIG_HOME=" + weston.folder};
  if (!x11Display.empty()) {
    argv.push_back("--logger-scopes=log,proto");
    set.push_back("DISPLAY=" + x11Display);
  }
  weston.process = startChild(argv, set, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}, logPath);

  // Ready once its socket answers a client: the screenshooter, which needs the shell too.
  const double deadline = nowSeconds() + kStartSeconds;
  while (nowSeconds() < deadline) {
    if (const std::optional<int> code = waitForExit(weston.process, 0.0)) {
      constexpr int kNotFound = 127;  // the child's exec failed
      error = *code == kNotFound ? "no weston to run (package weston)"
                                 : "weston ended at start-up, see " + logPath;
      return false;
    }
    std::error_code ec;
    if (std::filesystem::is_socket(weston.socket, ec) && takeWestonScreenshot(weston).width > 0) {
      return true;
    }
    sleepSeconds(0.05);
  }
  error = "weston did not come up within " + std::to_string(kStartSeconds) + " s, see " + logPath;
  return false;
}

void stopWeston(Weston& weston) {
  stopChild(weston.process);
  if (!weston.folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(weston.folder, ec);
    weston.folder.clear();
  }
}

std::vector<std::string> westonClientEnvironment(const Weston& weston) {
  return {"WAYLAND_DISPLAY=" + weston.socket, "XDG_RUNTIME_DIR=" + weston.folder};
}

Image takeWestonScreenshot(const Weston& weston) {
  // The screenshooter writes a dated PNG into its working folder: one folder per capture.
  const std::string shots = weston.folder + "/shots";
  std::error_code ec;
  std::filesystem::remove_all(shots, ec);
  std::filesystem::create_directory(shots, ec);
  std::string command = "cd " + quoted(shots) + " && env -u DISPLAY";
  for (const std::string& entry : westonClientEnvironment(weston)) command += " " + quoted(entry);
  command += " XDG_PICTURES_DIR=" + quoted(shots) + " timeout " + std::to_string(kCaptureSeconds) +
             " weston-screenshooter >/dev/null 2>&1";
  int status = -1;
  runCommand(command, &status);
  if (status != 0) return Image{};
  for (const auto& entry : std::filesystem::directory_iterator(shots, ec)) {
    if (entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return decodeImage(bytes.str());
  }
  return Image{};
}

ContentPlace findGameContent(const Image& shot) {
  ContentPlace place;
  for (int32_t y = 0; y + kHudRows <= shot.height; ++y) {
    int32_t runStart = 0;
    for (int32_t x = 0; x <= shot.width; ++x) {
      if (x < shot.width && isHudColour(shot.at(x, y))) continue;
      // A run of HUD colours [runStart, x) as wide as the content, under a row that is not.
      if (x - runStart == kContentWidth && (y == 0 || !rowIsHud(shot, runStart, y - 1))) {
        bool hud = true;
        for (int32_t row = y + 1; hud && row < y + kHudRows; ++row) {
          hud = rowIsHud(shot, runStart, row);
        }
        if (hud) {
          // The bar ends at its separator line, the first row that is not the bar's: dark
          // rows above the content (a decoration's edge or shadow) belong to the frame.
          int32_t top = y;
          while (top + kHudRows < shot.height && rowIsHud(shot, runStart, top + kHudRows)) ++top;
          place = {true, runStart, top};
          return place;
        }
      }
      runStart = x + 1;
    }
  }
  return place;
}

TitleBar measureTitleBar(const Image& shot, const ContentPlace& content) {
  TitleBar bar;
  if (!content.found || content.y == 0) return bar;
  const auto [colour, count] = dominantColour(shot, content.x, content.y - 1);
  const uint8_t rgb[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour)};
  const bool neutral =
      std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]}) <= kNeutralSpread;
  const bool background = channelDistance(rgb, kWestonBackground) <= kNeutralSpread;
  if (2 * count < kContentWidth || !neutral || background) return bar;
  std::copy(rgb, rgb + 3, bar.colour);

  // Up while the bar's colour is each row's commonest: through the title's letters, which
  // cover up to half a row, and the buttons.
  int32_t top = content.y - 1;
  while (top > 0 && dominantColour(shot, content.x, top - 1).first == colour) --top;
  bar.height = content.y - top;

  // The close button is the rightmost square of the bar.
  for (int32_t y = top; y < content.y; ++y) {
    for (int32_t x = content.x + kContentWidth - bar.height; x < content.x + kContentWidth; ++x) {
      if (channelDistance(shot.at(x, y), bar.colour) > kMarkDifference) ++bar.closeMarkPixels;
    }
  }
  return bar;
}

Image cropImage(const Image& image, int32_t x, int32_t y, int32_t width, int32_t height) {
  Image part;
  part.width = width;
  part.height = height;
  part.rgb.reserve(static_cast<size_t>(3 * width * height));
  for (int32_t row = y; row < y + height; ++row) {
    const uint8_t* start = image.at(x, row);
    part.rgb.insert(part.rgb.end(), start, start + 3 * width);
  }
  return part;
}

std::string readText(const Image& image, const std::string& pngPath) {
  if (!writePng(pngPath, image)) return "";
  int status = -1;
  // NOTE: one thread. Tesseract's OpenMP threads spin against each other on a busy machine:
  // one short line then takes seconds to a minute instead of a fraction of a second.
  const std::string raw =
      runCommand("OMP_THREAD_LIMIT=1 tesseract " + quoted(pngPath) + " - 2>/dev/null", &status);
  if (status != 0) return "";
  std::istringstream words(raw);
  std::string text;
  for (std::string word; words >> word;) text += (text.empty() ? "" : " ") + word;
  return text;
}

namespace {

constexpr double kGameSeconds = 10.0;  // for the game's status title to reach weston
constexpr double kBarSeconds = 5.0;    // for libdecor's bar to be drawn
// The X screen, with a margin around weston's window for the pointer to come in from.
constexpr int32_t kScreenMargin = 16;
constexpr int32_t kScreenWidth = WestonDesktop::kOutputWidth + kScreenMargin;
constexpr int32_t kScreenHeight = WestonDesktop::kOutputHeight + kScreenMargin;

// The client a protocol log line is about: "client 0x55d0c2a1e2a0".
std::string logClient(const std::string& line) {
  const size_t at = line.find("client ");
  if (at == std::string::npos) return "";
  return line.substr(at, line.find(' ', at + std::string("client ").size()) - at);
}

// Reads what weston has logged since the last call: the game's requests for a title and a
// window geometry, and weston's configure events for its toplevel.
void readWestonLog(WestonDesktop& desktop) {
  std::ifstream in(desktop.westonLog);
  in.seekg(desktop.seen.readTo);
  std::string line;
  std::streamoff complete = desktop.seen.readTo;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line weston is still writing: read it next time
    complete = in.tellg();
    size_t at = line.find(".set_title(\"");
    if (at != std::string::npos && line.find(" rq xdg_toplevel@") != std::string::npos) {
      const size_t start = at + std::string(".set_title(\"").size();
      desktop.seen.title = line.substr(start, line.rfind("\")") - start);
      desktop.seen.gameClient = logClient(line);  // the only client with a toplevel
      continue;
    }
    if (line.find(" ev wl_keyboard@") != std::string::npos) {
      const std::string client = logClient(line);
      if (line.find(".enter(") != std::string::npos) {
        desktop.seen.keyboardClient = client;
      } else if (line.find(".leave(") != std::string::npos &&
                 desktop.seen.keyboardClient == client) {
        desktop.seen.keyboardClient.clear();
      }
      continue;
    }
    at = line.find(".set_window_geometry(");
    if (at != std::string::npos) {
      int32_t* g = desktop.seen.geometry;
      std::sscanf(line.c_str() + at, ".set_window_geometry(%d, %d, %d, %d)", &g[0], &g[1], &g[2],
                  &g[3]);
      continue;
    }
    at = line.find(".configure(");
    if (at != std::string::npos && line.find(" ev xdg_toplevel@") != std::string::npos) {
      int32_t* c = desktop.seen.configured;
      std::sscanf(line.c_str() + at, ".configure(%d, %d", &c[0], &c[1]);
    }
  }
  desktop.seen.readTo = complete;
}

// Where the game's content lies in weston's output. (The X window that shows the output
// lags behind it by frames, so the capture comes from weston itself.)
ContentPlace contentOnScreen(WestonDesktop& desktop, Image& screen) {
  screen = takeWestonScreenshot(desktop.weston);
  return findGameContent(screen);
}

}  // namespace

bool startGame(WestonDesktop& desktop, const std::string& logPath, std::string& error) {
  if (!startXServer(desktop.x, kScreenWidth, kScreenHeight, error)) {
    return false;
  }
  std::string westonLog = logPath;
  westonLog.insert(westonLog.rfind('.'), "-weston");
  desktop.westonLog = westonLog;
  if (!startWeston(desktop.weston, WestonDesktop::kOutputWidth, WestonDesktop::kOutputHeight,
                   westonLog, error, desktop.x.display)) {
    return false;
  }
  // XTEST's keys go to the focused X window: weston's output, with no window manager to
  // give it the focus.
  // NOTE: xdotool finds weston's window by its class, not by its name or as visible.
  std::string output;
  const double outputDeadline = nowSeconds() + kStartSeconds;
  while (output.empty() && nowSeconds() < outputDeadline) {
    output = runOnDisplay(desktop.x.display, "xdotool search --class '^Weston Compositor$'");
    output = output.substr(0, output.find('\n'));
    if (output.empty()) sleepSeconds(0.02);
  }
  if (output.empty()) {
    error = "no window of weston's output on " + desktop.x.display;
    return false;
  }
  runOnDisplay(desktop.x.display, "xdotool windowfocus --sync " + output);
  // The pointer waits in the margin, outside weston's window: Xvfb starts it in the middle
  // of the screen, where weston would draw its cursor over the game in every capture.
  runOnDisplay(desktop.x.display, "xdotool mousemove " + std::to_string(kScreenWidth - 1) + " " +
                                      std::to_string(kScreenHeight - 1));

  std::vector<std::string> set = westonClientEnvironment(desktop.weston);
  set.push_back("SDL_VIDEO_DRIVER=wayland");  // SDL would take X11 where both are offered
  set.push_back("LIBGL_ALWAYS_SOFTWARE=1");   // no EGL probe of a GPU that is not there
  desktop.game =
      startChild({VELMORA_BINARY}, set, {"DISPLAY", "SDL_APP_ID", "LIBDECOR_PLUGIN_DIR"}, logPath);
  // The first pass replaces the creation title "Velmora" with the status line. Keys reach
  // the game only once weston has given its surface the keyboard focus, which can come
  // after that title (tens of milliseconds after it on weston 16): a key sent before is lost.
  const double deadline = nowSeconds() + kGameSeconds;
  const auto ready = [&desktop] {
    return windowTitle(desktop).rfind(kStatusTitleStart, 0) == 0 &&
           !desktop.seen.gameClient.empty() &&
           desktop.seen.keyboardClient == desktop.seen.gameClient;
  };
  while (!ready()) {
    if (nowSeconds() > deadline) {
      error = desktop.seen.title.rfind(kStatusTitleStart, 0) != 0
                  ? "no status title reached weston, see " + westonLog
                  : "the game's window never got the keyboard focus, see " + westonLog;
      return false;
    }
    sleepSeconds(0.01);
  }
  return true;
}

void stopGame(WestonDesktop& desktop) {
  stopChild(desktop.game);
  stopWeston(desktop.weston);
  stopXServer(desktop.x);
}

void pressKey(WestonDesktop& desktop, const std::string& keysym) {
  runOnDisplay(desktop.x.display, "xdotool key " + keysym);
}

std::string windowTitle(WestonDesktop& desktop) {
  readWestonLog(desktop);
  return desktop.seen.title;
}

Image windowPicture(WestonDesktop& desktop) {
  Image screen;
  const ContentPlace content = contentOnScreen(desktop, screen);
  if (!content.found || content.y + kContentHeight > screen.height) return Image{};
  return cropImage(screen, content.x, content.y, kContentWidth, kContentHeight);
}

// A click on the close button, the rightmost square of libdecor's bar, once the bar is
// drawn and the button shows the pointer over it: a click before libdecor has seen the
// pointer arrive is lost, as a person's would be on a button that is not yet highlighted.
bool closeWindow(WestonDesktop& desktop) {
  const double deadline = nowSeconds() + kBarSeconds;
  ContentPlace content;
  TitleBar bar;
  Image screen;
  do {
    content = contentOnScreen(desktop, screen);
    bar = measureTitleBar(screen, content);
    if (bar.height == 0) sleepSeconds(0.05);
  } while (bar.height == 0 && nowSeconds() < deadline);
  if (bar.height == 0) return false;
  const int32_t left = content.x + kContentWidth - bar.height;
  const int32_t top = content.y - bar.height;
  const Image away = cropImage(screen, left, top, bar.height, bar.height);
  // In from outside weston's window: weston follows the pointer only once it has entered.
  int status = -1;
  runOnDisplay(desktop.x.display,
               "xdotool mousemove " + std::to_string(kScreenWidth - 1) + " " +
                   std::to_string(kScreenHeight - 1) + " mousemove " +
                   std::to_string(left + bar.height / 2) + " " +
                   std::to_string(top + bar.height / 2),
               &status);
  if (status != 0) return false;
  bool highlighted = false;
  while (!highlighted && nowSeconds() < deadline) {
    Image now = takeWestonScreenshot(desktop.weston);
    highlighted =
        now.width > 0 && cropImage(now, left, top, bar.height, bar.height).rgb != away.rgb;
    if (!highlighted) sleepSeconds(0.02);
  }
  if (!highlighted) return false;
  runOnDisplay(desktop.x.display, "xdotool click 1", &status);
  return status == 0;
}

// The content's size: the window geometry less the bar above it; fullscreen when weston
// asked for the whole output.
WindowSize windowSize(WestonDesktop& desktop) {
  readWestonLog(desktop);
  const int32_t* g = desktop.seen.geometry;
  const int32_t* c = desktop.seen.configured;
  return {g[2], g[3] + std::min(g[1], 0),
          c[0] == WestonDesktop::kOutputWidth && c[1] == WestonDesktop::kOutputHeight};
}

WindowSize fullscreenSize(WestonDesktop&) {
  return {WestonDesktop::kOutputWidth, WestonDesktop::kOutputHeight, true};
}

HudReading windowHud(WestonDesktop&, const Image& shot) {
  return readHud(shot, 1);
}
