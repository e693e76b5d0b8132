// Recording definitions of the GL and SDL functions used by the drawing code.
#include "tests/support/gl_recorder.h"

#ifdef _WIN32
// The definitions below are this file's own, not imports from opengl32.dll.
#define WINGDIAPI
#define APIENTRY
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL3/SDL_video.h>

#include <initializer_list>

namespace {

// Keeps one process-wide log of the GL and SDL calls that drawing code makes, without drawing
// anything. Each entry point with C linkage appends its name and arguments through one helper, and
// the query functions also answer from settable values held beside the log. Tests set those
// values, run the code under test, then read the log raw, filtered by name or grouped into
// batches. Clearing empties only the log, so a reported size or context carries over until it is
// set again. Nothing here takes a lock, so calls have to come from one thread at a time.
struct Recorder {
  std::vector<GlCall> calls;
  bool writesSize = true;
  int width = 900;
  int height = 700;
  int pixelWidth = 900;
  int pixelHeight = 700;
  ReportedContext context;
};

Recorder& recorder() {
  // Built on first use, so even a GL call made during static initialisation finds a constructed
  // log.
  static Recorder instance;
  return instance;
}

// Floats widen to double without rounding, so 0.05f is stored as about 0.0500000007, not as the
// double 0.05; exact comparisons must expect the float's value.
void record(const char* name, std::initializer_list<double> args) {
  recorder().calls.push_back(GlCall{name, std::vector<double>(args)});
}

}  // namespace

// The reference is to the live log: later calls show up in it, and a clear empties it. Copy it to
// keep one sequence while recording another.
const std::vector<GlCall>& glCalls() {
  return recorder().calls;
}

void clearGlCalls() {
  recorder().calls.clear();
}

std::vector<GlCall> glCallsNamed(const std::string& name) {
  std::vector<GlCall> found;
  for (const GlCall& call : recorder().calls) {
    if (call.name == name) found.push_back(call);
  }
  return found;
}

std::vector<std::string> glCallNames() {
  std::vector<std::string> names;
  for (const GlCall& call : recorder().calls) names.push_back(call.name);
  return names;
}

std::vector<GlBatch> glBatches() {
  std::vector<GlBatch> batches;
  // True between glBegin and glEnd; vertices, normals and colours outside that span are left out.
  // For glColor3f, glBegin, glVertex3f, glEnd the result is one batch with one vertex and no
  // colours.
  bool inside = false;
  for (const GlCall& call : recorder().calls) {
    if (call.name == "glBegin") {
      // A batch is added at glBegin, so one that never reaches glEnd is still returned, and back()
      // is valid whenever inside is true.
      batches.push_back(GlBatch{static_cast<unsigned>(call.args[0]), {}, {}, {}});
      inside = true;
    } else if (call.name == "glEnd") {
      inside = false;
    } else if (inside && (call.name == "glVertex3f" || call.name == "glVertex2f")) {
      // Arguments are kept as sent, so an entry has two or three numbers depending on the vertex
      // call.
      batches.back().vertices.push_back(call.args);
    } else if (inside && call.name == "glNormal3f") {
      batches.back().normals.push_back(call.args);
    } else if (inside && (call.name == "glColor3f" || call.name == "glColor4f")) {
      batches.back().colors.push_back(call.args);
    }
  }
  return batches;
}

void setReportedContext(const ReportedContext& context) {
  // Copies the two string pointers, not their text, so the strings must outlive the last
  // glGetString that reports them.
  recorder().context = context;
}

void setReportedWindowSize(bool writesSize, int width, int height) {
  recorder().writesSize = writesSize;
  recorder().width = width;
  recorder().height = height;
  // Resets the pixel size too, so a differing one must be set afterwards: 900 x 700 here, then
  // 1800 x 1400 through setReportedPixelSize, gives a density of 2.
  recorder().pixelWidth = width;
  recorder().pixelHeight = height;
}

void setReportedPixelSize(int width, int height) {
  recorder().pixelWidth = width;
  recorder().pixelHeight = height;
}

extern "C" {

void glBegin(GLenum mode) {
  // The cast is required: converting a non-constant integer to double inside braces is a narrowing
  // error, while GLfloat arguments need none.
  record("glBegin", {double(mode)});
}
void glEnd() {
  record("glEnd", {});
}
void glVertex2f(GLfloat x, GLfloat y) {
  record("glVertex2f", {x, y});
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  record("glVertex3f", {x, y, z});
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  record("glNormal3f", {x, y, z});
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  record("glColor3f", {r, g, b});
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  record("glColor4f", {r, g, b, a});
}
void glEnable(GLenum cap) {
  record("glEnable", {double(cap)});
}
void glDisable(GLenum cap) {
  record("glDisable", {double(cap)});
}
void glBlendFunc(GLenum src, GLenum dst) {
  record("glBlendFunc", {double(src), double(dst)});
}
void glDepthMask(GLboolean flag) {
  record("glDepthMask", {double(flag)});
}
void glDepthFunc(GLenum func) {
  record("glDepthFunc", {double(func)});
}
void glLineWidth(GLfloat width) {
  record("glLineWidth", {width});
}
void glMatrixMode(GLenum mode) {
  record("glMatrixMode", {double(mode)});
}
void glLoadIdentity() {
  record("glLoadIdentity", {});
}
void glPushMatrix() {
  record("glPushMatrix", {});
}
void glPopMatrix() {
  record("glPopMatrix", {});
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  record("glTranslatef", {x, y, z});
}
void glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) {
  record("glRotatef", {a, x, y, z});
}
void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  record("glScalef", {x, y, z});
}
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  record("glFrustum", {l, r, b, t, n, f});
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  record("glOrtho", {l, r, b, t, n, f});
}
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  record("glViewport", {double(x), double(y), double(w), double(h)});
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  record("glClearColor", {r, g, b, a});
}
void glClear(GLbitfield mask) {
  record("glClear", {double(mask)});
}
void glLightfv(GLenum light, GLenum name, const GLfloat* v) {
  // Reads four floats whatever the parameter name, so v must point to at least four.
  record("glLightfv", {double(light), double(name), v[0], v[1], v[2], v[3]});
}
void glColorMaterial(GLenum face, GLenum mode) {
  record("glColorMaterial", {double(face), double(mode)});
}

const GLubyte* glGetString(GLenum name) {
  record("glGetString", {double(name)});
  const ReportedContext& context = recorder().context;
  // Names other than these two yield null, and the query itself is logged like a drawing call.
  const char* text = name == GL_VERSION      ? context.version
                     : name == GL_EXTENSIONS ? context.extensions
                                             : nullptr;
  return reinterpret_cast<const GLubyte*>(text);
}
void glGetIntegerv(GLenum name, GLint* value) {
  record("glGetIntegerv", {double(name)});
  const ReportedContext& context = recorder().context;
  // For other names *value stays untouched, so the caller's initial value survives.
  if (name == GL_CONTEXT_PROFILE_MASK) *value = context.profileMask;
  if (name == GL_CONTEXT_FLAGS) *value = context.flags;
}

bool SDL_GetWindowSize(SDL_Window*, int* w, int* h) {
  record("SDL_GetWindowSize", {});
  // The call is logged before this check, so a failed query still appears in the sequence, with
  // both outputs unchanged.
  if (!recorder().writesSize) return false;
  if (w) *w = recorder().width;
  if (h) *h = recorder().height;
  return true;
}

bool SDL_GetWindowSizeInPixels(SDL_Window*, int* w, int* h) {
  record("SDL_GetWindowSizeInPixels", {});
  if (!recorder().writesSize) return false;
  if (w) *w = recorder().pixelWidth;
  if (h) *h = recorder().pixelHeight;
  return true;
}

bool SDL_GL_SwapWindow(SDL_Window*) {
  // Logged so that tests can see where the swap falls among the GL calls.
  record("SDL_GL_SwapWindow", {});
  return true;
}

}  // extern "C"

#ifdef _WIN32
// NOTE: the Windows GL header declares the GL functions as DLL imports, so the code under
// test calls them through __imp_ pointers, which the stand-in must provide as well.
#define VELMORA_IMPORT_POINTER(name)    \
  extern "C" {                          \
  decltype(&name) __imp_##name = &name; \
  }
// Each GL function defined above needs its line here; without it, code calling through the import
// pointer fails to link on Windows.
VELMORA_IMPORT_POINTER(glBegin)
VELMORA_IMPORT_POINTER(glEnd)
VELMORA_IMPORT_POINTER(glVertex2f)
VELMORA_IMPORT_POINTER(glVertex3f)
VELMORA_IMPORT_POINTER(glNormal3f)
VELMORA_IMPORT_POINTER(glColor3f)
VELMORA_IMPORT_POINTER(glColor4f)
VELMORA_IMPORT_POINTER(glEnable)
VELMORA_IMPORT_POINTER(glDisable)
VELMORA_IMPORT_POINTER(glBlendFunc)
VELMORA_IMPORT_POINTER(glDepthMask)
VELMORA_IMPORT_POINTER(glDepthFunc)
VELMORA_IMPORT_POINTER(glLineWidth)
VELMORA_IMPORT_POINTER(glMatrixMode)
VELMORA_IMPORT_POINTER(glLoadIdentity)
VELMORA_IMPORT_POINTER(glPushMatrix)
VELMORA_IMPORT_POINTER(glPopMatrix)
VELMORA_IMPORT_POINTER(glTranslatef)
VELMORA_IMPORT_POINTER(glRotatef)
VELMORA_IMPORT_POINTER(glScalef)
VELMORA_IMPORT_POINTER(glFrustum)
VELMORA_IMPORT_POINTER(glOrtho)
VELMORA_IMPORT_POINTER(glViewport)
VELMORA_IMPORT_POINTER(glClearColor)
VELMORA_IMPORT_POINTER(glClear)
VELMORA_IMPORT_POINTER(glLightfv)
VELMORA_IMPORT_POINTER(glColorMaterial)
VELMORA_IMPORT_POINTER(glGetString)
VELMORA_IMPORT_POINTER(glGetIntegerv)
#undef VELMORA_IMPORT_POINTER
#endif
