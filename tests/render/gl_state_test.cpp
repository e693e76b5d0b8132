// The fixed GL state of the run through the recording GL: the tracker every draw test starts
// from must be the state the start-up really leaves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "render/gl_state.h"
#include "tests/support/gl_expect.h"

namespace {

TEST(FixedGlState, LeavesTheStateTheDrawTestsStartFrom) {
  const std::vector<GlCall> calls = recordCalls(setFixedGlState);
  // Follow the calls from a context with everything off, as GL starts.
  TrackedGlState fromScratch;
  fromScratch.lighting = false;
  fromScratch.depthTest = false;
  for (const GlCall& call : calls) applyCall(fromScratch, call);
  const TrackedGlState assumed;
  EXPECT_EQ(fromScratch.lighting, assumed.lighting);
  EXPECT_EQ(fromScratch.depthTest, assumed.depthTest);
  EXPECT_EQ(fromScratch.blend, assumed.blend);
  EXPECT_EQ(fromScratch.depthMask, assumed.depthMask);
  EXPECT_EQ(fromScratch.matrixDepth, 0);
  // Nothing of a frame: no drawing, no matrices, no light position (the frame sets that
  // after its camera).
  for (const GlCall& call : calls) {
    EXPECT_TRUE(call.name == "glEnable" || call.name == "glDepthFunc" ||
                call.name == "glColorMaterial" || call.name == "glLightfv")
        << describeCall(call);
    if (call.name == "glLightfv") {
      EXPECT_NE(call.args[1], GL_POSITION) << describeCall(call);
    }
  }
}

}  // namespace
