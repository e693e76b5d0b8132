// Whether the current GL context can draw the game at all: the drawers use only the
// fixed-function pipeline, which core profiles and forward-compatible contexts leave out.
#pragma once

#include <string>

// What the check found: whether the context offers the fixed-function pipeline, and its
// GL_VERSION string for the failure line ("?" when it has none).
struct GlCheck {
  bool offersFixedFunction = false;
  std::string version;
};

// Asks the current context. It offers the pipeline unless it is a core profile
// (GL_CONTEXT_PROFILE_MASK, from 3.2), forward-compatible (GL_CONTEXT_FLAGS, from 3.0), or
// a 3.1 context without GL_ARB_compatibility.
GlCheck checkGlContext();
