// End-to-end test support: child processes that are always cleaned up, a private Xvfb
// display, the X tool (xdotool) a person's desktop would offer, and screenshots through Xlib.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/image.h"

// A child process in its own process group, with its stderr in a file; it is killed if
// the test process ends first.
struct Child {
  pid_t pid = -1;
  std::string stderrPath;
  std::optional<int> exitCode;  // set once it has been reaped
};

// Starts argv[0] with the current environment plus `set` ("NAME=value") and without `unset`.
Child startChild(const std::vector<std::string>& argv, const std::vector<std::string>& set,
                 const std::vector<std::string>& unset, const std::string& stderrPath);

// The same, with the listed standard descriptors (0, 1, 2) really closed rather than
// redirected, as a launcher that closed its own may start a program.
Child startChildWithClosedStreams(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& set,
                                  const std::vector<std::string>& unset,
                                  const std::vector<int>& closedStreams);

// The same, with stdout into `stdoutPath` too (startChild sends it to /dev/null), so a
// test sees everything the child prints.
Child startChildWithOutput(const std::vector<std::string>& argv,
                           const std::vector<std::string>& set,
                           const std::vector<std::string>& unset, const std::string& stdoutPath,
                           const std::string& stderrPath);

// The same, with stderr on the open descriptor `stderrFd` (a pipe's write end, say).
Child startChildWithStderrOn(const std::vector<std::string>& argv,
                             const std::vector<std::string>& set,
                             const std::vector<std::string>& unset, int stderrFd);

// Waits up to `seconds` for the child to end; its exit code, or nothing if still running.
std::optional<int> waitForExit(Child& child, double seconds);

// Kills the child's whole process group if it is still running and reaps it.
void stopChild(Child& child);

// Lines the child wrote to stderr.
std::vector<std::string> stderrLines(const Child& child);

// An Xvfb server on a display number it picked itself.
struct XServer {
  Child process;
  std::string display;  // ":N"
};

// Starts Xvfb with one screen of the given size; false if it did not come up.
bool startXServer(XServer& server, int32_t width, int32_t height, std::string& error);
void stopXServer(XServer& server);

// A window's size in window units, and whether the desktop shows it fullscreen.
struct WindowSize {
  int32_t width = 0;
  int32_t height = 0;
  bool fullscreen = false;
  bool operator==(const WindowSize&) const = default;
};

// Where an X window lies on the screen: its inside's top-left in root coordinates, and size.
struct Area {
  std::string id;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The window's area now; all 0 but the id when it cannot be read.
Area xWindowArea(const std::string& display, const std::string& window);

// The ids ("0x...") of the window's children, bottom to top.
std::vector<std::string> xChildWindows(const std::string& display, const std::string& window);

// A list of CARDINALs the window carries as `property` ("root" names the root window), such
// as _NET_FRAME_EXTENTS or _NET_WORKAREA; empty when it has none.
std::vector<int64_t> xCardinals(const std::string& display, const std::string& window,
                                const std::string& property);

// The id of the first visible window of `display` whose name matches `nameRegex` (xdotool's
// search), waiting up to `seconds` for one; empty if none came.
std::string findXWindow(const std::string& display, const std::string& nameRegex, double seconds);

// The window's name (its title) as xdotool reads it; empty if it has none.
std::string xWindowName(const std::string& display, const std::string& window);

// The window's size, and fullscreen when _NET_WM_STATE says so.
WindowSize xWindowSize(const std::string& display, const std::string& window);

// Presses and releases the key `keysym` ("Escape", "space") in `window` with xdotool.
// NOTE: xdotool sends each half through XTEST while the window has the focus and as an event
// to the window otherwise, and decides again for the release: when the press closed the
// window (ESC, Return in a box), the release went to a window that was gone, xdotool ended
// on the error, and the key stayed held in the X server. Every later window on that display
// then got the key at once: games quit and boxes closed as they opened. So the key is
// released through XTEST after, which the server ignores for a key that is up; xdotool's
// error for a window the key closed is not printed.
void pressXKey(const std::string& display, const std::string& window, const std::string& keysym);

// Asks the window to close the way a window manager does when its close button is clicked:
// a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. False if it could not be sent.
bool requestXWindowClose(const std::string& display, const std::string& window);

// Runs a shell command; its stdout, and its exit status in `status`.
std::string runCommand(const std::string& command, int* status = nullptr);

// Runs a shell command with DISPLAY set; its stdout, and its exit status in `status`.
std::string runOnDisplay(const std::string& display, const std::string& command,
                         int* status = nullptr);

// The whole screen of `display` as RGB, read with XGetImage from the root window; an empty
// image when the display cannot be opened or read.
Image takeScreenshot(const std::string& display);

// What is missing from a 900 x 700 frame of the game near its start: the HUD bar, the cube
// in the middle, the green window frames. Empty when all are there.
std::string startFrameFaults(const Image& shot);

// Sleeps the calling thread.
void sleepSeconds(double seconds);

// Whether `text` ends with `suffix` (titles end with the pause flag).
bool endsWith(const std::string& text, const std::string& suffix);

// Seconds since an arbitrary start, for deadlines.
double nowSeconds();
