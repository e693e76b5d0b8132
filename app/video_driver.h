// SDL's video driver where the user named none: Wayland is left out of SDL's choice when no
// Wayland connection can exist, so its probe cannot print on an X11 or console start.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// An environment variable's value, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// Whether `path` names a Unix-domain socket.
using SocketCheck = std::function<bool(const std::string& path)>;

// Whether a Wayland client could connect, as libwayland looks for its compositor:
// WAYLAND_SOCKET is set, or WAYLAND_DISPLAY ("wayland-0" when unset) names a socket, either
// as an absolute path or under an absolute XDG_RUNTIME_DIR.
bool waylandMayConnect(const EnvironmentLookup& environment, const SocketCheck& isSocket);

// The value for SDL's video driver hint. Empty where SDL's own choice stands: the user set
// SDL_VIDEO_DRIVER to a driver (or, with it unset, SDL2's SDL_VIDEODRIVER), a Wayland
// connection may exist, or Wayland is not among `builtInDrivers`.
// Otherwise the built-in drivers in SDL's order, comma-separated, without Wayland and
// without the ones SDL takes only when named alone (offscreen, dummy, evdev). Empty too
// when nothing else is left.
std::string videoDriverHint(const EnvironmentLookup& environment, const SocketCheck& isSocket,
                            const std::vector<std::string>& builtInDrivers);

// Sets SDL's video driver hint from the process environment, the file system and SDL's
// built-in drivers, as videoDriverHint decides, also where SDL_VIDEO_DRIVER is set but
// empty. Call before SDL_Init.
void chooseVideoDriver();
