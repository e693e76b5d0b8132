// The GL 1.x layer against the fixed-function pipeline on the same Mesa: the game's scenes
// drawn by the desktop drawers on a desktop GL context and by the layer-built drawers on an
// OpenGL ES 2.0 context (both through SDL's offscreen driver), compared pixel by pixel; and
// the same comparison failing for a layer with a fault built in.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/frame.h"
#include "sim/state.h"
#include "testbed/gl1_scene.h"
#include "testbed/probe_scenes.h"
#include "testbed/states.h"
#include "tests/support/offscreen.h"
#include "tests/support/test_output.h"

namespace {

// Tolerance. Both pictures come from llvmpipe, so the fill rules are the same; they differ
// where the two pipelines round differently: the layer's matrices and lighting run in its own
// shader (a line or a triangle edge lying exactly on a pixel centre may move by one pixel,
// lit colours by a level or two), and wide lines are quads the layer builds rather than
// llvmpipe's own wide lines (their ends may differ by a pixel). Quads are split along the
// same diagonal as Mesa's, so face colours interpolate alike.
// Measured on Mesa 22 and Mesa 25 (llvmpipe): at most 26 pixels more than 32 levels apart
// and 159 more than 4 in any scene. The limits leave room for another Mesa and still fail a
// 1-pixel frame or cube edge (some 2,500 pixels more than 32 apart), a wrong light or
// material (8,000 or more), or quads split along the other diagonal (1,200 more than 4
// apart in the room of glowing balls).
constexpr int32_t kFarApart = 32;        // levels: a pixel showing something else
constexpr int32_t kMaxFarApart = 200;    // such pixels allowed per picture (of 630,000)
constexpr int32_t kShadeApart = 4;       // levels: a visibly different shade
constexpr int32_t kMaxShadeApart = 600;  // such pixels allowed per picture

struct Scene {
  const char* name;
  SimState state;
};

// The start; the room turned and the cube tipped on all three axes; a full room of glowing
// balls; a finished game with its counters and the winner's line.
std::vector<Scene> scenes() {
  std::vector<Scene> list;
  list.push_back({"start", SimState{}});
  SimState turned;
  turned.viewYaw = 118.0f;
  turned.cubeAngles = {27.0f, 141.0f, 63.0f};
  list.push_back({"turned", turned});
  list.push_back({"balls64", filledRoom(kMaxBalls, true)});
  SimState over = filledRoom(3, false);
  over.viewYaw = 305.0f;
  over.cubeAngles = {200.0f, 15.0f, 290.0f};
  over.windowExits = {17, 104, 9, 58};
  over.lostCount = 188;
  over.gameOver = true;
  over.winner = 1;
  list.push_back({"game_over", over});
  return list;
}

struct Difference {
  int32_t farApart = 0;    // pixels more than kFarApart levels apart in some channel
  int32_t shadeApart = 0;  // pixels more than kShadeApart levels apart in some channel
  Image image;             // |a - b| per channel, times four, for a person to look at
};

Difference compare(const Image& a, const Image& b) {
  Difference difference;
  difference.image.width = a.width;
  difference.image.height = a.height;
  difference.image.rgb.resize(a.rgb.size());
  for (size_t pixel = 0; pixel + 2 < a.rgb.size(); pixel += 3) {
    int32_t largest = 0;
    for (size_t channel = pixel; channel < pixel + 3; ++channel) {
      const int32_t apart = std::abs(int32_t{a.rgb[channel]} - int32_t{b.rgb[channel]});
      largest = std::max(largest, apart);
      difference.image.rgb[channel] = static_cast<uint8_t>(std::min(255, apart * 4));
    }
    if (largest > kFarApart) ++difference.farApart;
    if (largest > kShadeApart) ++difference.shadeApart;
  }
  return difference;
}

// Reads the back buffer of the ES context: ES reads RGBA only.
Image readEsBackBuffer(int32_t width, int32_t height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(4 * width * height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<size_t>(3 * width * height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = &rgba[static_cast<size_t>(4 * width * (height - 1 - y))];
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t c = 0; c < 3; ++c) {
        image.rgb[static_cast<size_t>(3 * (y * width + x) + c)] = row[4 * x + c];
      }
    }
  }
  return image;
}

// Magenta before every picture, so that a missing clear shows.
void clearToMagenta() {
  glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The fixed-function pictures first on a desktop context; then an ES 2.0 context with the
// layer on it stays open for the tests.
class LayerPixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    BedWindow desktop;
    if (!openGameGl(desktop, openError)) return;
    SDL_GetWindowSizeInPixels(desktop.window, &width, &height);
    for (const Scene& scene : scenes()) {
      clearToMagenta();
      drawScene(width, height, scene.state);
      glFinish();
      fixedFrames.push_back(readBackBuffer(width, height));
    }
    for (int32_t probe = 0; probe < kProbeSceneCount; ++probe) {
      clearToMagenta();
      drawProbeScene(probe, width, height);
      glFinish();
      fixedProbes.push_back(readBackBuffer(width, height));
    }
    closeGameGl(desktop);

    if (!startBedVideo(openError) || !openBedWindow(es, BedCanvas{BedGl::kEs2}, openError)) {
      es = BedWindow{};
      return;
    }
    layer = openGl1Scene();
    if (!layer) openError = "the layer's program does not build on this ES context";
  }
  static void TearDownTestSuite() {
    if (layer) closeGl1Scene(layer);
    layer = nullptr;
    closeGameGl(es);
  }

  void SetUp() override {
    ASSERT_TRUE(layer) << openError;
    ASSERT_EQ(fixedFrames.size(), scenes().size());
    ASSERT_EQ(fixedProbes.size(), static_cast<size_t>(kProbeSceneCount));
  }

  // Saves both pictures and their difference as gl1_NAME_*.png, prints the counts and checks
  // them against the limits.
  static void expectMatch(const std::string& name, const Image& fixed, const Image& layer) {
    writePng(testOutputPath("gl1_" + name + "_fixed.png"), fixed);
    writePng(testOutputPath("gl1_" + name + "_layer.png"), layer);
    const Difference difference = compare(fixed, layer);
    writePng(testOutputPath("gl1_" + name + "_difference.png"), difference.image);
    std::printf("%s: %d pixels more than %d levels apart, %d more than %d, of %d\n", name.c_str(),
                difference.farApart, kFarApart, difference.shadeApart, kShadeApart, width * height);
    EXPECT_LE(difference.farApart, kMaxFarApart) << name;
    EXPECT_LE(difference.shadeApart, kMaxShadeApart) << name;
  }

  // The layer's picture of `scene`, saved as gl1_NAME_SUFFIX.png.
  static Image drawThroughLayer(const Scene& scene, const std::string& suffix) {
    clearToMagenta();
    drawGl1Scene(width, height, scene.state);
    glFinish();
    Image image = readEsBackBuffer(width, height);
    writePng(testOutputPath("gl1_" + std::string(scene.name) + "_" + suffix + ".png"), image);
    return image;
  }

  static std::string openError;
  static std::vector<Image> fixedFrames;
  static std::vector<Image> fixedProbes;
  static BedWindow es;
  static Gl1Context* layer;
  static int32_t width;
  static int32_t height;
};

std::string LayerPixels::openError;
std::vector<Image> LayerPixels::fixedFrames;
std::vector<Image> LayerPixels::fixedProbes;
BedWindow LayerPixels::es;
Gl1Context* LayerPixels::layer = nullptr;
int32_t LayerPixels::width = 0;
int32_t LayerPixels::height = 0;

TEST_F(LayerPixels, LayerRunsOnAnEsContext) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
}

TEST_F(LayerPixels, EachSceneMatchesTheFixedFunctionPicture) {
  const std::vector<Scene> list = scenes();
  for (size_t i = 0; i < list.size(); ++i) {
    clearToMagenta();
    drawGl1Scene(width, height, list[i].state);
    glFinish();
    expectMatch(list[i].name, fixedFrames[i], readEsBackBuffer(width, height));
  }
}

// What the game's frames do not use: lines through the near plane, rounded widths, other
// light states, an overrun matrix stack.
TEST_F(LayerPixels, EachProbeMatchesTheFixedFunctionPicture) {
  for (int32_t probe = 0; probe < kProbeSceneCount; ++probe) {
    clearToMagenta();
    drawGl1ProbeScene(probe, width, height);
    glFinish();
    expectMatch(std::string("probe_") + kProbeSceneNames[probe], fixedProbes[probe],
                readEsBackBuffer(width, height));
  }
}

// Consecutive glBegin/glEnd pairs in one state are one draw. Counted from drawScene's order:
// the room's lines, each window frame and each wall's counter (lighting goes back on after
// each), the cube's faces and its edges, the HUD's bar and text together: 12; then each
// ball's sphere (each ball moves the matrix), and a glowing ball's halo before it (blending
// and depth writes differ). One glBegin/glEnd each would be hundreds: every sphere band and
// every lit cell of the font is one.
TEST_F(LayerPixels, PrimitivesInOneStateShareADraw) {
  struct Case {
    const char* name;
    SimState state;
    uint32_t draws;
  };
  const Case cases[] = {
      {"start, four plain balls", SimState{}, 12 + 4},
      {"64 plain balls", filledRoom(kMaxBalls, false), 12 + 64},
      {"64 glowing balls", filledRoom(kMaxBalls, true), 12 + 2 * 64},
  };
  for (const Case& c : cases) {
    const uint32_t before = gl1SceneDrawCount();
    drawGl1Scene(width, height, c.state);
    EXPECT_EQ(gl1SceneDrawCount() - before, c.draws) << c.name;
  }
}

TEST_F(LayerPixels, BrokenLayerFailsTheComparison) {
  struct Case {
    const char* name;
    uint32_t fault;
  };
  const Case cases[] = {
      {"no_color_material", kGl1FaultNoColorMaterial},
      {"directional_light", kGl1FaultDirectionalLight},
      {"thin_wide_lines", kGl1FaultThinWideLines},
  };
  const std::vector<Scene> list = scenes();
  for (const Case& c : cases) {
    // Every scene has lit faces and wide lines, so each fault shows in each of them.
    setGl1SceneFaults(c.fault);
    for (size_t i = 0; i < list.size(); ++i) {
      const Difference difference = compare(fixedFrames[i], drawThroughLayer(list[i], c.name));
      std::printf("%s, %s: %d pixels more than %d levels apart, %d more than %d\n", c.name,
                  list[i].name, difference.farApart, kFarApart, difference.shadeApart, kShadeApart);
      EXPECT_TRUE(difference.farApart > kMaxFarApart || difference.shadeApart > kMaxShadeApart)
          << c.name << " passes the comparison in " << list[i].name;
    }
    setGl1SceneFaults(kGl1FaultNone);
  }
  // And the layer is whole again: the faults were the difference.
  const Difference again = compare(fixedFrames[0], drawThroughLayer(list[0], "restored"));
  EXPECT_LE(again.farApart, kMaxFarApart);
}

}  // namespace
