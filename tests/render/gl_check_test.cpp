// The fixed-function check of a new context through the recording GL: each kind of context
// a driver can hand out, and only the queries its version makes valid.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/gl_check.h"
#include "tests/support/gl_recorder.h"

namespace {

// Each row of the table installs a made-up context, runs checkGlContext against it, and compares
// the verdict, the version text and the recorded queries. The reported context and the call log
// live outside the test, so every row sets the one and empties the other before the check runs.
TEST(GlCheck, OnlyContextsWithTheFixedFunctionPipelinePass) {
  const int core = GL_CONTEXT_CORE_PROFILE_BIT;
  const int compatibility = GL_CONTEXT_COMPATIBILITY_PROFILE_BIT;
  const int forward = GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT;
  // Kept as doubles to match the recorded arguments; enum values this small are exact in a double,
  // so comparing with == is sound.
  const double version = GL_VERSION, flags = GL_CONTEXT_FLAGS, profile = GL_CONTEXT_PROFILE_MASK,
               extensions = GL_EXTENSIONS;
  // Rows sit on both sides of each version step: flags are expected from 3.0, the extension list
  // only at 3.1, the profile mask from 3.2 and ahead of the flags. "3.1 without it" lists only
  // longer names that contain GL_ARB_compatibility, so a plain substring search would fail there.
  // "3.3 core" has no flags set, so the profile alone must reject it.
  const struct {
    const char* name;
    ReportedContext context;
    bool offers;
    std::vector<double> queried;  // what glGetString and glGetIntegerv were asked, in order
  } cases[] = {
      {"2.1", {"2.1 Mesa 22.3.6", "GL_ARB_multitexture", 0, 0}, true, {version}},
      {"1.4 without extensions", {"1.4", nullptr, 0, 0}, true, {version}},
      {"3.0", {"3.0 Mesa 22.3.6", "", 0, 0}, true, {version, flags}},
      {"3.0 forward-compatible",
       {"3.0 (Core Profile) Mesa", "", 0, forward},
       false,
       {version, flags}},
      {"3.1 with GL_ARB_compatibility",
       {"3.1 Mesa", "GL_ARB_multitexture GL_ARB_compatibility", 0, 0},
       true,
       {version, flags, extensions}},
      {"3.1 without it",
       {"3.1 Mesa", "GL_ARB_compatibility_x GL_x_GL_ARB_compatibility", 0, 0},
       false,
       {version, flags, extensions}},
      {"3.1 with no list", {"3.1 Mesa", nullptr, 0, 0}, false, {version, flags, extensions}},
      {"3.2 core",
       {"3.2 (Core Profile) Mesa 22.3.6", nullptr, core, forward},
       false,
       {version, profile, flags}},
      {"3.3 core, not forward-compatible",
       {"3.3.0 NVIDIA 550.54", nullptr, core, 0},
       false,
       {version, profile, flags}},
      {"4.6 compatibility",
       {"4.6 (Compatibility Profile) Mesa 24.0", "", compatibility, 0},
       true,
       {version, profile, flags}},
      {"4.6 forward-compatible",
       {"4.6.0", "", compatibility, forward},
       false,
       {version, profile, flags}},
      {"no version at all", {nullptr, nullptr, 0, 0}, false, {version}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setReportedContext(c.context);
    clearGlCalls();
    const GlCheck check = checkGlContext();
    EXPECT_EQ(check.offersFixedFunction, c.offers);
    // A null version string must come back as "?".
    EXPECT_EQ(check.version, c.context.version ? c.context.version : "?");
    std::vector<double> queried;
    for (const GlCall& call : glCalls()) {
      ASSERT_TRUE(call.name == "glGetString" || call.name == "glGetIntegerv") << call.name;
      queried.push_back(call.args[0]);
    }
    // Compares order and count too, so a repeated or extra query fails the row.
    EXPECT_EQ(queried, c.queried);
  }
  // Keeps the last row's versionless context from reaching later tests.
  setReportedContext({});
}

}  // namespace
