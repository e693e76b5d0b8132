// A headless sway for the end-to-end tests, and the Wayland tools that drive and watch it.
#include "tests/e2e/wayland.h"

#include "tests/e2e/titles.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

// sway refuses to run as root: under root it runs as nobody, and the tests and the game stay
// root and reach it by its socket. Anyone else runs it as themselves.
constexpr uid_t kNobody = 65534;
constexpr const char* kHeldKeyboardMs = "3600000";  // longer than any test
constexpr double kStartSeconds = 10.0;
constexpr const char* kAppId = "velmora";  // velmora.desktop

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Floating keeps a window at the size it asked for; tiled, it would fill the output.
std::string configText(int32_t width, int32_t height, int32_t scale) {
  return "output HEADLESS-1 mode " + std::to_string(width * scale) + "x" +
         std::to_string(height * scale) + " position 0 0 scale " + std::to_string(scale) +
         "\n"
         "default_border none\n"
         "default_floating_border none\n"
         "xwayland disable\n"
         "focus_follows_mouse no\n"
         "for_window [app_id=\".*\"] floating enable\n";
}

// The Wayland socket sway opened in its folder ("wayland-N", beside its ".lock").
std::string findSocket(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("wayland-", 0) == 0 && entry.is_socket(ec)) return entry.path().string();
  }
  return "";
}

bool hasKeyboard(const Compositor& compositor) {
  int status = -1;
  const std::string inputs = runOnCompositor(compositor, "swaymsg -r -t get_inputs", &status);
  if (status != 0) return false;
  const nlohmann::json list = nlohmann::json::parse(inputs, nullptr, false);
  if (!list.is_array()) return false;
  for (const nlohmann::json& input : list) {
    if (input.value("type", "") == "keyboard") return true;
  }
  return false;
}

// Depth-first through tiled and floating children for the window of `pid`.
const nlohmann::json* findNode(const nlohmann::json& node, pid_t pid) {
  if (node.value("pid", -1) == pid) return &node;
  for (const char* key : {"nodes", "floating_nodes"}) {
    if (!node.contains(key)) continue;
    for (const nlohmann::json& child : node[key]) {
      if (const nlohmann::json* found = findNode(child, pid)) return found;
    }
  }
  return nullptr;
}

std::string geometry(const CompositorWindow& window) {
  return std::to_string(window.x) + "," + std::to_string(window.y) + " " +
         std::to_string(window.width) + "x" + std::to_string(window.height);
}

}  // namespace

bool startCompositor(Compositor& compositor, int32_t width, int32_t height,
                     const std::string& logPath, std::string& error, int32_t scale) {
  char folderTemplate[] = "/tmp/velmora-wayland.XXXXXX";
  if (!mkdtemp(folderTemplate)) {
    error = "mkdtemp failed";
    return false;
  }
  compositor.folder = folderTemplate;
  const std::string config = compositor.folder + "/config";
  std::ofstream(config) << configText(width, height, scale);
  const bool asRoot = getuid() == 0;
  const uid_t swayUser = asRoot ? kNobody : getuid();
  if (asRoot && chown(compositor.folder.c_str(), kNobody, kNobody) != 0) {
    error = "cannot give " + compositor.folder + " to nobody";
    return false;
  }

  // Start: sway dying with the test; its IPC socket's name carries its user and pid.
  const std::string id = std::to_string(swayUser);
  std::vector<std::string> argv = {"setpriv", "--pdeathsig", "KILL"};
  if (asRoot) argv.insert(argv.end(), {"--reuid=" + id, "--regid=" + id, "--clear-groups"});
  argv.insert(argv.end(), {"sway", "--config", config});
  compositor.process =
      startChild(argv,
                 {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                  "XDG_RUNTIME_DIR=" + compositor.folder, "HOME=" + compositor.folder},
                 {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK"}, logPath);
  compositor.ipcSocket = compositor.folder + "/sway-ipc." + id + "." +
                         std::to_string(compositor.process.pid) + ".sock";

  // Ready once it answers on its IPC socket and has opened its Wayland socket.
  const double deadline = nowSeconds() + kStartSeconds;
  int status = -1;
  while (nowSeconds() < deadline) {
    if (waitForExit(compositor.process, 0.0)) {
      error = "sway ended at start-up, see " + logPath;
      return false;
    }
    compositor.socket = findSocket(compositor.folder);
    if (!compositor.socket.empty()) {
      runOnCompositor(compositor, "swaymsg -t get_outputs >/dev/null 2>&1", &status);
      if (status == 0) break;
    }
    sleepSeconds(0.02);
  }
  if (status != 0) {
    error = "sway did not come up within " + std::to_string(kStartSeconds) + " s";
    return false;
  }

  // A bare `wtype -k` leaves the seat before the game has bound its keyboard and the key
  // is lost; one keyboard held for the whole test keeps every later key.
  compositor.keyboard =
      startChild({"wtype", "-s", kHeldKeyboardMs}, clientEnvironment(compositor), {"DISPLAY"}, "");
  while (!hasKeyboard(compositor)) {
    if (nowSeconds() > deadline || waitForExit(compositor.keyboard, 0.0)) {
      error = "wtype's keyboard did not reach the seat";
      return false;
    }
    sleepSeconds(0.02);
  }
  return true;
}

void stopCompositor(Compositor& compositor) {
  stopChild(compositor.keyboard);
  stopChild(compositor.process);
  if (!compositor.folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(compositor.folder, ec);
    compositor.folder.clear();
  }
}

// Software GL from the start: on a machine without a GPU, newer Mesa EGL otherwise logs its
// failed hardware probes on stderr, which the game's quiet-start checks would count.
std::vector<std::string> clientEnvironment(const Compositor& compositor) {
  return {"WAYLAND_DISPLAY=" + compositor.socket, "XDG_RUNTIME_DIR=" + compositor.folder,
          "SWAYSOCK=" + compositor.ipcSocket, "LIBGL_ALWAYS_SOFTWARE=1"};
}

std::string runOnCompositor(const Compositor& compositor, const std::string& command, int* status) {
  std::string prefix = "env -u DISPLAY";
  for (const std::string& entry : clientEnvironment(compositor)) prefix += " " + quoted(entry);
  return runCommand(prefix + " " + command, status);
}

CompositorWindow findWindow(const Compositor& compositor, pid_t pid) {
  CompositorWindow window;
  int status = -1;
  const std::string tree = runOnCompositor(compositor, "swaymsg -r -t get_tree", &status);
  if (status != 0) return window;
  const nlohmann::json root = nlohmann::json::parse(tree, nullptr, false);
  if (root.is_discarded()) return window;
  const nlohmann::json* node = findNode(root, pid);
  if (!node) return window;
  window.found = true;
  window.title = node->value("name", "");
  window.appId = node->value("app_id", "");
  window.fullscreen = node->value("fullscreen_mode", 0) != 0;
  const nlohmann::json rect = node->value("rect", nlohmann::json::object());
  window.x = rect.value("x", 0);
  window.y = rect.value("y", 0);
  window.width = rect.value("width", 0);
  window.height = rect.value("height", 0);
  return window;
}

Image takeWindowScreenshot(const Compositor& compositor, const CompositorWindow& window) {
  int status = -1;
  // Uncompressed PNG on standard output: quick to write, decoded by stb_image.
  const std::string png = runOnCompositor(
      compositor, "grim -t png -l 0 -g " + quoted(geometry(window)) + " -", &status);
  return status == 0 ? decodeImage(png) : Image{};
}

bool startGame(SwayDesktop& desktop, const std::string& logPath, std::string& error) {
  std::string swayLog = logPath;
  swayLog.insert(swayLog.rfind('.'), "-sway");
  if (!startCompositor(desktop.compositor, SwayDesktop::kOutputWidth, SwayDesktop::kOutputHeight,
                       swayLog, error, desktop.outputScale)) {
    return false;
  }
  // Under another file name, so the app id must come from the program, not the file.
  const std::string renamed = desktop.compositor.folder + "/renamed-game";
  std::error_code ec;
  std::filesystem::copy_file(VELMORA_BINARY, renamed, ec);
  if (ec) {
    error = "cannot copy the game to " + renamed + ": " + ec.message();
    return false;
  }
  std::vector<std::string> set = clientEnvironment(desktop.compositor);
  set.push_back("SDL_VIDEO_DRIVER=wayland");  // SDL would take X11 where both are offered
  desktop.game = startChild({renamed}, set, {"DISPLAY", "SDL_APP_ID"}, logPath);
  // The first pass replaces the creation title "Velmora" with the status line.
  const double deadline = nowSeconds() + kStartSeconds;
  while (windowTitle(desktop).rfind(kStatusTitleStart, 0) != 0) {
    if (nowSeconds() > deadline) {
      error = "no Velmora window with a status title appeared";
      return false;
    }
    sleepSeconds(0.01);
  }
  return true;
}

void stopGame(SwayDesktop& desktop) {
  stopChild(desktop.game);
  stopCompositor(desktop.compositor);
}

void pressKey(SwayDesktop& desktop, const std::string& keysym) {
  runOnCompositor(desktop.compositor, "wtype -k " + keysym);
}

std::string windowTitle(SwayDesktop& desktop) {
  return findWindow(desktop.compositor, desktop.game.pid).title;
}

Image windowPicture(SwayDesktop& desktop) {
  return takeWindowScreenshot(desktop.compositor, findWindow(desktop.compositor, desktop.game.pid));
}

bool closeWindow(SwayDesktop& desktop) {
  int status = -1;
  runOnCompositor(desktop.compositor,
                  "swaymsg '[app_id=\"" + std::string(kAppId) + "\"] kill' >/dev/null", &status);
  return status == 0;
}

WindowSize windowSize(SwayDesktop& desktop) {
  const CompositorWindow window = findWindow(desktop.compositor, desktop.game.pid);
  return {window.width, window.height, window.fullscreen};
}

WindowSize fullscreenSize(SwayDesktop&) {
  return {SwayDesktop::kOutputWidth, SwayDesktop::kOutputHeight, true};
}

HudReading windowHud(SwayDesktop& desktop, const Image& shot) {
  return readHud(shot, desktop.outputScale);
}
