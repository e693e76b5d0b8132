// The failed step's line: the form every start-up failure is written in, and reading it
// back into its step and reason.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/failure_line.h"

namespace {

TEST(FailureLine, WritesStepThenReason) {
  const struct {
    const char* step;
    const char* reason;
    const char* expected;
  } cases[] = {
      {"SDL_Init", "No available video device", "SDL_Init failed: No available video device"},
      {"SDL_CreateWindow", "", "SDL_CreateWindow failed: "},
      {"OpenGL check", "3.2 (Core Profile) Mesa 22.3.6 offers no fixed-function pipeline",
       "OpenGL check failed: 3.2 (Core Profile) Mesa 22.3.6 offers no fixed-function pipeline"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureLine(c.step, c.reason), c.expected) << c.step << " / " << c.reason;
  }
}

// Each line read back, or nothing where it is not a failure line at all.
TEST(FailureLine, ReadsBackItsParts) {
  const struct {
    const char* line;
    std::optional<FailureLine> expected;
  } cases[] = {
      {"SDL_GL_CreateContext failed: the driver refused the context",
       FailureLine{"SDL_GL_CreateContext", "the driver refused the context"}},
      {"SDL_GL_CreateContext failed: ", FailureLine{"SDL_GL_CreateContext", ""}},
      // A reason that quotes a failure of its own: the step is cut at the first separator.
      {"SDL_GL_CreateContext failed: eglCreateContext failed: bad attribute",
       FailureLine{"SDL_GL_CreateContext", "eglCreateContext failed: bad attribute"}},
      {"OpenGL check failed: 3.2 offers no fixed-function pipeline",
       FailureLine{"OpenGL check", "3.2 offers no fixed-function pipeline"}},
      {"the GL layer could not compile its shaders", std::nullopt},
      {" failed: no step", std::nullopt},
      {"SDL_Init failed:", std::nullopt},  // no space after the colon
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<FailureLine> read = readFailureLine(c.line);
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << '"' << c.line << '"';
    if (!read) continue;
    EXPECT_EQ(read->step, c.expected->step) << '"' << c.line << '"';
    EXPECT_EQ(read->reason, c.expected->reason) << '"' << c.line << '"';
  }
}

// What the shell writes, the web entry can take apart again, whatever the reason holds.
TEST(FailureLine, WrittenLinesReadBackUnchanged) {
  const char* const reasons[] = {"", "x", "a: b", " failed: ", "ends with a colon: "};
  for (const char* reason : reasons) {
    const std::optional<FailureLine> read = readFailureLine(failureLine("SDL_Init", reason));
    ASSERT_TRUE(read.has_value()) << '"' << reason << '"';
    EXPECT_EQ(read->step, "SDL_Init");
    EXPECT_EQ(read->reason, reason);
  }
}

}  // namespace
