// Leaves Wayland out of SDL's driver choice where it cannot connect.
#include "app/video_driver.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace {

constexpr const char* kWaylandDriver = "wayland";
constexpr const char* kDefaultWaylandDisplay = "wayland-0";  // libwayland's, when unset
// Drivers SDL starts only when the hint names them alone; a list never picks them.
constexpr const char* kNamedOnlyDrivers[] = {"offscreen", "dummy", "evdev"};

bool isNamedOnly(const std::string& driver) {
  return std::find(std::begin(kNamedOnlyDrivers), std::end(kNamedOnlyDrivers), driver) !=
         std::end(kNamedOnlyDrivers);
}

}  // namespace

bool waylandMayConnect(const EnvironmentLookup& environment, const SocketCheck& isSocket) {
  // An inherited connection: libwayland takes the descriptor without looking for a socket.
  if (environment("WAYLAND_SOCKET")) return true;
  const std::string display = environment("WAYLAND_DISPLAY").value_or(kDefaultWaylandDisplay);
  if (display.starts_with('/')) return isSocket(display);
  // NOTE: a relative runtime directory is as good as none to libwayland, which then prints
  // its complaint about XDG_RUNTIME_DIR.
  const std::string runtimeDir = environment("XDG_RUNTIME_DIR").value_or("");
  if (!runtimeDir.starts_with('/')) return false;
  return isSocket(runtimeDir + "/" + display);
}

std::string videoDriverHint(const EnvironmentLookup& environment, const SocketCheck& isSocket,
                            const std::vector<std::string>& builtInDrivers) {
  // An empty value is no choice. SDL reads SDL2's name for the variable only where the new
  // one is unset: beside an empty SDL_VIDEO_DRIVER it is ignored.
  const std::optional<std::string> userChoice = environment("SDL_VIDEO_DRIVER");
  const std::optional<std::string> oldNameChoice = environment("SDL_VIDEODRIVER");
  if (userChoice ? !userChoice->empty() : !oldNameChoice.value_or("").empty()) return "";
  if (std::find(builtInDrivers.begin(), builtInDrivers.end(), kWaylandDriver) ==
      builtInDrivers.end()) {
    return "";
  }
  if (waylandMayConnect(environment, isSocket)) return "";
  std::string hint;
  for (const std::string& driver : builtInDrivers) {
    if (driver == kWaylandDriver || isNamedOnly(driver)) continue;
    if (!hint.empty()) hint += ",";
    hint += driver;
  }
  return hint;
}

void chooseVideoDriver() {
  // NOTE: the one place the program reads its environment, and only to keep SDL from
  // probing for a compositor that cannot be there.
  const EnvironmentLookup environment = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  const SocketCheck isSocket = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_socket(path, error);
  };
  std::vector<std::string> builtIn;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) builtIn.push_back(SDL_GetVideoDriver(i));
  const std::string hint = videoDriverHint(environment, isSocket, builtIn);
  if (hint.empty()) return;
  // At the lowest priority, so a driver set in the program (by a test, say) outranks it.
  // NOTE: SDL refuses a hint below override priority while its variable exists, even empty;
  // set but empty, the variable leaves only an override, or nothing, to take effect.
  const bool variableSet = environment(SDL_HINT_VIDEO_DRIVER).has_value();
  const char* current = SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
  if (variableSet && current && *current) return;  // the program's own override
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, hint.c_str(),
                          variableSet ? SDL_HINT_OVERRIDE : SDL_HINT_DEFAULT);
}
