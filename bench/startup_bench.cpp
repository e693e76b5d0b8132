// Start-up as the user sees it: from exec of the program to its first presented frame in
// an X window on a private Xvfb display, timed from outside the process. A preloaded hook
// reports the clock when the first SDL_GL_SwapWindow returns. Velmora beside the smallest
// SDL3 OpenGL program, on the same display and machine.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kReportFd = 3;  // where the child's hook writes its clock
constexpr int kFirstFrameTimeoutMs = 20000;

int64_t monotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Spawns argv with stdin and stdout on /dev/null, `reportFd` (if not -1) as descriptor 3,
// and the environment changed by `set` and without `unset`.
pid_t spawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& set,
                const std::vector<std::string>& unset, int reportFd, bool quiet) {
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
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (reportFd >= 0) posix_spawn_file_actions_adddup2(&actions, reportFd, kReportFd);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Reads one line from `fd`, waiting up to `timeoutMs`; empty on timeout or end of file.
std::string readLine(int fd, int timeoutMs) {
  std::string line;
  pollfd waitFor{fd, POLLIN, 0};
  char c = 0;
  while (poll(&waitFor, 1, timeoutMs) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// A private Xvfb display for the whole run.
struct Display {
  pid_t pid = -1;
  std::string name;  // ":N"
};

bool startDisplay(Display& display) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  display.pid = spawnWith({"Xvfb", "-displayfd", std::to_string(kReportFd), "-screen", "0",
                           "900x700x24", "-nolisten", "tcp", "-noreset"},
                          {}, {}, fds[1], true);
  close(fds[1]);
  const std::string number = display.pid > 0 ? readLine(fds[0], 10000) : "";
  close(fds[0]);
  display.name = ":" + number;
  return !number.empty();
}

void stopDisplay(Display& display) {
  if (display.pid <= 0) return;
  kill(display.pid, SIGTERM);
  waitpid(display.pid, nullptr, 0);
  display.pid = -1;
}

// One start of `program` on `display`: seconds from spawn to the first presented frame
// (negative if no frame came), and the child's CPU seconds over its whole run.
struct StartFigures {
  double firstFrame = -1.0;
  double childCpu = 0.0;
};

StartFigures startOnce(const std::string& program, const Display& display) {
  StartFigures figures;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return figures;
  const int64_t start = monotonicNanos();
  const pid_t pid = spawnWith({program},
                              {"DISPLAY=" + display.name, "LD_PRELOAD=" FIRST_FRAME_HOOK,
                               "VELMORA_FIRST_FRAME_FD=" + std::to_string(kReportFd)},
                              {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"}, fds[1], false);
  close(fds[1]);
  const std::string stamp = pid > 0 ? readLine(fds[0], kFirstFrameTimeoutMs) : "";
  close(fds[0]);
  if (pid > 0) {
    if (stamp.empty()) kill(pid, SIGKILL);
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);  // the hook asked it to quit
    figures.childCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  if (!stamp.empty()) {
    figures.firstFrame =
        static_cast<double>(std::strtoll(stamp.c_str(), nullptr, 10) - start) / 1e9;
  }
  return figures;
}

// Argument 0: Velmora; 1: the smallest SDL3 GL program.
void BM_ExecToFirstFrame(benchmark::State& bench) {
  const std::string program = bench.range(0) == 0 ? VELMORA_BINARY : TRIVIAL_WINDOW;
  bench.SetLabel(bench.range(0) == 0 ? "velmora" : "trivial SDL3 GL window");
  Display display;
  if (!startDisplay(display)) return bench.SkipWithError("Xvfb did not start");
  startOnce(program, display);  // warm the file cache and the X server once
  double childCpu = 0.0;
  for (auto _ : bench) {
    const StartFigures figures = startOnce(program, display);
    if (figures.firstFrame < 0.0) {
      bench.SkipWithError("no frame presented");
      break;
    }
    bench.SetIterationTime(figures.firstFrame);
    childCpu += figures.childCpu;
  }
  // The child's CPU time, start to quit; the CPU column is this timing process's own.
  bench.counters["child_cpu_ms"] =
      benchmark::Counter(childCpu * 1000.0, benchmark::Counter::kAvgIterations);
  stopDisplay(display);
}
BENCHMARK(BM_ExecToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
