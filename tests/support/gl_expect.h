// Checking helpers for recorded GL calls, shared by the render and text tests: exact call
// comparison with readable failures, and one tracker of the GL state a call list leaves.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/gl_recorder.h"

using Values = std::vector<double>;

// The calls made by `draw`, recorded from a clean recorder.
std::vector<GlCall> recordCalls(const std::function<void()>& draw);

// One call as text, e.g. "glColor3f(1, 0.05, 0.05)".
std::string describeCall(const GlCall& call);

// Checks that `actual` is the call `name` with exactly `args`; `where` says which one.
void expectCall(const GlCall& actual, const std::string& name, const Values& args,
                const std::string& where);

// Checks two call lists call by call (names and exact arguments) and reports the first
// difference with its index.
void expectSameCalls(const std::vector<GlCall>& actual, const std::vector<GlCall>& expected,
                     const std::string& label);

// The GL state that the draw functions must hand back, followed through a call list from
// the state the start-up sets.
struct TrackedGlState {
  bool lighting = true;
  bool blend = false;
  bool depthTest = true;
  bool depthMask = true;
  double matrixMode = GL_MODELVIEW;  // the enum's value
  Values color;                      // the last glColor3f's arguments; empty before one
  int matrixDepth = 0;               // pushes minus pops
  int lowestMatrixDepth = 0;         // below 0 means a pop without its push
};

// Applies one recorded call to the tracked state.
void applyCall(TrackedGlState& state, const GlCall& call);

// The state after every call of `calls`.
TrackedGlState trackCalls(const std::vector<GlCall>& calls);
