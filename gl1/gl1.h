// The GL 1.x layer: the fixed-function entry points the drawers of render/ and text/ call,
// implemented on OpenGL ES 2.0 (WebGL 1 in the browser), for builds that have no
// fixed-function GL. The drawers reach it through shadow/SDL3/SDL_opengl.h, which maps each
// GL 1.x name onto its gl1 function; nothing else includes this header but the layer itself,
// the code that creates the layer's context, and its tests.
//
// Covered, as GL 1.x defines them:
//  - glBegin/glEnd with GL_LINES, GL_LINE_LOOP, GL_QUADS and GL_QUAD_STRIP; glVertex2f,
//    glVertex3f, glColor3f, glColor4f, glNormal3f. Vertices are recorded into one vertex
//    array and drawn when a state they depend on changes, so consecutive glBegin/glEnd pairs
//    in the same state become one draw. Quads are split into triangles along the diagonal
//    Mesa uses (v1-v3 for GL_QUADS, v0-v3 for each step of GL_QUAD_STRIP).
//  - glLineWidth: lines of width 1 are GL_LINES; wider lines (width rounded to a whole
//    number of pixels, as non-antialiased GL lines are) are drawn as quads widened along the
//    minor axis in window pixels, as GL rasterises wide lines, since ES and WebGL
//    implementations need honour only 1.
//  - glMatrixMode, glLoadIdentity, glPushMatrix, glPopMatrix, glTranslatef, glRotatef,
//    glScalef, glFrustum, glOrtho on the projection and model-view stacks (depth 4 and 32;
//    a push past the top or a pop of the last matrix is ignored, as GL does).
//  - Lighting, per vertex: light 0 with its ambient, diffuse and position (positional or
//    directional by w, taken through the model-view at glLightfv time), the light model's
//    default global ambient (0.2, 0.2, 0.2, 1), one-sided (GL_LIGHT_MODEL_TWO_SIDE false),
//    colour material for GL_AMBIENT, GL_DIFFUSE or GL_AMBIENT_AND_DIFFUSE from the current
//    colour (taken at once when turned on or when its mode changes, kept after it is turned
//    off), the default material otherwise, GL_NORMALIZE. Lit alpha is the diffuse alpha.
//  - glEnable/glDisable of GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL, GL_NORMALIZE,
//    GL_DEPTH_TEST and GL_BLEND; glBlendFunc, glDepthFunc, glDepthMask; glClear,
//    glClearColor and glViewport pass through.
// Not covered: other primitives, lights other than light 0, specular light, spot lights and
// attenuation (GL's defaults, no effect), glMaterial, glLightModel, two-sided lighting,
// textures, fog, display lists, glGet and glGetError; other enable caps are ignored. Calls
// between glBegin and glEnd other than vertex, colour and normal are not checked. Wide
// lines are clipped to the near plane before widening but have no end caps. One
// glBegin/glEnd pair holds at most kGl1MaxBatchVertices vertices (16-bit indices, the
// index type WebGL 1 has); the rest is dropped.
#pragma once

#include <cstdint>

// The types and values of GL 1.x the drawers use. The layer's own source sees ES 2.0's
// header first, which defines the shared ones the same way.
#ifndef GL_ES_VERSION_2_0
typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef int GLint;
typedef int GLsizei;
typedef float GLfloat;
typedef unsigned int GLuint;
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_FALSE 0
#define GL_TRUE 1
#define GL_LINES 0x0001
#define GL_LINE_LOOP 0x0002
#define GL_ONE 1
#define GL_SRC_ALPHA 0x0302
#define GL_FRONT_AND_BACK 0x0408
#define GL_BLEND 0x0BE2
#define GL_DEPTH_TEST 0x0B71
#define GL_LEQUAL 0x0203
#endif
typedef double GLdouble;
#define GL_QUADS 0x0007
#define GL_QUAD_STRIP 0x0008
#define GL_LIGHTING 0x0B50
#define GL_COLOR_MATERIAL 0x0B57
#define GL_NORMALIZE 0x0BA1
#define GL_LIGHT0 0x4000
#define GL_AMBIENT 0x1200
#define GL_DIFFUSE 0x1201
#define GL_POSITION 0x1203
#define GL_AMBIENT_AND_DIFFUSE 0x1602
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701

inline constexpr int32_t kGl1MaxBatchVertices = 65536;  // vertices one draw can index

// The layer's whole state for one ES context: see the record in gl1.cpp.
struct Gl1Context;

// Makes the layer's program and buffers on the ES 2.0 context current on this thread, with
// GL 1.x's initial state; null when the shaders do not compile or link (a broken driver).
Gl1Context* gl1CreateContext();
// The context the gl1 calls act on from now on (null: none, and the calls do nothing).
void gl1MakeCurrent(Gl1Context* context);
// Releases the context's GL objects (its ES context must be current) and the context.
void gl1DestroyContext(Gl1Context* context);
// When the ES context is lost (WebGL's webglcontextlost): lets go of the layer's objects
// while deleting them is still no error, so the GL binding's tables do not keep them.
void gl1LoseContext(Gl1Context* context);
// After the ES context was lost and given back (WebGL's webglcontextrestored), with none of
// the layer's objects left: builds the program and buffers again, drops what was recorded
// for the lost context, keeps the GL 1.x state, and makes the context current with all of
// it to be sent again. False when the shaders no longer build.
bool gl1RestoreContext(Gl1Context* context);
// Draws whatever is recorded and not yet drawn: before presenting a frame whose last
// primitive is not followed by a state change, and before reading pixels back.
void gl1Flush();

#ifdef VELMORA_GL1_TEST_HOOKS
// Test-only: faults, so a test can show that its comparison catches a broken layer, and the
// number of draws, so a test can see the batching.
enum Gl1Fault : uint32_t {
  kGl1FaultNone = 0,
  kGl1FaultNoColorMaterial = 1u << 0,   // lit surfaces take the default material
  kGl1FaultDirectionalLight = 1u << 1,  // the light's position is taken as a direction
  kGl1FaultThinWideLines = 1u << 2,     // every line drawn 1 pixel wide
};
void gl1SetFaults(uint32_t faults);
// Draws the current context has issued since it was created.
uint32_t gl1DrawCount();
#endif

// The GL 1.x entry points, each as GL 1.x defines it within what is covered above.
void gl1Begin(GLenum mode);
void gl1End();
void gl1Vertex2f(GLfloat x, GLfloat y);
void gl1Vertex3f(GLfloat x, GLfloat y, GLfloat z);
void gl1Color3f(GLfloat red, GLfloat green, GLfloat blue);
void gl1Color4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void gl1Normal3f(GLfloat x, GLfloat y, GLfloat z);
void gl1LineWidth(GLfloat width);
void gl1MatrixMode(GLenum mode);
void gl1LoadIdentity();
void gl1PushMatrix();
void gl1PopMatrix();
void gl1Translatef(GLfloat x, GLfloat y, GLfloat z);
void gl1Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void gl1Scalef(GLfloat x, GLfloat y, GLfloat z);
void gl1Frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                GLdouble zFar);
void gl1Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
              GLdouble zFar);
void gl1Lightfv(GLenum light, GLenum name, const GLfloat* params);
void gl1ColorMaterial(GLenum face, GLenum mode);
void gl1Enable(GLenum cap);
void gl1Disable(GLenum cap);
void gl1BlendFunc(GLenum source, GLenum destination);
void gl1DepthFunc(GLenum func);
void gl1DepthMask(GLboolean flag);
void gl1Clear(GLbitfield mask);
void gl1ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void gl1Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
