// Child processes, Xvfb and the X tools for the end-to-end tests.
#include "tests/e2e/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

// Starts programs as child processes, runs a private X server, and looks at windows and pixels for
// the tests. Each start function goes through spawn, which gives the child its own process group
// so that stopChild can kill it with its descendants. The exit code stored in Child marks a
// process as reaped, and waitForExit and stopChild both check it first. startXServer must succeed
// before the X functions have a display to work on. These either run xdotool through runOnDisplay
// or open a short-lived Xlib connection of their own, so no connection is shared between calls.
void sleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool endsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first because the subtraction below would wrap around for a text shorter
  // than the suffix.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

double nowSeconds() {
  using namespace std::chrono;
  // The steady clock keeps deadlines right when the wall clock is changed during a wait.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// startFrameFaults turns down a frame of any other size before it reads fixed pixel positions.
constexpr int32_t kFrameWidth = 900;  // the game's window, pixels
constexpr int32_t kFrameHeight = 700;
constexpr int32_t kHudRows = 39;

// Where a child's stdout and stderr go when not to /dev/null and the stderr file.
struct OutputStreams {
  std::string stdoutPath;  // empty: /dev/null
  int stderrFd = -1;       // an open descriptor for stderr, instead of the stderr file
};

// Forks, sets up the child's environment and descriptors, then executes argv[0], looked up in
// PATH. A keepFd of -1 matches no descriptor, so the child inherits none from 3 to 255. When the
// fork fails, the returned pid stays -1, which waitForExit and stopChild both accept.
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& set,
            const std::vector<std::string>& unset, const std::string& stderrPath, int keepFd,
            const std::vector<int>& closedStreams = {}, const OutputStreams& streams = {}) {
  Child child;
  child.stderrPath = stderrPath;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // Dies with the test, even when the test itself is killed (a CTest timeout).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const std::string& name : unset) unsetenv(name.c_str());
    for (const std::string& entry : set) {
      const size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    // Opened for reading and writing, so that one descriptor can serve as stdin, stdout and
    // stderr.
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    const int out = streams.stdoutPath.empty()
                        ? devNull
                        : open(streams.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    int err = streams.stderrFd;
    if (err < 0) {
      err = stderrPath.empty() ? devNull
                               : open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    dup2(err, STDERR_FILENO);
    // Runs after the dup2 calls, since their source descriptors are closed here too. Descriptors
    // left open would leak into the child: a stray copy of a pipe's write end, for example, would
    // keep its reader from seeing the end of the data.
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFd) close(fd);
    }
    // Has to come last: an earlier close would be undone by the dup2 calls. The program then
    // starts with these numbers free, and the next descriptors it opens take the lowest free ones,
    // so with {1, 2} closed its first open gets 1.
    for (int fd : closedStreams) close(fd);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process; the parent sees 127, the shell's code for a command not found.
    _exit(127);
  }
  child.pid = pid;
  // Parent and child both set the group, so it exists whichever of them runs first. Otherwise an
  // early stopChild could signal a group that is not there yet.
  if (pid > 0) setpgid(pid, pid);
  return child;
}

}  // namespace

Child startChild(const std::vector<std::string>& argv, const std::vector<std::string>& set,
                 const std::vector<std::string>& unset, const std::string& stderrPath) {
  return spawn(argv, set, unset, stderrPath, -1);
}

Child startChildWithClosedStreams(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& set,
                                  const std::vector<std::string>& unset,
                                  const std::vector<int>& closedStreams) {
  return spawn(argv, set, unset, "", -1, closedStreams);
}

Child startChildWithOutput(const std::vector<std::string>& argv,
                           const std::vector<std::string>& set,
                           const std::vector<std::string>& unset, const std::string& stdoutPath,
                           const std::string& stderrPath) {
  return spawn(argv, set, unset, stderrPath, -1, {}, {stdoutPath, -1});
}

Child startChildWithStderrOn(const std::vector<std::string>& argv,
                             const std::vector<std::string>& set,
                             const std::vector<std::string>& unset, int stderrFd) {
  // The child gets its own copy of stderrFd and the caller's stays open. A test reading the other
  // end of a pipe sees its end only after closing that copy as well.
  return spawn(argv, set, unset, "", -1, {}, {"", stderrFd});
}

std::optional<int> waitForExit(Child& child, double seconds) {
  // A reaped pid cannot be waited for again, so the stored code is returned. The pid test also
  // matters because waitpid with -1 would reap any child of the test.
  if (child.exitCode || child.pid <= 0) return child.exitCode;
  const double deadline = nowSeconds() + seconds;
  // The status is checked once before the deadline is, so 0 seconds asks whether the child has
  // ended, with one short sleep at most.
  do {
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
      // Death by a signal is reported as shells do it: signal 9 gives 137, which cannot be
      // mistaken for a clean 0.
      child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return child.exitCode;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (nowSeconds() < deadline);
  return std::nullopt;
}

void stopChild(Child& child) {
  // Without the pid test, negating -1 would address process 1, and 0 would address the test's own
  // group.
  if (child.pid <= 0 || child.exitCode) return;
  // A negative pid signals the whole group, so helpers the child started go too.
  kill(-child.pid, SIGKILL);
  int status = 0;
  // May block without a time limit because SIGKILL cannot be caught or ignored; it also removes
  // the zombie.
  waitpid(child.pid, &status, 0);
  child.exitCode = 128 + SIGKILL;
}

std::vector<std::string> stderrLines(const Child& child) {
  std::vector<std::string> lines;
  std::ifstream in(child.stderrPath);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool startXServer(XServer& server, int32_t width, int32_t height, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe failed";
    return false;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Xvfb picks a free display itself and reports it through the pipe, so tests running side by
  // side do not compete for a number. The write end is passed as keepFd, or spawn would close it
  // before Xvfb starts.
  server.process = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                          "-nolisten", "tcp", "-noreset"},
                         {}, {}, "", fds[1]);
  // The parent's copy must go before the read below: if Xvfb dies without writing, only the
  // closing of every write end lets that read return.
  close(fds[1]);
  // Xvfb writes the display number it took once it accepts connections.
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // The pipe ended before any digit came, as when Xvfb is not installed and the child exits with
  // 127.
  if (number.empty()) {
    error = "Xvfb did not start";
    stopChild(server.process);
    return false;
  }
  server.display = ":" + number;
  return true;
}

void stopXServer(XServer& server) {
  stopChild(server.process);
}

std::string runCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return output;
  }
  char buffer[4096];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  // The output has been read to its end by now, so the command cannot be stuck on a full pipe
  // while pclose waits for it.
  const int result = pclose(pipe);
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

std::string runOnDisplay(const std::string& display, const std::string& command, int* status) {
  // The shell applies the assignment to the first simple command only; in "a && b", b would not
  // get this DISPLAY.
  return runCommand("DISPLAY=" + display + " " + command, status);
}

std::string findXWindow(const std::string& display, const std::string& nameRegex, double seconds) {
  const double deadline = nowSeconds() + seconds;
  for (;;) {
    const std::string found = runOnDisplay(
        display, "xdotool search --onlyvisible --name '" + nameRegex + "' 2>/dev/null");
    // xdotool prints one id per line and the first is taken. With no match the output is empty,
    // find gives npos, and the result is an empty string.
    const std::string window = found.substr(0, found.find('\n'));
    if (!window.empty() || nowSeconds() >= deadline) return window;
    sleepSeconds(0.02);
  }
}

std::string xWindowName(const std::string& display, const std::string& window) {
  const std::string name =
      runOnDisplay(display, "xdotool getwindowname " + window + " 2>/dev/null");
  return name.substr(0, name.find('\n'));
}

namespace {

// The window `id` ("0x..." or decimal) on an open connection.
Window windowId(const std::string& id) {
  // Base 0 lets the prefix decide: "0x1a" and "26" name the same window. xdotool prints decimal
  // ids, xChildWindows hexadecimal ones.
  return static_cast<Window>(std::strtoul(id.c_str(), nullptr, 0));
}

}  // namespace

WindowSize xWindowSize(const std::string& display, const std::string& window) {
  WindowSize size;
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return size;
  const Window id = windowId(window);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection, id, &attributes)) {
    size.width = attributes.width;
    size.height = attributes.height;
  }
  // The state list: atoms the window manager (or the client, before mapping) set.
  const Atom state = XInternAtom(connection, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(connection, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads at most 64 items. A window without the property still gives Success, so data is tested
  // as well.
  if (XGetWindowProperty(connection, id, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    // Xlib delivers 32-bit items as longs, and Atom is an unsigned long, so the cast matches the
    // layout even where a long has 64 bits.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    size.fullscreen = std::find(atoms, atoms + count, fullscreen) != atoms + count;
    XFree(data);
  }
  XCloseDisplay(connection);
  return size;
}

Area xWindowArea(const std::string& display, const std::string& window) {
  Area area{window};
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return area;
  const Window id = windowId(window);
  XWindowAttributes attributes;
  Window child = None;
  int x = 0;
  int y = 0;
  // The window's own origin is translated to the root because attributes.x and attributes.y are
  // relative to the parent, which may be a window manager's frame.
  if (XGetWindowAttributes(connection, id, &attributes) &&
      XTranslateCoordinates(connection, id, attributes.root, 0, 0, &x, &y, &child)) {
    area = {window, x, y, attributes.width, attributes.height};
  }
  XCloseDisplay(connection);
  return area;
}

std::vector<std::string> xChildWindows(const std::string& display, const std::string& window) {
  std::vector<std::string> ids;
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return ids;
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(connection, windowId(window), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      char hex[32];
      std::snprintf(hex, sizeof hex, "0x%lx", children[i]);
      ids.push_back(hex);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(connection);
  return ids;
}

std::vector<int64_t> xCardinals(const std::string& display, const std::string& window,
                                const std::string& property) {
  std::vector<int64_t> values;
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return values;
  const Window id = window == "root" ? DefaultRootWindow(connection) : windowId(window);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(connection, id, XInternAtom(connection, property.c_str(), False), 0, 64,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data) {
    // Xlib hands format-32 items over as longs.
    const long* items = reinterpret_cast<const long*>(data);
    // Items of 8 or 16 bits are packed differently and would be misread as longs, so they leave
    // the list empty.
    if (format == 32) values.assign(items, items + count);
    XFree(data);
  }
  XCloseDisplay(connection);
  return values;
}

void pressXKey(const std::string& display, const std::string& window, const std::string& keysym) {
  runOnDisplay(display, "xdotool key --window " + window + " " + keysym + " 2>/dev/null");
  runOnDisplay(display, "xdotool keyup " + keysym);
}

bool requestXWindowClose(const std::string& display, const std::string& window) {
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = windowId(window);
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window. The
  // result says only that the event could be encoded, not that the window obeyed.
  const Status sent = XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
  // Flushes the request and waits until the server has handled it, before the connection goes
  // away.
  XSync(connection, False);
  XCloseDisplay(connection);
  return sent != 0;
}

namespace {

// The 8-bit channel of `pixel` under `mask` (a run of bits, as TrueColor visuals have).
uint8_t channel(unsigned long pixel, unsigned long mask) {
  // An empty mask would give a shift as wide as the type and a division by zero below.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long maximum = mask >> shift;
  // Scales the channel's own range to 0 to 255. For the mask 0xF800 the shift is 11 and the
  // maximum 31, so a value of 16 becomes 16 * 255 / 31 = 131; an 8-bit channel comes out
  // unchanged.
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255u / maximum);
}

}  // namespace

Image takeScreenshot(const std::string& display) {
  Image shot;
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return shot;
  const Window root = DefaultRootWindow(connection);
  XWindowAttributes attributes;
  XImage* pixels = nullptr;
  if (XGetWindowAttributes(connection, root, &attributes)) {
    pixels = XGetImage(connection, root, 0, 0, static_cast<unsigned>(attributes.width),
                       static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  if (pixels) {
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.rgb.resize(static_cast<size_t>(3 * shot.width * shot.height));
    for (int32_t y = 0; y < shot.height; ++y) {
      for (int32_t x = 0; x < shot.width; ++x) {
        const unsigned long pixel = XGetPixel(pixels, x, y);
        // Rows are packed without padding: at width 900, pixel (2, 1) starts at byte 3 * (900 + 2)
        // = 2706.
        uint8_t* out = &shot.rgb[static_cast<size_t>(3 * (y * shot.width + x))];
        out[0] = channel(pixel, pixels->red_mask);
        out[1] = channel(pixel, pixels->green_mask);
        out[2] = channel(pixel, pixels->blue_mask);
      }
    }
    XDestroyImage(pixels);
  }
  XCloseDisplay(connection);
  return shot;
}

std::string startFrameFaults(const Image& shot) {
  if (shot.width != kFrameWidth || shot.height != kFrameHeight) {
    return "the frame is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
  }
  std::string faults;
  // The HUD: a black bar over the top 39 rows, with pale green text in it.
  const uint8_t black[3] = {0, 0, 0};
  const uint8_t paleGreen[3] = {184, 255, 184};
  const int32_t barPixels = shot.width * kHudRows;
  const int32_t textPixels = countNear(shot, 0, 0, shot.width, kHudRows, paleGreen, 8);
  if (textPixels <= 500) faults += "no pale green HUD text; ";
  // Each bar pixel must be near one of the two colours. The bar has 900 * 39 = 35100 pixels, so
  // 2000 text pixels call for exactly 33100 black ones.
  if (countNear(shot, 0, 0, shot.width, kHudRows, black, 8) + textPixels != barPixels) {
    faults += "the bar holds more than black and text; ";
  }

  // The cube in the middle: strongly coloured pixels.
  int32_t saturated = 0;
  for (int32_t y = 300; y < 400; ++y) {
    for (int32_t x = 400; x < 500; ++x) {
      const uint8_t* p = shot.at(x, y);
      const int32_t hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      // The spread between the strongest and weakest channel measures colour: any grey gives 0,
      // while (200, 60, 60) gives 140 and counts.
      if (hi - lo > 100) ++saturated;
    }
  }
  // The square sampled has 100 * 100 = 10000 pixels, so more than half must be strongly coloured.
  if (saturated <= 5000) faults += "the cube does not fill the middle; ";

  // Green window frames: (0.1, 1, 0.25) unlit.
  const uint8_t frameGreen[3] = {26, 255, 64};
  if (countNear(shot, 0, kHudRows + 1, shot.width, shot.height, frameGreen, 12) <= 100) {
    faults += "no green window frames; ";
  }
  return faults;
}
