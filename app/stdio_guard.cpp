// Fills closed standard descriptors with /dev/null and ignores SIGPIPE at start-up.
#include "app/stdio_guard.h"

#if !defined(_WIN32)
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

void openClosedStandardStreams() {
#if !defined(_WIN32)
  // NOTE: a closed 1 or 2 would otherwise be reused for the X connection, and the first
  // diagnostic a GL driver prints would land in the protocol stream and stall the swap.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) continue;
    // The lowest free number is `fd` when the lower ones are open, as they are by now.
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
#endif
}

void ignoreBrokenPipes() {
#if !defined(_WIN32)
  // NOTE: the program runs nothing else, so the ignored signal is passed on to no one.
  signal(SIGPIPE, SIG_IGN);
#endif
}
