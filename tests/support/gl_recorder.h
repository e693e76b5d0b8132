// A recording stand-in for the GL entry points the renderer and the text drawers use, and
// for the three SDL calls of the frame. Linked into a test binary in place of libGL and SDL,
// it records every call with its arguments so tests can check the exact call sequence.
#pragma once

#include <string>
#include <vector>

// One recorded call: its name and its arguments widened to double (enums as their value).
struct GlCall {
  std::string name;
  std::vector<double> args;
};

// One glBegin ... glEnd batch, with the vertices, normals and colours sent inside it.
struct GlBatch {
  unsigned mode = 0;
  std::vector<std::vector<double>> vertices;
  std::vector<std::vector<double>> normals;
  std::vector<std::vector<double>> colors;
};

// Every call since the last clear, in order.
const std::vector<GlCall>& glCalls();
void clearGlCalls();

// Calls named `name`, in order.
std::vector<GlCall> glCallsNamed(const std::string& name);

// The names of all calls, in order; handy for comparing a sequence.
std::vector<std::string> glCallNames();

// All glBegin/glEnd batches since the last clear, in order.
std::vector<GlBatch> glBatches();

// What the stand-ins SDL_GetWindowSize and SDL_GetWindowSizeInPixels report; writesSize
// false means they write nothing. The pixel size is the window size, one pixel per unit.
void setReportedWindowSize(bool writesSize, int width, int height);

// A pixel size of its own for the next reports, as a high-density display gives; the next
// setReportedWindowSize sets it back to the window size.
void setReportedPixelSize(int width, int height);

// What the stand-ins glGetString and glGetIntegerv report about the context: GL_VERSION and
// GL_EXTENSIONS (null: the query gives nothing), GL_CONTEXT_PROFILE_MASK and GL_CONTEXT_FLAGS.
struct ReportedContext {
  const char* version = "2.1 Mesa";
  const char* extensions = "GL_ARB_multitexture";
  int profileMask = 0;
  int flags = 0;
};
void setReportedContext(const ReportedContext& context);
