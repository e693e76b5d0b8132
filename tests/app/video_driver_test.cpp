// The video driver choice over a table of environments and file systems: Wayland is left
// out only where no connection can exist, the user's driver always stands, and the
// offscreen and dummy drivers are never offered.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <stdlib.h>  // mkdtemp
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/video_driver.h"

namespace {

using Environment = std::map<std::string, std::string>;

// SDL's built-in drivers, in its own order, as builds of it list them.
const std::vector<std::string> kDebianDrivers = {"x11",       "wayland", "kmsdrm",
                                                 "offscreen", "dummy",   "evdev"};
const std::vector<std::string> kX11WaylandDrivers = {"x11", "wayland", "offscreen", "dummy"};
const std::vector<std::string> kWaylandOnlyDrivers = {"wayland", "offscreen", "dummy"};
const std::vector<std::string> kWindowsDrivers = {"windows", "offscreen", "dummy"};

struct DriverCase {
  const char* name;
  Environment environment;
  std::set<std::string> sockets;  // paths that are sockets
  const std::vector<std::string>& builtIn;
  std::string expectedHint;  // empty: SDL's own choice stands
};

TEST(VideoDriverHint, LeavesWaylandOutOnlyWhereItCannotConnect) {
  const std::string userRuntime = "/run/user/1000";
  const DriverCase cases[] = {
      {"root shell: nothing set", {}, {}, kDebianDrivers, "x11,kmsdrm"},
      {"X11 session without a runtime directory",
       {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}},
       {},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"the user's driver stands", {{"SDL_VIDEO_DRIVER", "wayland"}}, {}, kDebianDrivers, ""},
      {"the user's list stands", {{"SDL_VIDEO_DRIVER", "x11,wayland"}}, {}, kDebianDrivers, ""},
      {"SDL2's name for it stands", {{"SDL_VIDEODRIVER", "wayland"}}, {}, kDebianDrivers, ""},
      {"an empty SDL_VIDEO_DRIVER is no choice",
       {{"SDL_VIDEO_DRIVER", ""}},
       {},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"an empty SDL_VIDEODRIVER is no choice",
       {{"SDL_VIDEODRIVER", ""}},
       {},
       kDebianDrivers,
       "x11,kmsdrm"},
      // SDL reads SDL2's name only while SDL_VIDEO_DRIVER is unset.
      {"SDL2's name beside an empty SDL_VIDEO_DRIVER is no choice",
       {{"SDL_VIDEO_DRIVER", ""}, {"SDL_VIDEODRIVER", "x11"}},
       {},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"the user's driver stands beside SDL2's name",
       {{"SDL_VIDEO_DRIVER", "wayland"}, {"SDL_VIDEODRIVER", "x11"}},
       {},
       kDebianDrivers,
       ""},
      {"an inherited connection", {{"WAYLAND_SOCKET", "5"}}, {}, kDebianDrivers, ""},
      {"the default display's socket",
       {{"XDG_RUNTIME_DIR", userRuntime}},
       {userRuntime + "/wayland-0"},
       kDebianDrivers,
       ""},
      {"a runtime directory without a socket",
       {{"XDG_RUNTIME_DIR", userRuntime}},
       {},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"a named display's socket",
       {{"XDG_RUNTIME_DIR", userRuntime}, {"WAYLAND_DISPLAY", "wayland-1"}},
       {userRuntime + "/wayland-1"},
       kDebianDrivers,
       ""},
      {"a named display whose socket is missing",
       {{"XDG_RUNTIME_DIR", userRuntime}, {"WAYLAND_DISPLAY", "wayland-1"}},
       {userRuntime + "/wayland-0"},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"a named display and no runtime directory",
       {{"WAYLAND_DISPLAY", "wayland-1"}},
       {"/wayland-1", "wayland-1"},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"an absolute display that is a socket",
       {{"WAYLAND_DISPLAY", "/tmp/compositor/socket"}},
       {"/tmp/compositor/socket"},
       kDebianDrivers,
       ""},
      {"an absolute display that is not, beside a runtime directory's socket",
       {{"WAYLAND_DISPLAY", "/tmp/compositor/socket"}, {"XDG_RUNTIME_DIR", userRuntime}},
       {userRuntime + "/wayland-0"},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"a relative runtime directory",
       {{"XDG_RUNTIME_DIR", "run/user/1000"}},
       {"run/user/1000/wayland-0"},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"a Wayland session whose compositor has no socket",
       {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", userRuntime}},
       {},
       kDebianDrivers,
       "x11,kmsdrm"},
      {"SDL built with X11 and Wayland only", {}, {}, kX11WaylandDrivers, "x11"},
      {"nothing but Wayland left: SDL's choice", {}, {}, kWaylandOnlyDrivers, ""},
      {"no Wayland built in", {}, {}, kWindowsDrivers, ""},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentLookup lookup = [&](const std::string& name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    const SocketCheck isSocket = [&](const std::string& path) { return c.sockets.count(path) > 0; };
    EXPECT_EQ(videoDriverHint(lookup, isSocket, c.builtIn), c.expectedHint);
  }
}

#if !defined(_WIN32)
// What the runtime directory holds under the display's name.
enum class RuntimeEntry { kNothing, kSocket, kRegularFile };

// Puts `entry` at `path`; a socket is bound, as a compositor's is.
void makeEntry(const std::string& path, RuntimeEntry entry) {
  if (entry == RuntimeEntry::kRegularFile) std::ofstream(path) << "not a socket\n";
  if (entry != RuntimeEntry::kSocket) return;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);  // the socket file stays
}

// The real environment, the real file system and this SDL's own driver list.
TEST(ChooseVideoDriver, SetsTheHintFromTheProcessEnvironmentAndFiles) {
  char pattern[] = "/tmp/velmora-runtime.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string runtime = pattern;
  const struct {
    const char* name;
    const char* userDriver;     // SDL_VIDEO_DRIVER, or null for unset
    const char* oldNameDriver;  // SDL_VIDEODRIVER, or null for unset
    RuntimeEntry entry;         // at $XDG_RUNTIME_DIR/wayland-0
    bool hintExpected;
  } cases[] = {
      {"a compositor's socket", nullptr, nullptr, RuntimeEntry::kSocket, false},
      {"no socket", nullptr, nullptr, RuntimeEntry::kNothing, true},
      {"a file that is not a socket", nullptr, nullptr, RuntimeEntry::kRegularFile, true},
      {"the user's driver", "x11", nullptr, RuntimeEntry::kNothing, false},
      // SDL takes a hint below override priority only while its variable is unset.
      {"an empty SDL_VIDEO_DRIVER", "", nullptr, RuntimeEntry::kNothing, true},
      {"an empty SDL_VIDEO_DRIVER beside SDL2's x11", "", "x11", RuntimeEntry::kNothing, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string display = runtime + "/wayland-0";
    std::filesystem::remove(display);
    makeEntry(display, c.entry);
    // SDL's own copy of the environment changes too, so its hint sees the user's driver.
    SDL_setenv_unsafe("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) SDL_unsetenv_unsafe(name);
    for (const auto& [name, value] : {std::pair{"SDL_VIDEO_DRIVER", c.userDriver},
                                      std::pair{"SDL_VIDEODRIVER", c.oldNameDriver}}) {
      if (value) {
        SDL_setenv_unsafe(name, value, 1);
      } else {
        SDL_unsetenv_unsafe(name);
      }
    }
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);

    chooseVideoDriver();
    const char* hint = SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
    if (c.userDriver && *c.userDriver) {
      ASSERT_NE(hint, nullptr);
      EXPECT_STREQ(hint, c.userDriver) << "the user's driver is read back unchanged";
    } else if (c.hintExpected) {
      ASSERT_NE(hint, nullptr);
      const std::string list = hint;
      EXPECT_EQ(list.rfind("x11", 0), 0u) << list;
      for (const char* never : {"wayland", "offscreen", "dummy"}) {
        EXPECT_EQ(list.find(never), std::string::npos) << never << " in " << list;
      }
    } else {
      EXPECT_EQ(hint, nullptr) << hint;
    }
  }
  SDL_unsetenv_unsafe("SDL_VIDEO_DRIVER");
  SDL_unsetenv_unsafe("SDL_VIDEODRIVER");
  SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  std::filesystem::remove_all(runtime);
}

// A driver the program named itself outranks the choice made here; beside an empty
// SDL_VIDEO_DRIVER only an override could name one, and that stands too.
TEST(ChooseVideoDriver, KeepsADriverTheProgramNamed) {
  for (const char* name : {"SDL_VIDEO_DRIVER", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY",
                           "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"}) {
    SDL_unsetenv_unsafe(name);
  }
  for (const bool emptyVariable : {false, true}) {
    SCOPED_TRACE(emptyVariable ? "SDL_VIDEO_DRIVER empty" : "SDL_VIDEO_DRIVER unset");
    if (emptyVariable) SDL_setenv_unsafe("SDL_VIDEO_DRIVER", "", 1);
    ASSERT_TRUE(SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "offscreen",
                                        emptyVariable ? SDL_HINT_OVERRIDE : SDL_HINT_NORMAL));
    chooseVideoDriver();
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEO_DRIVER), "offscreen");
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  }
  SDL_unsetenv_unsafe("SDL_VIDEO_DRIVER");
}
#endif

}  // namespace
