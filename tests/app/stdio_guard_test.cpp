// Closed standard descriptors at start-up: each one is filled with /dev/null in the right
// direction, open ones are left as they were, and no extra descriptor is left behind. And a
// write into a pipe whose reader has gone fails instead of killing the program.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/stdio_guard.h"

namespace {

// What one standard descriptor looked like after the guard ran.
struct Seen {
  bool open = false;
  int accessMode = -1;
  bool closeOnExec = false;
  dev_t device = 0;  // st_dev and st_ino: which file it is
  ino_t inode = 0;
  dev_t special = 0;  // st_rdev of a character device
  bool isCharDevice = false;
};

Seen look(int fd) {
  Seen seen;
  const int fdFlags = fcntl(fd, F_GETFD);
  if (fdFlags < 0) return seen;
  struct stat info {};
  fstat(fd, &info);
  seen.open = true;
  seen.accessMode = fcntl(fd, F_GETFL) & O_ACCMODE;
  seen.closeOnExec = (fdFlags & FD_CLOEXEC) != 0;
  seen.device = info.st_dev;
  seen.inode = info.st_ino;
  seen.special = info.st_rdev;
  seen.isCharDevice = S_ISCHR(info.st_mode);
  return seen;
}

// The lowest descriptor number that is free right now.
int lowestFree() {
  const int probe = dup(STDIN_FILENO);
  close(probe);
  return probe;
}

TEST(StdioGuard, FillsClosedStandardDescriptorsWithDevNull) {
  struct stat devNull {};
  ASSERT_EQ(stat("/dev/null", &devNull), 0);
  const struct {
    const char* name;
    std::vector<int> closed;
  } cases[] = {
      {"none closed", {}},
      {"stdin", {0}},
      {"stdout", {1}},
      {"stderr", {2}},
      {"stdout and stderr", {1, 2}},
      {"stdin and stderr", {0, 2}},
      {"all three", {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Keep the real streams on high numbers so they can be put back, whatever happens.
    int saved[3];
    Seen before[3];
    for (int fd = 0; fd < 3; ++fd) {
      saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 100);
      ASSERT_GE(saved[fd], 100);
      before[fd] = look(fd);
    }
    const int freeBefore = lowestFree();
    for (int fd : c.closed) close(fd);

    openClosedStandardStreams();
    Seen after[3];
    for (int fd = 0; fd < 3; ++fd) after[fd] = look(fd);
    const int freeAfter = lowestFree();

    for (int fd = 0; fd < 3; ++fd) {
      dup2(saved[fd], fd);
      close(saved[fd]);
    }

    EXPECT_EQ(freeAfter, freeBefore) << "a descriptor was left open";
    for (int fd = 0; fd < 3; ++fd) {
      SCOPED_TRACE("descriptor " + std::to_string(fd));
      const bool wasClosed = std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
      ASSERT_TRUE(after[fd].open);
      if (wasClosed) {
        EXPECT_TRUE(after[fd].isCharDevice);
        EXPECT_EQ(after[fd].special, devNull.st_rdev) << "not /dev/null";
        EXPECT_EQ(after[fd].accessMode, fd == 0 ? O_RDONLY : O_WRONLY);
        EXPECT_FALSE(after[fd].closeOnExec) << "a standard stream is inherited";
      } else {
        EXPECT_EQ(after[fd].device, before[fd].device) << "an open stream was replaced";
        EXPECT_EQ(after[fd].inode, before[fd].inode) << "an open stream was replaced";
        EXPECT_EQ(after[fd].accessMode, before[fd].accessMode);
      }
    }
  }
}

// In a child process, so this one keeps its own signal handling: writes into a pipe whose
// reader has gone, with or without the guard, and reports how it ended.
TEST(StdioGuard, ABrokenPipeFailsTheWriteInsteadOfEndingTheProgram) {
  constexpr int kWriteFailedWithEpipe = 3;  // the child's exit code when write says EPIPE
  const struct {
    const char* name;
    bool guarded;
    bool expectSignal;  // killed by SIGPIPE rather than exiting
  } cases[] = {
      {"unguarded: SIGPIPE ends it", false, true},
      {"guarded: the write fails with EPIPE", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
      if (c.guarded) ignoreBrokenPipes();
      int fds[2];
      if (pipe(fds) != 0) _exit(1);
      close(fds[0]);
      const ssize_t written = write(fds[1], "line\n", 5);
      _exit(written < 0 && errno == EPIPE ? kWriteFailedWithEpipe : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.expectSignal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), kWriteFailedWithEpipe);
    }
  }
}

}  // namespace
