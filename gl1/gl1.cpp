// The GL 1.x layer on OpenGL ES 2.0: its state record, the two matrix stacks, immediate-mode
// vertices recorded into batches, and the one program (in four variants) that draws a batch
// lit per vertex as GL 1.x's fixed function does. What it covers is listed in gl1.h; the
// arithmetic with no GL in it (matrices, splitting primitives) is gl1_geometry.h's.
//
// Read top to bottom: constants and the shaders, the types, the state record, the helpers
// (the context's GL objects, drawing a batch, recording primitives, state changes), then the
// entry points in gl1.h's order.
#include <GLES2/gl2.h>

#include "gl1/gl1.h"
#include "gl1/gl1_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// The geometry works in the standard types; ES's are the same ones.
static_assert(std::is_same_v<GLfloat, float>);
static_assert(std::is_same_v<GLushort, uint16_t>);

namespace {

// ---- Constants ------------------------------------------------------------------------------

constexpr int32_t kModelViewDepth = 32;  // GL's minimum model-view stack depth
constexpr int32_t kProjectionDepth = 4;  // GL asks for at least 2
constexpr GLfloat kSceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};     // the light model's default
constexpr GLfloat kMaterialAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};  // GL's default material
constexpr GLfloat kMaterialDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr GLfloat kLight0Ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // light 0's defaults
constexpr GLfloat kLight0Diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kLight0Position[4] = {0.0f, 0.0f, 1.0f, 0.0f};  // towards the viewer
constexpr GLfloat kNoLight[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Attribute locations, bound before linking so no lookup is needed.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kNormalAttribute = 1;
constexpr GLuint kColorAttribute = 2;
constexpr GLuint kOtherEndAttribute = 3;  // wide lines: the segment's other end
constexpr GLuint kSideAttribute = 4;      // wide lines: -1 or +1 across the line

// The program's variants, by index bits.
constexpr int32_t kLitVariant = 1;   // variant index bit: lit per vertex
constexpr int32_t kWideVariant = 2;  // variant index bit: wide-line quads
constexpr int32_t kVariantCount = 4;
constexpr int32_t kMatrixColumns = 11;  // vec4s of uMatrices: 4 + 4 + 3

// ---- Shaders --------------------------------------------------------------------------------

// Per-vertex lighting as GL 1.x computes it for one light with no specular, spot or
// attenuation; wide lines widened along their minor axis in window pixels. Compiled in four
// variants, lit or not and wide lines or not, so no vertex pays for what its draw does not
// use (a software rasteriser runs both sides of a branch). Given to ES in parts: the
// variant's defines, these declarations, wideLineCorner (gl1_geometry.h), then main.
constexpr const char* kVertexDeclarations = R"(
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec4 aColor;
attribute vec3 aOtherEnd;
attribute float aSide;
// The model-view-projection's columns, then (lit variants) the model-view's and the normal
// matrix's: one upload for all three.
uniform vec4 uMatrices[11];
uniform vec3 uSwitches;  // normalize, colour tracks ambient, colour tracks diffuse
uniform vec4 uLightPosition;  // eye coordinates; w 0 for a directional light
uniform vec4 uLightAmbient;   // zero while light 0 is off
uniform vec4 uLightDiffuse;
uniform vec4 uSceneAmbient;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialDiffuse;
uniform vec3 uWideLine;  // half width in pixels, viewport half size
varying vec4 vColor;

vec4 litColor() {
  mat4 modelView = mat4(uMatrices[4], uMatrices[5], uMatrices[6], uMatrices[7]);
  mat3 normalMatrix = mat3(uMatrices[8].xyz, uMatrices[9].xyz, uMatrices[10].xyz);
  vec4 eye = modelView * vec4(aPosition, 1.0);
  vec3 normal = normalMatrix * aNormal;
  if (uSwitches.x > 0.5) normal = normalize(normal);
  vec4 ambient = uSwitches.y > 0.5 ? aColor : uMaterialAmbient;
  vec4 diffuse = uSwitches.z > 0.5 ? aColor : uMaterialDiffuse;
  vec3 toLight = uLightPosition.w != 0.0
                     ? uLightPosition.xyz / uLightPosition.w - eye.xyz / eye.w
                     : uLightPosition.xyz;
  float facing = max(dot(normal, normalize(toLight)), 0.0);
  vec3 color = ambient.rgb * uSceneAmbient.rgb + ambient.rgb * uLightAmbient.rgb +
               facing * diffuse.rgb * uLightDiffuse.rgb;
  return vec4(clamp(color, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
}
)";

constexpr const char* kVertexMain = R"(
void main() {
#if LIT
  vColor = litColor();
#else
  vColor = clamp(aColor, 0.0, 1.0);
#endif
  mat4 mvp = mat4(uMatrices[0], uMatrices[1], uMatrices[2], uMatrices[3]);
  vec4 clip = mvp * vec4(aPosition, 1.0);
#if WIDE
  clip = wideLineCorner(clip, mvp * vec4(aOtherEnd, 1.0), aSide, uWideLine.x, uWideLine.yz);
#endif
  gl_Position = clip;
}
)";

constexpr const char* kFragmentShader = R"(
precision mediump float;
varying vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
)";

// The defines that make each variant of the vertex shader, by variant index.
constexpr const char* kVariantDefines[kVariantCount] = {
    "#define LIT 0\n#define WIDE 0\n", "#define LIT 1\n#define WIDE 0\n",
    "#define LIT 0\n#define WIDE 1\n", "#define LIT 1\n#define WIDE 1\n"};

// ---- Types ----------------------------------------------------------------------------------

// One recorded vertex: object coordinates with the normal and colour current at glVertex.
struct Vertex {
  GLfloat position[3];
  GLfloat normal[3];
  GLfloat color[4];
};

// One corner of a wide line's quad: its end, the segment's other end, the side it lies on.
struct WideVertex {
  Vertex end;
  GLfloat otherEnd[3];
  GLfloat side;
};

// What a batch is drawn as; a glBegin of another kind draws the batch before it.
enum class BatchKind { kNone, kTriangles, kLines, kWideLines };

// Groups of uniforms: which ones a variant reads, and which changed since it last drew.
enum UniformGroup : uint32_t {
  kDirtyMatrices = 1u << 0,
  kDirtySwitches = 1u << 1,
  kDirtyLight = 1u << 2,
  kDirtyWideLine = 1u << 3,
  kDirtyAll = 0xFu,
};

// A variant's uniform locations; -1 for one it does not use, which glUniform ignores.
struct Uniforms {
  GLint matrices, switches, lightPosition, lightAmbient, lightDiffuse, sceneAmbient,
      materialAmbient, materialDiffuse, wideLine;
};

// One variant of the program; each holds its own uniform values, so each keeps its own
// record of which groups changed since it last drew.
struct Program {
  GLuint id = 0;
  Uniforms uniforms{};
  bool lit = false;            // lights per vertex: takes the model-view and normal matrix too
  uint32_t uses = kDirtyAll;   // the uniform groups its variant reads
  uint32_t dirty = kDirtyAll;  // the groups changed since it last drew
};

// The ES state the layer last set, so a draw sends only what changed; `known` false after
// gl1MakeCurrent, when the ES context may hold anything.
struct AppliedState {
  bool known = false;
  bool depthTest = false;
  bool blend = false;
  bool depthMask = true;
  GLenum depthFunc = GL_LESS;
  GLenum blendSource = GL_ONE;
  GLenum blendDestination = GL_ZERO;
  BatchKind layout = BatchKind::kNone;  // the vertex layout the attribute pointers describe
  int32_t variant = -1;                 // the program variant in use
};

// ---- The state record -----------------------------------------------------------------------

// The layer's state record for one ES context: the GL 1.x state the drawers set, the batch
// being recorded, and the layer's own GL objects. gl1.h's Gl1Context is this record.
struct LayerState {
  // Current vertex attributes, as glColor and glNormal left them.
  GLfloat color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  GLfloat normal[3] = {0.0f, 0.0f, 1.0f};

  // Matrix stacks; the current matrix of each is stack[depth - 1].
  GLenum matrixMode = GL_MODELVIEW;
  Gl1Matrix modelView[kModelViewDepth] = {kGl1Identity};
  int32_t modelViewDepth = 1;
  Gl1Matrix projection[kProjectionDepth] = {kGl1Identity};
  int32_t projectionDepth = 1;

  // Enables.
  bool lighting = false;
  bool light0 = false;
  bool colorMaterial = false;
  bool normalize = false;
  bool depthTest = false;
  bool blend = false;

  // Light 0 (position in eye coordinates, as the model-view made it at glLightfv), the
  // colour material mode, and the material colours while colour material does not track.
  GLfloat lightAmbient[4] = {kLight0Ambient[0], kLight0Ambient[1], kLight0Ambient[2],
                             kLight0Ambient[3]};
  GLfloat lightDiffuse[4] = {kLight0Diffuse[0], kLight0Diffuse[1], kLight0Diffuse[2],
                             kLight0Diffuse[3]};
  GLfloat lightPosition[4] = {kLight0Position[0], kLight0Position[1], kLight0Position[2],
                              kLight0Position[3]};
  GLenum colorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
  GLfloat materialAmbient[4] = {kMaterialAmbient[0], kMaterialAmbient[1], kMaterialAmbient[2],
                                kMaterialAmbient[3]};
  GLfloat materialDiffuse[4] = {kMaterialDiffuse[0], kMaterialDiffuse[1], kMaterialDiffuse[2],
                                kMaterialDiffuse[3]};

  // Rasterisation state; the line width in whole pixels as non-antialiased lines use it.
  int32_t lineWidth = 1;
  GLenum blendSource = GL_ONE;
  GLenum blendDestination = GL_ZERO;
  GLenum depthFunc = GL_LESS;
  bool depthMask = true;
  GLint viewport[4] = {0, 0, 1, 1};  // x, y, width, height in pixels

  // Recording: the open glBegin's mode and vertices, and the batch not yet drawn.
  bool inBegin = false;
  GLenum mode = GL_LINES;
  std::vector<Vertex> primitive;
  BatchKind batchKind = BatchKind::kNone;
  std::vector<Vertex> vertices;
  std::vector<WideVertex> wideVertices;
  std::vector<GLushort> indices;

  // The program's variants, the one vertex and one index buffer every batch re-uses, and
  // what ES holds.
  Program programs[kVariantCount];
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  AppliedState applied;
  uint32_t faults = 0;  // test-only, see gl1SetFaults
  uint32_t draws = 0;   // draws issued, for the tests
};

// NOTE: GL's API acts on an implicit current context, and the drawers call it with no
// argument to carry one; this one pointer stands for that. Everything it points to is owned
// by the Gl1Context the caller created.
LayerState* gCurrent = nullptr;

#ifdef VELMORA_GL1_TEST_HOOKS
// Whether the test-only fault is set on the context.
bool faulty(const LayerState& context, uint32_t fault) {
  return (context.faults & fault) != 0;
}
#endif

// ---- Helpers: the context's GL objects ------------------------------------------------------

// One shader from the parts of its source, in order; 0 when it does not compile.
template <size_t kParts>
GLuint compileShader(GLenum type, const char* const (&parts)[kParts]) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, static_cast<GLsizei>(kParts), parts, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// One variant of the program, with the attribute locations bound and its uniforms looked up;
// false when it does not build.
bool buildProgram(int32_t variant, Program& program) {
  const char* const vertexParts[] = {kVariantDefines[variant], kVertexDeclarations,
                                     kGl1WideLineCornerSource, kVertexMain};
  const char* const fragmentParts[] = {kFragmentShader};
  const GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexParts);
  const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentParts);
  GLuint id = 0;
  if (vertex && fragment) {
    id = glCreateProgram();
    glAttachShader(id, vertex);
    glAttachShader(id, fragment);
    glBindAttribLocation(id, kPositionAttribute, "aPosition");
    glBindAttribLocation(id, kNormalAttribute, "aNormal");
    glBindAttribLocation(id, kColorAttribute, "aColor");
    glBindAttribLocation(id, kOtherEndAttribute, "aOtherEnd");
    glBindAttribLocation(id, kSideAttribute, "aSide");
    glLinkProgram(id);
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      glDeleteProgram(id);
      id = 0;
    }
  }
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);
  program.id = id;
  if (!id) return false;
  program.lit = (variant & kLitVariant) != 0;
  program.uses = kDirtyMatrices;
  if (program.lit) program.uses |= kDirtySwitches | kDirtyLight;
  if (variant & kWideVariant) program.uses |= kDirtyWideLine;
  Uniforms& u = program.uniforms;
  u.matrices = glGetUniformLocation(id, "uMatrices");
  u.switches = glGetUniformLocation(id, "uSwitches");
  u.lightPosition = glGetUniformLocation(id, "uLightPosition");
  u.lightAmbient = glGetUniformLocation(id, "uLightAmbient");
  u.lightDiffuse = glGetUniformLocation(id, "uLightDiffuse");
  u.sceneAmbient = glGetUniformLocation(id, "uSceneAmbient");
  u.materialAmbient = glGetUniformLocation(id, "uMaterialAmbient");
  u.materialDiffuse = glGetUniformLocation(id, "uMaterialDiffuse");
  u.wideLine = glGetUniformLocation(id, "uWideLine");
  return true;
}

// Deletes every variant's program; those never built are 0 and skipped.
void deletePrograms(LayerState& context) {
  for (Program& program : context.programs) {
    if (program.id) glDeleteProgram(program.id);
    program.id = 0;
  }
}

// ---- Helpers: drawing a batch ---------------------------------------------------------------

// glEnable or glDisable of an ES capability.
void setCapability(GLenum cap, bool on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

// The blend and depth state the batch was recorded under, sent where ES differs.
void applyRasterState(LayerState& context) {
  AppliedState& applied = context.applied;
  if (!applied.known || applied.depthTest != context.depthTest) {
    setCapability(GL_DEPTH_TEST, context.depthTest);
    applied.depthTest = context.depthTest;
  }
  if (!applied.known || applied.depthFunc != context.depthFunc) {
    glDepthFunc(context.depthFunc);
    applied.depthFunc = context.depthFunc;
  }
  if (!applied.known || applied.depthMask != context.depthMask) {
    glDepthMask(context.depthMask ? GL_TRUE : GL_FALSE);
    applied.depthMask = context.depthMask;
  }
  if (!applied.known || applied.blend != context.blend) {
    setCapability(GL_BLEND, context.blend);
    applied.blend = context.blend;
  }
  if (!applied.known || applied.blendSource != context.blendSource ||
      applied.blendDestination != context.blendDestination) {
    glBlendFunc(context.blendSource, context.blendDestination);
    applied.blendSource = context.blendSource;
    applied.blendDestination = context.blendDestination;
  }
  if (!applied.known) applied.layout = BatchKind::kNone;
  applied.known = true;
}

// Marks uniform groups as changed for every variant.
void markDirty(LayerState& context, uint32_t groups) {
  for (Program& program : context.programs) program.dirty |= groups;
}

// The variant the batch draws with: lit or not, wide lines or not.
int32_t batchVariant(const LayerState& context) {
  return (context.lighting ? kLitVariant : 0) |
         (context.batchKind == BatchKind::kWideLines ? kWideVariant : 0);
}

// The variant the batch draws with, in use, with the uniform groups that changed since it
// last drew.
void applyProgram(LayerState& context) {
  const int32_t variant = batchVariant(context);
  Program& program = context.programs[variant];
  if (context.applied.variant != variant) {
    glUseProgram(program.id);
    context.applied.variant = variant;
  }
  const Uniforms& u = program.uniforms;
  // Only what the variant reads: every call costs a trip through JavaScript in a browser.
  const uint32_t dirty = program.dirty & program.uses;
  if (dirty & kDirtyMatrices) {
    const Gl1Matrix& modelView = context.modelView[context.modelViewDepth - 1];
    const Gl1Matrix mvp =
        multiplyMatrices(context.projection[context.projectionDepth - 1], modelView);
    // Columns as vec4s: the model-view-projection, then for the lit variants the model-view
    // and the normal matrix.
    GLfloat columns[kMatrixColumns * 4] = {};
    std::memcpy(columns, mvp.m, sizeof(mvp.m));
    GLsizei count = 4;
    if (program.lit) {
      std::memcpy(columns + 16, modelView.m, sizeof(modelView.m));
      const Gl1Matrix3 normals = normalMatrix(modelView);
      for (int32_t column = 0; column < 3; ++column) {
        std::memcpy(columns + 32 + 4 * column, normals.m + 3 * column, 3 * sizeof(GLfloat));
      }
      count = kMatrixColumns;
    }
    glUniform4fv(u.matrices, count, columns);
  }
  if (dirty & kDirtySwitches) {
    bool tracks = context.colorMaterial;
#ifdef VELMORA_GL1_TEST_HOOKS
    if (faulty(context, kGl1FaultNoColorMaterial)) tracks = false;
#endif
    const GLenum mode = context.colorMaterialMode;
    const bool ambient = tracks && (mode == GL_AMBIENT || mode == GL_AMBIENT_AND_DIFFUSE);
    const bool diffuse = tracks && (mode == GL_DIFFUSE || mode == GL_AMBIENT_AND_DIFFUSE);
    glUniform3f(u.switches, context.normalize ? 1.0f : 0.0f, ambient ? 1.0f : 0.0f,
                diffuse ? 1.0f : 0.0f);
  }
  if (dirty & kDirtyLight) {
    GLfloat position[4] = {context.lightPosition[0], context.lightPosition[1],
                           context.lightPosition[2], context.lightPosition[3]};
#ifdef VELMORA_GL1_TEST_HOOKS
    if (faulty(context, kGl1FaultDirectionalLight)) position[3] = 0.0f;
#endif
    glUniform4fv(u.lightPosition, 1, position);
    glUniform4fv(u.lightAmbient, 1, context.light0 ? context.lightAmbient : kNoLight);
    glUniform4fv(u.lightDiffuse, 1, context.light0 ? context.lightDiffuse : kNoLight);
    glUniform4fv(u.materialAmbient, 1, context.materialAmbient);
    glUniform4fv(u.materialDiffuse, 1, context.materialDiffuse);
    glUniform4fv(u.sceneAmbient, 1, kSceneAmbient);
  }
  if (dirty & kDirtyWideLine) {
    glUniform3f(u.wideLine, static_cast<GLfloat>(context.lineWidth) * 0.5f,
                static_cast<GLfloat>(context.viewport[2]) * 0.5f,
                static_cast<GLfloat>(context.viewport[3]) * 0.5f);
  }
  program.dirty = 0;
}

// One float attribute at `offset` into each vertex of the bound vertex buffer.
void pointAttribute(GLuint location, GLint size, GLsizei stride, size_t offset) {
  glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offset));
}

// Attribute pointers for the layout of `kind`; the wide-line attributes are off (and read
// as zero) for the other kinds.
void applyLayout(LayerState& context, BatchKind kind) {
  const bool wide = kind == BatchKind::kWideLines;
  if (context.applied.layout != BatchKind::kNone &&
      (context.applied.layout == BatchKind::kWideLines) == wide) {
    return;
  }
  const GLsizei stride = wide ? sizeof(WideVertex) : sizeof(Vertex);
  pointAttribute(kPositionAttribute, 3, stride, offsetof(Vertex, position));
  pointAttribute(kNormalAttribute, 3, stride, offsetof(Vertex, normal));
  pointAttribute(kColorAttribute, 4, stride, offsetof(Vertex, color));
  if (wide) {
    pointAttribute(kOtherEndAttribute, 3, stride, offsetof(WideVertex, otherEnd));
    pointAttribute(kSideAttribute, 1, stride, offsetof(WideVertex, side));
    glEnableVertexAttribArray(kOtherEndAttribute);
    glEnableVertexAttribArray(kSideAttribute);
  } else {
    glDisableVertexAttribArray(kOtherEndAttribute);
    glDisableVertexAttribArray(kSideAttribute);
    glVertexAttrib3f(kOtherEndAttribute, 0.0f, 0.0f, 0.0f);
    glVertexAttrib1f(kSideAttribute, 0.0f);
  }
  context.applied.layout = kind;
}

// Draws the batch in the state it was recorded under: one upload of its vertices and
// indices into the re-used buffers, one draw.
void drawBatch(LayerState& context) {
  if (context.indices.empty()) return;
  const BatchKind kind = context.batchKind;
  applyRasterState(context);
  applyProgram(context);
  applyLayout(context, kind);
  // NOTE: glBufferData rather than glBufferSubData: new storage for every batch, so the
  // driver never waits for the previous draw to finish reading the old one.
  if (kind == BatchKind::kWideLines) {
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(context.wideVertices.size() * sizeof(WideVertex)),
                 context.wideVertices.data(), GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(context.vertices.size() * sizeof(Vertex)),
                 context.vertices.data(), GL_STREAM_DRAW);
  }
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(context.indices.size() * sizeof(GLushort)),
               context.indices.data(), GL_STREAM_DRAW);
  glDrawElements(kind == BatchKind::kLines ? GL_LINES : GL_TRIANGLES,
                 static_cast<GLsizei>(context.indices.size()), GL_UNSIGNED_SHORT, nullptr);
  ++context.draws;
  context.vertices.clear();
  context.wideVertices.clear();
  context.indices.clear();
}

// Called before any state a recorded batch depends on changes. Vertices no index uses (a
// lone line end) are dropped with the batch.
void drawPending(LayerState& context) {
  if (!context.indices.empty()) {
    drawBatch(context);
  } else {
    context.vertices.clear();
  }
}

// ---- Helpers: recording primitives ----------------------------------------------------------

// What a primitive of `mode` is drawn as, at the current line width.
BatchKind kindOf(const LayerState& context, GLenum mode) {
  if (mode == GL_QUADS || mode == GL_QUAD_STRIP) return BatchKind::kTriangles;
#ifdef VELMORA_GL1_TEST_HOOKS
  if (faulty(context, kGl1FaultThinWideLines)) return BatchKind::kLines;
#endif
  return context.lineWidth > 1 ? BatchKind::kWideLines : BatchKind::kLines;
}

// The batch's vertex count, whichever layout it has.
size_t batchVertexCount(const LayerState& context) {
  return context.batchKind == BatchKind::kWideLines ? context.wideVertices.size()
                                                    : context.vertices.size();
}

// The segments of a GL_LINES or GL_LINE_LOOP primitive of `count` vertices.
std::vector<std::pair<size_t, size_t>> segmentsOf(GLenum mode, size_t count) {
  return lineSegments(count, mode == GL_LINE_LOOP);
}

// The vertices a primitive of `count` recorded vertices adds to its batch.
size_t batchCost(BatchKind kind, GLenum mode, size_t count) {
  if (kind != BatchKind::kWideLines) return count;
  return 4 * segmentsOf(mode, count).size();
}

// GL_QUADS or GL_QUAD_STRIP into the batch, as triangles.
void addQuads(LayerState& context, GLenum mode, const std::vector<Vertex>& corners) {
  const size_t base = context.vertices.size();
  const size_t used = mode == GL_QUADS
                          ? appendQuadTriangles(base, corners.size(), context.indices)
                          : appendQuadStripTriangles(base, corners.size(), context.indices);
  context.vertices.insert(context.vertices.end(), corners.begin(), corners.begin() + used);
}

// GL_LINES or GL_LINE_LOOP into the batch, as pairs of indices for ES's GL_LINES.
void addThinLines(LayerState& context, GLenum mode, const std::vector<Vertex>& ends) {
  const size_t base = context.vertices.size();
  context.vertices.insert(context.vertices.end(), ends.begin(), ends.end());
  for (const auto& [from, to] : segmentsOf(mode, ends.size())) {
    context.indices.push_back(static_cast<GLushort>(base + from));
    context.indices.push_back(static_cast<GLushort>(base + to));
  }
}

// Each segment as a quad of four corners, two at each end, on either side of the line; the
// vertex shader clips the segment at the near plane and pushes each corner to its side.
void addWideLines(LayerState& context, GLenum mode, const std::vector<Vertex>& ends) {
  for (const auto& [from, to] : segmentsOf(mode, ends.size())) {
    const size_t base = context.wideVertices.size();
    for (const Gl1WideLineCorner& corner : wideLineCorners(from, to)) {
      const GLfloat* other = ends[corner.otherEnd].position;
      context.wideVertices.push_back(
          {ends[corner.end], {other[0], other[1], other[2]}, corner.side});
    }
    appendWideLineTriangles(base, context.indices);
  }
}

// ---- Helpers: state changes -----------------------------------------------------------------

// The top of the stack glMatrixMode chose.
Gl1Matrix& currentMatrix(LayerState& context) {
  return context.matrixMode == GL_PROJECTION ? context.projection[context.projectionDepth - 1]
                                             : context.modelView[context.modelViewDepth - 1];
}

// The current matrix, after the batch recorded under it is drawn.
Gl1Matrix& changingMatrix(LayerState& context) {
  drawPending(context);
  markDirty(context, kDirtyMatrices);
  return currentMatrix(context);
}

// current = current * right, as every GL matrix call but the load does.
void multiplyCurrent(const Gl1Matrix& right) {
  if (!gCurrent) return;
  Gl1Matrix& current = changingMatrix(*gCurrent);
  current = multiplyMatrices(current, right);
}

// The material colours colour material tracks take the current colour.
void trackColor(LayerState& context) {
  const GLenum mode = context.colorMaterialMode;
  if (mode != GL_DIFFUSE)
    std::memcpy(context.materialAmbient, context.color, sizeof(context.color));
  if (mode != GL_AMBIENT)
    std::memcpy(context.materialDiffuse, context.color, sizeof(context.color));
}

// Sets one of the layer's enables, drawing the batch first when it changes.
void setEnable(GLenum cap, bool on) {
  if (!gCurrent) return;
  LayerState& context = *gCurrent;
  bool* flag = cap == GL_LIGHTING         ? &context.lighting
               : cap == GL_LIGHT0         ? &context.light0
               : cap == GL_COLOR_MATERIAL ? &context.colorMaterial
               : cap == GL_NORMALIZE      ? &context.normalize
               : cap == GL_DEPTH_TEST     ? &context.depthTest
               : cap == GL_BLEND          ? &context.blend
                                          : nullptr;
  if (!flag || *flag == on) return;
  drawPending(context);
  *flag = on;
  // Turned on, the tracked material takes the current colour at once; turned off, it keeps
  // the last colour it tracked.
  if (cap == GL_COLOR_MATERIAL && on) trackColor(context);
  // The light's colours are sent as zero while light 0 is off; the material changes only
  // when colour material stops tracking.
  const bool lightGroup = cap == GL_LIGHT0 || cap == GL_COLOR_MATERIAL;
  const bool switchGroup = cap == GL_LIGHTING || cap == GL_NORMALIZE || cap == GL_COLOR_MATERIAL;
  if (lightGroup) markDirty(context, kDirtyLight);
  if (switchGroup) markDirty(context, kDirtySwitches);
}

}  // namespace

// The handle gl1.h declares is the state record itself.
struct Gl1Context : LayerState {};

// ---- Entry points: the context --------------------------------------------------------------

Gl1Context* gl1CreateContext() {
  Gl1Context* context = new Gl1Context;
  for (int32_t variant = 0; variant < kVariantCount; ++variant) {
    if (!buildProgram(variant, context->programs[variant])) {
      deletePrograms(*context);
      delete context;
      return nullptr;
    }
  }
  for (Gl1Matrix& matrix : context->modelView) matrix = kGl1Identity;
  for (Gl1Matrix& matrix : context->projection) matrix = kGl1Identity;
  glGenBuffers(1, &context->vertexBuffer);
  glGenBuffers(1, &context->indexBuffer);
  // GL's first viewport is the window's size, which ES has already set.
  glGetIntegerv(GL_VIEWPORT, context->viewport);
  context->vertices.reserve(kGl1MaxBatchVertices);
  context->indices.reserve(kGl1MaxBatchVertices);
  return context;
}

void gl1MakeCurrent(Gl1Context* context) {
  if (gCurrent) drawPending(*gCurrent);
  gCurrent = context;
  if (!context) return;
  // Another user of the ES context may have changed anything: everything is sent again.
  glBindBuffer(GL_ARRAY_BUFFER, context->vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, context->indexBuffer);
  glEnableVertexAttribArray(kPositionAttribute);
  glEnableVertexAttribArray(kNormalAttribute);
  glEnableVertexAttribArray(kColorAttribute);
  context->applied = AppliedState{};
  markDirty(*context, kDirtyAll);
}

void gl1DestroyContext(Gl1Context* context) {
  if (!context) return;
  if (gCurrent == context) gCurrent = nullptr;
  glDeleteBuffers(1, &context->vertexBuffer);
  glDeleteBuffers(1, &context->indexBuffer);
  deletePrograms(*context);
  delete context;
}

void gl1LoseContext(Gl1Context* context) {
  if (!context) return;
  // NOTE: on a lost context the deletes do nothing in WebGL and raise no error; on the given
  // back one they would be an error, so this cannot wait for the restore.
  glDeleteBuffers(1, &context->vertexBuffer);
  glDeleteBuffers(1, &context->indexBuffer);
  context->vertexBuffer = 0;
  context->indexBuffer = 0;
  deletePrograms(*context);
}

bool gl1RestoreContext(Gl1Context* context) {
  if (!context) return false;
  // Names the loss left (gl1LoseContext not called) belong to the lost context: forgotten,
  // not deleted, since deleting them on the new one is an error.
  for (Program& program : context->programs) program = Program{};
  context->inBegin = false;
  context->batchKind = BatchKind::kNone;
  context->primitive.clear();
  context->vertices.clear();
  context->wideVertices.clear();
  context->indices.clear();
  for (int32_t variant = 0; variant < kVariantCount; ++variant) {
    if (!buildProgram(variant, context->programs[variant])) {
      deletePrograms(*context);
      return false;
    }
  }
  glGenBuffers(1, &context->vertexBuffer);
  glGenBuffers(1, &context->indexBuffer);
  gl1MakeCurrent(context);
  return true;
}

void gl1Flush() {
  if (gCurrent) drawPending(*gCurrent);
}

// ---- Entry points: test hooks ---------------------------------------------------------------

#ifdef VELMORA_GL1_TEST_HOOKS
void gl1SetFaults(uint32_t faults) {
  if (!gCurrent) return;
  drawPending(*gCurrent);
  gCurrent->faults = faults;
  markDirty(*gCurrent, kDirtyAll);
}

uint32_t gl1DrawCount() {
  return gCurrent ? gCurrent->draws : 0;
}
#endif

// ---- Entry points: immediate mode -----------------------------------------------------------

void gl1Begin(GLenum mode) {
  if (!gCurrent || gCurrent->inBegin) return;
  LayerState& context = *gCurrent;
  if (mode != GL_LINES && mode != GL_LINE_LOOP && mode != GL_QUADS && mode != GL_QUAD_STRIP) {
    return;
  }
  const BatchKind kind = kindOf(context, mode);
  if (kind != context.batchKind) {
    drawPending(context);
    context.batchKind = kind;
    markDirty(context, kDirtyWideLine);
  }
  context.inBegin = true;
  context.mode = mode;
  context.primitive.clear();
}

void gl1End() {
  if (!gCurrent || !gCurrent->inBegin) return;
  LayerState& context = *gCurrent;
  context.inBegin = false;
  std::vector<Vertex>& recorded = context.primitive;
  const size_t room = static_cast<size_t>(kGl1MaxBatchVertices);
  if (batchVertexCount(context) + batchCost(context.batchKind, context.mode, recorded.size()) >
      room) {
    drawPending(context);
  }
  while (batchCost(context.batchKind, context.mode, recorded.size()) > room) recorded.pop_back();
  switch (context.batchKind) {
    case BatchKind::kTriangles:
      addQuads(context, context.mode, recorded);
      break;
    case BatchKind::kLines:
      addThinLines(context, context.mode, recorded);
      break;
    case BatchKind::kWideLines:
      addWideLines(context, context.mode, recorded);
      break;
    case BatchKind::kNone:
      break;
  }
}

void gl1Vertex2f(GLfloat x, GLfloat y) {
  gl1Vertex3f(x, y, 0.0f);
}

void gl1Vertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!gCurrent || !gCurrent->inBegin) return;
  const LayerState& context = *gCurrent;
  gCurrent->primitive.push_back(
      {{x, y, z},
       {context.normal[0], context.normal[1], context.normal[2]},
       {context.color[0], context.color[1], context.color[2], context.color[3]}});
}

void gl1Color3f(GLfloat red, GLfloat green, GLfloat blue) {
  gl1Color4f(red, green, blue, 1.0f);
}

void gl1Color4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  if (!gCurrent) return;
  GLfloat* color = gCurrent->color;
  color[0] = red;
  color[1] = green;
  color[2] = blue;
  color[3] = alpha;
  // NOTE: no draw and no uniform for this: while colour material tracks, the shader takes
  // the tracked colours from the vertex, and the material only matters once tracking stops.
  if (gCurrent->colorMaterial) trackColor(*gCurrent);
}

void gl1Normal3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!gCurrent) return;
  GLfloat* normal = gCurrent->normal;
  normal[0] = x;
  normal[1] = y;
  normal[2] = z;
}

void gl1LineWidth(GLfloat width) {
  if (!gCurrent || !(width > 0.0f)) return;
  LayerState& context = *gCurrent;
  // Non-antialiased lines are a whole number of pixels wide, at least one.
  const int32_t pixels = std::max(1, static_cast<int32_t>(std::lround(width)));
  if (pixels == context.lineWidth) return;
  if (context.batchKind != BatchKind::kTriangles) drawPending(context);
  context.lineWidth = pixels;
  markDirty(context, kDirtyWideLine);
}

// ---- Entry points: matrix stacks ------------------------------------------------------------

void gl1MatrixMode(GLenum mode) {
  if (!gCurrent || (mode != GL_MODELVIEW && mode != GL_PROJECTION)) return;
  gCurrent->matrixMode = mode;
}

void gl1LoadIdentity() {
  if (!gCurrent) return;
  changingMatrix(*gCurrent) = kGl1Identity;
}

void gl1PushMatrix() {
  if (!gCurrent) return;
  LayerState& context = *gCurrent;
  const bool projection = context.matrixMode == GL_PROJECTION;
  int32_t& depth = projection ? context.projectionDepth : context.modelViewDepth;
  Gl1Matrix* stack = projection ? context.projection : context.modelView;
  if (depth >= (projection ? kProjectionDepth : kModelViewDepth)) return;  // overflow: ignored
  stack[depth] = stack[depth - 1];
  ++depth;
}

void gl1PopMatrix() {
  if (!gCurrent) return;
  LayerState& context = *gCurrent;
  int32_t& depth =
      context.matrixMode == GL_PROJECTION ? context.projectionDepth : context.modelViewDepth;
  if (depth <= 1) return;  // underflow: ignored
  drawPending(context);
  markDirty(context, kDirtyMatrices);
  --depth;
}

void gl1Translatef(GLfloat x, GLfloat y, GLfloat z) {
  if (!gCurrent) return;
  translateMatrix(changingMatrix(*gCurrent), x, y, z);
}

void gl1Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  if (const std::optional<Gl1Matrix> rotation = rotationMatrix(angle, x, y, z)) {
    multiplyCurrent(*rotation);
  }
}

void gl1Scalef(GLfloat x, GLfloat y, GLfloat z) {
  if (!gCurrent) return;
  scaleMatrix(changingMatrix(*gCurrent), x, y, z);
}

void gl1Frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                GLdouble zFar) {
  const std::optional<Gl1Matrix> frustum =
      frustumMatrix(static_cast<float>(left), static_cast<float>(right), static_cast<float>(bottom),
                    static_cast<float>(top), static_cast<float>(zNear), static_cast<float>(zFar));
  if (frustum) multiplyCurrent(*frustum);  // none: GL_INVALID_VALUE, ignored
}

void gl1Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
              GLdouble zFar) {
  const std::optional<Gl1Matrix> ortho =
      orthoMatrix(static_cast<float>(left), static_cast<float>(right), static_cast<float>(bottom),
                  static_cast<float>(top), static_cast<float>(zNear), static_cast<float>(zFar));
  if (ortho) multiplyCurrent(*ortho);  // none: GL_INVALID_VALUE, ignored
}

// ---- Entry points: lighting -----------------------------------------------------------------

void gl1Lightfv(GLenum light, GLenum name, const GLfloat* params) {
  if (!gCurrent || light != GL_LIGHT0 || !params) return;
  LayerState& context = *gCurrent;
  GLfloat* target = name == GL_AMBIENT    ? context.lightAmbient
                    : name == GL_DIFFUSE  ? context.lightDiffuse
                    : name == GL_POSITION ? context.lightPosition
                                          : nullptr;
  if (!target) return;
  drawPending(context);
  markDirty(context, kDirtyLight);
  if (name != GL_POSITION) {
    std::memcpy(target, params, 4 * sizeof(GLfloat));
    return;
  }
  // The position is kept in eye coordinates, through the model-view of this moment.
  const std::array<float, 4> eye =
      transformPoint(context.modelView[context.modelViewDepth - 1], params);
  std::copy(eye.begin(), eye.end(), target);
}

void gl1ColorMaterial(GLenum face, GLenum mode) {
  (void)face;  // one-sided lighting: the front material is the one used
  if (!gCurrent || (mode != GL_AMBIENT && mode != GL_DIFFUSE && mode != GL_AMBIENT_AND_DIFFUSE)) {
    return;
  }
  LayerState& context = *gCurrent;
  if (mode == context.colorMaterialMode) return;
  drawPending(context);
  context.colorMaterialMode = mode;
  // A newly tracked colour takes the current colour at once, as the enable does.
  if (context.colorMaterial) trackColor(context);
  markDirty(context, kDirtySwitches | kDirtyLight);
}

// ---- Entry points: enables ------------------------------------------------------------------

void gl1Enable(GLenum cap) {
  setEnable(cap, true);
}

void gl1Disable(GLenum cap) {
  setEnable(cap, false);
}

// ---- Entry points: pass-through state -------------------------------------------------------

void gl1BlendFunc(GLenum source, GLenum destination) {
  if (!gCurrent) return;
  LayerState& context = *gCurrent;
  if (context.blendSource == source && context.blendDestination == destination) return;
  drawPending(context);
  context.blendSource = source;
  context.blendDestination = destination;
}

void gl1DepthFunc(GLenum func) {
  if (!gCurrent || gCurrent->depthFunc == func) return;
  drawPending(*gCurrent);
  gCurrent->depthFunc = func;
}

void gl1DepthMask(GLboolean flag) {
  if (!gCurrent || gCurrent->depthMask == (flag != GL_FALSE)) return;
  drawPending(*gCurrent);
  gCurrent->depthMask = flag != GL_FALSE;
}

void gl1Clear(GLbitfield mask) {
  if (!gCurrent) return;
  drawPending(*gCurrent);
  // The clear honours the depth mask, so ES gets the recorded one first.
  applyRasterState(*gCurrent);
  glClear(mask);
}

void gl1ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  if (!gCurrent) return;
  glClearColor(red, green, blue, alpha);
}

void gl1Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (!gCurrent) return;
  LayerState& context = *gCurrent;
  drawPending(context);
  context.viewport[0] = x;
  context.viewport[1] = y;
  context.viewport[2] = width;
  context.viewport[3] = height;
  markDirty(context, kDirtyWideLine);
  glViewport(x, y, width, height);
}
