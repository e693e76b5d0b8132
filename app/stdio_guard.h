// Standard streams made safe before anything else opens a file or a connection: a launcher
// may start the program with descriptor 0, 1 or 2 closed, or with stderr a dead pipe.
#pragma once

// Opens /dev/null on each closed standard descriptor (read for 0, write for 1 and 2), so a
// later open or connection cannot take that number and receive stray output meant for the
// stream. Leaves open descriptors alone; does nothing where /dev/null cannot be opened.
void openClosedStandardStreams();

// Ignores SIGPIPE, so a log line written into a pipe whose reader has gone fails quietly
// instead of ending the program with another exit code. Does nothing where there are no
// signals of that kind.
void ignoreBrokenPipes();
