// The real binary started the way a launcher may start it, with its standard streams
// closed, and a GL library that talks (LIBGL_DEBUG=verbose): it must still answer keys and
// quit cleanly, because nothing it or the driver prints may reach the display connection.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/desktop.h"

extern char** environ;

namespace {

const std::string kPausedSuffix = "  |  PAUSED";

// Starts the game with the given descriptors really closed (not redirected) and every
// other inherited descriptor above 2 closed too, in its own process group.
Child startWithClosed(const std::vector<int>& closed, const std::vector<std::string>& set,
                      const std::vector<std::string>& unset) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    for (const std::string& gone : unset) dropped = dropped || name == gone;
    for (const std::string& added : set) dropped = dropped || added.rfind(name + "=", 0) == 0;
    if (!dropped) entries.push_back(text);
  }
  entries.insert(entries.end(), set.begin(), set.end());
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  for (int fd : closed) posix_spawn_file_actions_addclose(&actions, fd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::string binary = VELMORA_BINARY;
  char* argv[] = {binary.data(), nullptr};
  Child child;
  if (posix_spawn(&child.pid, argv[0], &actions, &attributes, argv, envp.data()) != 0) {
    child.pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Polls the window's title until `accept` takes it or `seconds` pass.
template <typename Predicate>
bool waitForTitle(const std::string& display, const std::string& window, Predicate accept,
                  double seconds) {
  const double deadline = nowSeconds() + seconds;
  do {
    if (accept(firstLine(runOnDisplay(display, "xdotool getwindowname " + window)))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (nowSeconds() < deadline);
  return false;
}

TEST(ClosedStreams, GameAnswersKeysAndQuitsWithZero) {
  const struct {
    const char* name;
    std::vector<int> closed;
  } cases[] = {
      {"output closed (>&- 2>&-)", {1, 2}},
      {"all three closed (<&- >&- 2>&-)", {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XServer x;
    std::string error;
    ASSERT_TRUE(startXServer(x, 900, 700, error)) << error;
    Child game = startWithClosed(c.closed, {"DISPLAY=" + x.display, "LIBGL_DEBUG=verbose"},
                                 {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"});
    ASSERT_GT(game.pid, 0) << "posix_spawn failed";

    std::string window;
    const double deadline = nowSeconds() + 10.0;
    while (window.empty() && nowSeconds() < deadline) {
      window = firstLine(
          runOnDisplay(x.display, "xdotool search --onlyvisible --name '^Velmora' 2>/dev/null"));
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(window.empty()) << "no Velmora window appeared";
    if (!window.empty()) {
      runOnDisplay(x.display, "xdotool windowfocus --sync " + window);
      EXPECT_TRUE(waitForTitle(
          x.display, window, [](const std::string& t) { return t.rfind("Velmora  |", 0) == 0; },
          5.0))
          << "the first pass did not set the status title";
      runOnDisplay(x.display, "xdotool key space");
      EXPECT_TRUE(waitForTitle(
          x.display, window, [](const std::string& t) { return endsWith(t, kPausedSuffix); }, 2.0))
          << "SPACE was not answered";
      runOnDisplay(x.display, "xdotool key Escape");
      const std::optional<int> code = waitForExit(game, 1.0);
      EXPECT_TRUE(code.has_value()) << "still running a second after ESC";
      if (code) {
        EXPECT_EQ(*code, 0);
      }
    }
    stopChild(game);
    stopXServer(x);
  }
}

}  // namespace
