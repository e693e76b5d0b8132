// Checking helpers for recorded GL calls.
#include "tests/support/gl_expect.h"

#include <algorithm>
#include <sstream>

std::vector<GlCall> recordCalls(const std::function<void()>& draw) {
  // The log is shared, so calls recorded earlier must be dropped before drawing. The result is
  // returned by value and later recording does not alter it.
  clearGlCalls();
  draw();
  return glCalls();
}

std::string describeCall(const GlCall& call) {
  std::ostringstream text;
  // Nine significant digits are enough to tell any two different float values apart in a failure
  // message.
  text.precision(9);
  text << call.name << "(";
  for (size_t i = 0; i < call.args.size(); ++i) text << (i ? ", " : "") << call.args[i];
  text << ")";
  return text.str();
}

void expectCall(const GlCall& actual, const std::string& name, const Values& args,
                const std::string& where) {
  // Arguments are compared exactly, without a tolerance.
  EXPECT_TRUE(actual.name == name && actual.args == args)
      << where << ": expected " << describeCall(GlCall{name, args}) << ", got "
      << describeCall(actual);
}

void expectSameCalls(const std::vector<GlCall>& actual, const std::vector<GlCall>& expected,
                     const std::string& label) {
  // Only the shared length can be compared by index. The first difference ends the check, since
  // one missing call would shift all that follow; the sizes are compared only when that shared
  // part agrees.
  const size_t common = std::min(actual.size(), expected.size());
  for (size_t i = 0; i < common; ++i) {
    if (actual[i].name != expected[i].name || actual[i].args != expected[i].args) {
      ADD_FAILURE() << label << ": call " << i << " is " << describeCall(actual[i]) << ", expected "
                    << describeCall(expected[i]);
      return;
    }
  }
  EXPECT_EQ(actual.size(), expected.size())
      << label << ": " << actual.size() << " calls, expected " << expected.size();
}

// Calls and capabilities not named here leave the state unchanged.
void applyCall(TrackedGlState& state, const GlCall& call) {
  if (call.name == "glEnable" || call.name == "glDisable") {
    const bool on = call.name == "glEnable";
    if (call.args[0] == GL_LIGHTING) state.lighting = on;
    if (call.args[0] == GL_BLEND) state.blend = on;
    if (call.args[0] == GL_DEPTH_TEST) state.depthTest = on;
  } else if (call.name == "glMatrixMode") {
    state.matrixMode = call.args[0];
  } else if (call.name == "glColor3f") {
    state.color = call.args;
  } else if (call.name == "glDepthMask") {
    state.depthMask = call.args[0] != 0.0;
  } else if (call.name == "glPushMatrix") {
    ++state.matrixDepth;
  } else if (call.name == "glPopMatrix") {
    --state.matrixDepth;
    // A pop followed by a push ends at the depth it began with, so the lowest depth is what
    // reveals the dip.
    state.lowestMatrixDepth = std::min(state.lowestMatrixDepth, state.matrixDepth);
  }
}

TrackedGlState trackCalls(const std::vector<GlCall>& calls) {
  TrackedGlState state;
  for (const GlCall& call : calls) applyCall(state, call);
  return state;
}
