// The real binary started the way a root shell, cron or a container starts it: no runtime
// directory, often no session type. A good X11 start prints nothing at all; every start-up
// failure prints one line and exits with 1, even when stderr is a pipe nobody reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/support/test_output.h"

namespace {

// Everything that could steer SDL's or libwayland's choice; each case sets its own.
const std::vector<std::string> kSessionVariables = {
    "DISPLAY",          "WAYLAND_DISPLAY",  "WAYLAND_SOCKET",  "XDG_RUNTIME_DIR",
    "XDG_SESSION_TYPE", "SDL_VIDEO_DRIVER", "SDL_VIDEODRIVER", "LD_PRELOAD"};

std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// `name` as a file name: letters and digits, the rest as dashes.
std::string fileName(const std::string& name) {
  std::string safe;
  for (const char c : name) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return safe;
}

// A display number no X server holds: no lock file and no socket for it.
std::string unusedDisplay() {
  for (int number = 900;; ++number) {
    const std::string n = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X" + n + "-lock") &&
        !std::filesystem::exists("/tmp/.X11-unix/X" + n)) {
      return ":" + n;
    }
  }
}

// A runtime directory with no compositor's socket in it, removed with the test.
struct EmptyRuntimeDir {
  EmptyRuntimeDir() {
    char pattern[] = "/tmp/velmora-runtime.XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~EmptyRuntimeDir() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

struct GoodStartCase {
  const char* name;
  std::vector<std::string> set;  // besides DISPLAY
};

TEST(QuietStart, GoodX11StartPrintsNothing) {
  const EmptyRuntimeDir runtime;
  ASSERT_FALSE(runtime.path.empty());
  const GoodStartCase cases[] = {
      {"no session type (su, cron, a container)", {}},
      {"an X11 session's type", {"XDG_SESSION_TYPE=x11"}},
      {"a Wayland display named, no runtime directory", {"WAYLAND_DISPLAY=wayland-1"}},
      {"a runtime directory with no compositor", {"XDG_RUNTIME_DIR=" + runtime.path}},
      {"the user's own choice of x11", {"SDL_VIDEO_DRIVER=x11"}},
      {"an empty SDL_VIDEO_DRIVER", {"SDL_VIDEO_DRIVER="}},
      {"an empty SDL_VIDEO_DRIVER beside SDL2's x11", {"SDL_VIDEO_DRIVER=", "SDL_VIDEODRIVER=x11"}},
  };
  for (const GoodStartCase& c : cases) {
    SCOPED_TRACE(c.name);
    XServer x;
    std::string error;
    ASSERT_TRUE(startXServer(x, 900, 700, error)) << error;
    std::vector<std::string> set = c.set;
    set.push_back("DISPLAY=" + x.display);
    const std::string base = testOutputPath("quiet-start-" + fileName(c.name));
    Child game = startChildWithOutput({VELMORA_BINARY}, set, kSessionVariables, base + ".stdout",
                                      base + ".stderr");
    std::string window;
    const double deadline = nowSeconds() + 10.0;
    while (window.empty() && nowSeconds() < deadline) {
      const std::string found = runOnDisplay(
          x.display, "xdotool search --onlyvisible --name '^Velmora  [|]' 2>/dev/null");
      window = found.substr(0, found.find('\n'));
      if (window.empty()) sleepSeconds(0.02);
    }
    EXPECT_FALSE(window.empty()) << "no Velmora window with the status title";
    std::optional<int> code;
    if (!window.empty()) {
      runOnDisplay(x.display, "xdotool windowfocus --sync " + window + " key Escape");
      code = waitForExit(game, 1.0);
    }
    stopChild(game);
    stopXServer(x);
    ASSERT_TRUE(code.has_value()) << "still running a second after ESC";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(joined(fileLines(base + ".stdout")), "") << "stdout";
    EXPECT_EQ(joined(fileLines(base + ".stderr")), "") << "stderr";
  }
}

// Where the failing start's stderr goes.
enum class Stderr { kFile, kDeadPipe };

struct FailureCase {
  const char* name;
  std::vector<std::string> set;
  bool onXServer;          // DISPLAY names a running Xvfb
  bool refuseContext;      // a driver that refuses every GL context, preloaded
  const char* linePrefix;  // the one line
};

TEST(QuietStart, EveryStartUpFailurePrintsOneLineAndExitsWithOne) {
  const FailureCase cases[] = {
      {"no display at all", {}, false, false, "SDL_Init failed: "},
      {"DISPLAY names no server",
       {"DISPLAY=" + unusedDisplay()},
       false,
       false,
       "SDL_Init failed: "},
      {"the GL context is refused",
       {},
       true,
       true,
       "SDL_GL_CreateContext failed: the driver refused the context"},
      {"the user's driver has no OpenGL",
       {"SDL_VIDEO_DRIVER=dummy"},
       false,
       false,
       "SDL_CreateWindow failed: "},
  };
  for (const FailureCase& c : cases) {
    for (const Stderr sink : {Stderr::kFile, Stderr::kDeadPipe}) {
      SCOPED_TRACE(std::string(c.name) +
                   (sink == Stderr::kFile ? ", stderr a file" : ", stderr a dead pipe"));
      XServer x;
      std::vector<std::string> set = c.set;
      if (c.onXServer) {
        std::string error;
        ASSERT_TRUE(startXServer(x, 900, 700, error)) << error;
        set.push_back("DISPLAY=" + x.display);
      }
      if (c.refuseContext) set.push_back(std::string("LD_PRELOAD=") + REFUSE_CONTEXT_LIBRARY);
      const std::string base = testOutputPath("quiet-failure-" + fileName(c.name));
      Child game;
      if (sink == Stderr::kFile) {
        game = startChildWithOutput({VELMORA_BINARY}, set, kSessionVariables, base + ".stdout",
                                    base + ".stderr");
      } else {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]);  // the reader is gone before the program writes a thing
        game = startChildWithStderrOn({VELMORA_BINARY}, set, kSessionVariables, fds[1]);
        close(fds[1]);
      }
      const std::optional<int> code = waitForExit(game, 10.0);
      stopChild(game);
      stopXServer(x);
      ASSERT_TRUE(code.has_value()) << "still running";
      EXPECT_EQ(*code, 1) << "141 is SIGPIPE";
      if (sink == Stderr::kFile) {
        EXPECT_EQ(joined(fileLines(base + ".stdout")), "") << "stdout";
        const std::vector<std::string> lines = fileLines(base + ".stderr");
        EXPECT_EQ(lines.size(), 1u) << joined(lines);
        if (!lines.empty()) {
          EXPECT_EQ(lines.back().rfind(c.linePrefix, 0), 0u) << lines.back();
        }
      }
    }
  }
}

}  // namespace
