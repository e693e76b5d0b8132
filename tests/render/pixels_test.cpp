// Real pixels of the scene on the offscreen Mesa context: the cleared background, the lit cube
// face, the window frames, the balls and their halos, each where the camera puts it. Where
// things land is worked out here in double precision from the camera's own description.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/frame.h"
#include "sim/state.h"
#include "tests/render/dvec3.h"
#include "tests/support/offscreen.h"
#include "tests/support/test_output.h"

namespace {

// The camera: world to eye is the yaw about y, the 13 degree pitch about x, then the
// room centre set 8.9 ahead and 0.15 below the line of sight; 60 degrees vertical view.
constexpr DVec3 kCameraOffset = {0.0, -0.15, -8.9};
constexpr double kPitch = 13.0;
constexpr double kHalfFovY = 30.0;  // degrees

struct Camera {
  double yaw = 0.0;  // degrees
  int width = 900;
  int height = 700;
};

DVec3 worldToEye(const Camera& camera, const DVec3& world) {
  return add(rotateX(rotateY(world, camera.yaw), kPitch), kCameraOffset);
}
DVec3 eyeToWorldDirection(const Camera& camera, const DVec3& direction) {
  return rotateY(rotateX(direction, -kPitch), -camera.yaw);
}
DVec3 eyePosition(const Camera& camera) {
  return eyeToWorldDirection(camera, scale(kCameraOffset, -1.0));
}
DVec3 eyeToWorld(const Camera& camera, const DVec3& eye) {
  return add(eyePosition(camera), eyeToWorldDirection(camera, eye));
}

// Half the view's extent at unit distance, vertically and horizontally.
double tanHalfY() {
  return std::tan(radians(kHalfFovY));
}
double tanHalfX(const Camera& camera) {
  return tanHalfY() * static_cast<double>(camera.width) / camera.height;
}

struct Pixel {
  int x;  // column from the left
  int y;  // row from the top
};

// The pixel a world point lands in.
Pixel project(const Camera& camera, const DVec3& world) {
  const DVec3 eye = worldToEye(camera, world);
  const double ndcX = eye[0] / (-eye[2] * tanHalfX(camera));
  const double ndcY = eye[1] / (-eye[2] * tanHalfY());
  return {static_cast<int>(std::floor((ndcX + 1.0) * 0.5 * camera.width)),
          static_cast<int>(std::floor((1.0 - ndcY) * 0.5 * camera.height))};
}

struct Ray {
  DVec3 origin;
  DVec3 direction;  // unit
};

// The world ray from the eye through the centre of a pixel.
Ray pixelRay(const Camera& camera, Pixel pixel) {
  const double ndcX = 2.0 * (pixel.x + 0.5) / camera.width - 1.0;
  const double ndcY = 1.0 - 2.0 * (pixel.y + 0.5) / camera.height;
  const DVec3 eyeDirection = {ndcX * tanHalfX(camera), ndcY * tanHalfY(), -1.0};
  return {eyePosition(camera), normalized(eyeToWorldDirection(camera, eyeDirection))};
}

// ---- The cube -----------------------------------------------------------------------------

constexpr double kCubeHalf = 1.05;

// The cube's corners and normals go from its own axes to the world by the x, then y, then z
// rotation of its angles (applied to a point as Rx(Ry(Rz p))).
DVec3 cubeToWorld(const DVec3& angles, const DVec3& p) {
  return rotateX(rotateY(rotateZ(p, angles[2]), angles[1]), angles[0]);
}
DVec3 worldToCube(const DVec3& angles, const DVec3& p) {
  return rotateZ(rotateY(rotateX(p, -angles[0]), -angles[1]), -angles[2]);
}

struct CubeHit {
  double distance;  // along the ray
  DVec3 normal;     // outward normal of the face entered, in the cube's own axes
};

// Where a ray enters the cube, by the slab method in the cube's own axes.
std::optional<CubeHit> hitCube(const DVec3& angles, const Ray& ray) {
  const DVec3 origin = worldToCube(angles, ray.origin);
  const DVec3 direction = worldToCube(angles, ray.direction);
  double enter = -1e30, leave = 1e30;
  DVec3 normal{};
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(direction[axis]) < 1e-12) {
      if (std::fabs(origin[axis]) > kCubeHalf) return std::nullopt;
      continue;
    }
    double slabEnter = (-kCubeHalf - origin[axis]) / direction[axis];
    double slabLeave = (kCubeHalf - origin[axis]) / direction[axis];
    double sign = -1.0;  // entering through the face at -half
    if (slabEnter > slabLeave) {
      std::swap(slabEnter, slabLeave);
      sign = 1.0;
    }
    if (slabEnter > enter) {
      enter = slabEnter;
      normal = {0.0, 0.0, 0.0};
      normal[axis] = sign;
    }
    leave = std::min(leave, slabLeave);
  }
  if (enter > leave || enter < 0.0) return std::nullopt;
  return CubeHit{enter, normal};
}

// The face colours by outward normal in the cube's own axes.
DVec3 faceColour(const DVec3& normal) {
  if (normal[2] > 0.5) return {1.0, 0.05, 0.05};
  if (normal[2] < -0.5) return {0.0, 0.9, 0.15};
  if (normal[0] < -0.5) return {0.05, 0.25, 1.0};
  if (normal[0] > 0.5) return {1.0, 1.0, 0.05};
  if (normal[1] > 0.5) return {0.0, 0.9, 1.0};
  return {1.0, 0.0, 1.0};
}

// ---- Lighting -----------------------------------------------------------------------------

constexpr DVec3 kLightWorld = {3.5, 5.0, 6.0};
constexpr DVec3 kLightAmbient = {0.18, 0.18, 0.2};
constexpr double kLightDiffuse = 0.95;
constexpr double kGlobalAmbient = 0.2;  // GL's default light-model ambient

// The colour the fixed-function pipeline gives a vertex of `material` colour (ambient and
// diffuse through colour material, no specular), clamped to 0..1 as GL does per vertex.
DVec3 litColour(const DVec3& material, const DVec3& normal, const DVec3& position) {
  const double diffuse =
      kLightDiffuse *
      std::max(0.0, dot(normalized(normal), normalized(subtract(kLightWorld, position))));
  DVec3 colour;
  for (int c = 0; c < 3; ++c) {
    colour[c] = std::clamp(material[c] * (kGlobalAmbient + kLightAmbient[c] + diffuse), 0.0, 1.0);
  }
  return colour;
}

// ---- Pixels -------------------------------------------------------------------------------

using Rgb = std::array<int, 3>;

Rgb pixelAt(const Image& image, Pixel p) {
  const uint8_t* rgb = image.at(p.x, p.y);
  return {rgb[0], rgb[1], rgb[2]};
}

std::string describe(const Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
         ")";
}
std::string describe(Pixel p) {
  return "pixel (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Checks that every channel of `actual` lies within [low - tolerance, high + tolerance].
void expectChannelsWithin(const Rgb& actual, const Rgb& low, const Rgb& high, int tolerance,
                          const std::string& label) {
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(actual[c] >= low[c] - tolerance && actual[c] <= high[c] + tolerance)
        << label << ": got " << describe(actual) << ", expected between " << describe(low)
        << " and " << describe(high) << " (tolerance " << tolerance << ")";
  }
}

Rgb toRgb(const DVec3& colour) {
  return {static_cast<int>(std::lround(colour[0] * 255.0)),
          static_cast<int>(std::lround(colour[1] * 255.0)),
          static_cast<int>(std::lround(colour[2] * 255.0))};
}

const Rgb kFrameGreen = toRgb({0.1, 1.0, 0.25});

// ---- States -------------------------------------------------------------------------------

constexpr double kBallRadius = 0.17;
constexpr double kHaloRadius = 0.195;

// Two balls close to the eye, so that the halo's 0.025 rim spans several pixels: a glowing
// green one up left of the cube and a red one without glow up right of it, both against
// empty background.
SimState ballsState(const Camera& camera) {
  SimState state;
  state.balls.clear();
  const DVec3 glowing = eyeToWorld(camera, {-0.75, 0.45, -3.0});
  const DVec3 plain = eyeToWorld(camera, {0.75, 0.45, -3.0});
  Ball ball;
  ball.radius = static_cast<float>(kBallRadius);
  ball.position = {float(glowing[0]), float(glowing[1]), float(glowing[2])};
  ball.color = {0.2f, 1.0f, 0.2f};
  ball.glow = 0.1f;
  state.balls.push_back(ball);
  ball.position = {float(plain[0]), float(plain[1]), float(plain[2])};
  ball.color = {1.0f, 0.2f, 0.2f};
  ball.glow = 0.0f;
  state.balls.push_back(ball);
  return state;
}

SimState withoutBalls(SimState state) {
  state.balls.clear();
  return state;
}

DVec3 ballCentre(const Ball& ball) {
  return {ball.position.x, ball.position.y, ball.position.z};
}
DVec3 ballColour(const Ball& ball) {
  return {ball.color.x, ball.color.y, ball.color.z};
}

// ---- Fixture ------------------------------------------------------------------------------

// One offscreen window and context for all the tests of this file.
class ScenePixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { opened = openGameGl(gl, openError); }
  static void TearDownTestSuite() { closeGameGl(gl); }

  void SetUp() override {
    ASSERT_TRUE(opened) << "no offscreen GL: " << openError;
    SDL_GetWindowSize(gl.window, &camera.width, &camera.height);
    ASSERT_GT(camera.height, 0);
  }

  // Draws one picture of `state` and reads it back before any swap, after filling the
  // buffers with magenta so that a missing clear would show. Saves it as `name`.png.
  Image draw(const SimState& state, const std::string& name) {
    camera.yaw = state.viewYaw;
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene(camera.width, camera.height, state);
    glFinish();
    const Image image = readBackBuffer(camera.width, camera.height);
    const std::string path = testOutputPath(name + ".png");
    EXPECT_TRUE(writePng(path, image)) << path;
    return image;
  }

  static BedWindow gl;
  static bool opened;
  static std::string openError;
  Camera camera;
};

BedWindow ScenePixels::gl;
bool ScenePixels::opened = false;
std::string ScenePixels::openError;

TEST_F(ScenePixels, BackgroundIsClearedToBlack) {
  // A floor grid cell's middle and a point of the (undrawn) ceiling: nothing is drawn there.
  const DVec3 empty[] = {{0.525, -2.7, 2.975}, {0.0, 2.7, 0.0}};
  for (const SimState& state : {SimState{}, ballsState(Camera{})}) {
    const Image image = draw(state, state.balls.size() == 4 ? "render_start" : "render_balls");
    for (const DVec3& point : empty) {
      const Pixel p = project(camera, point);
      EXPECT_EQ(pixelAt(image, p), (Rgb{0, 0, 0})) << describe(p);
    }
  }
}

TEST_F(ScenePixels, FaceTowardsTheCameraShowsItsLitColourAtTheCentre) {
  struct Case {
    const char* name;
    float yaw;
    DVec3 angles;
    DVec3 expectedNormal;  // the face that turns to the eye, in the cube's own axes
  };
  const Case cases[] = {
      {"render_cube_start", 0.0f, {0, 0, 0}, {0, 0, 1}},
      {"render_cube_yaw90", 90.0f, {0, 0, 0}, {-1, 0, 0}},
      {"render_cube_turned", 0.0f, {0, 90, 0}, {-1, 0, 0}},
      {"render_cube_tipped", 0.0f, {90, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    // The starting balls stay clear of the centre; the centre ray passes the near wall's
    // counter "0" through the dark middle of its lower rows.
    SimState state;
    state.viewYaw = c.yaw;
    state.cubeAngles = {float(c.angles[0]), float(c.angles[1]), float(c.angles[2])};
    const Image image = draw(state, c.name);
    const Pixel centre = {camera.width / 2, camera.height / 2};
    const std::optional<CubeHit> hit = hitCube(c.angles, pixelRay(camera, centre));
    ASSERT_TRUE(hit.has_value()) << c.name << ": the centre ray misses the cube";
    ASSERT_EQ(hit->normal, c.expectedNormal) << c.name;
    // Lighting is worked out per corner and blended across the face, so the centre lies
    // between the lit colours of the face's four corners.
    const DVec3 material = faceColour(hit->normal);
    const DVec3 worldNormal = cubeToWorld(c.angles, hit->normal);
    Rgb low = {255, 255, 255}, high = {0, 0, 0};
    const int axis = hit->normal[0] != 0 ? 0 : hit->normal[1] != 0 ? 1 : 2;
    for (int corner = 0; corner < 4; ++corner) {
      DVec3 local = {0, 0, 0};
      local[axis] = hit->normal[axis];
      local[(axis + 1) % 3] = corner & 1 ? 1.0 : -1.0;
      local[(axis + 2) % 3] = corner & 2 ? 1.0 : -1.0;
      const Rgb lit =
          toRgb(litColour(material, worldNormal, cubeToWorld(c.angles, scale(local, kCubeHalf))));
      for (int ch = 0; ch < 3; ++ch) {
        low[ch] = std::min(low[ch], lit[ch]);
        high[ch] = std::max(high[ch], lit[ch]);
      }
    }
    expectChannelsWithin(pixelAt(image, centre), low, high, 3, c.name);
  }
}

TEST_F(ScenePixels, WindowFramesAppearWhereTheProjectionPutsThem) {
  const Image image = draw(SimState{}, "render_frames");
  const double h = 0.58;
  // The middles of each frame's four sides, in WindowId order.
  const std::array<std::array<DVec3, 4>, 4> sides = {{
      {{{-4.2, -h, 0}, {-4.2, h, 0}, {-4.2, 0, -h}, {-4.2, 0, h}}},
      {{{4.2, -h, 0}, {4.2, h, 0}, {4.2, 0, -h}, {4.2, 0, h}}},
      {{{0, -h, -3.4}, {0, h, -3.4}, {-h, 0, -3.4}, {h, 0, -3.4}}},
      {{{0, -h, 3.4}, {0, h, 3.4}, {-h, 0, 3.4}, {h, 0, 3.4}}},
  }};
  const DVec3 noTurn = {0, 0, 0};
  int shown = 0, hidden = 0;
  for (size_t id = 0; id < sides.size(); ++id) {
    for (const DVec3& point : sides[id]) {
      const Pixel p = project(camera, point);
      const std::string label = "frame " + std::to_string(id) + ", " + describe(p);
      ASSERT_TRUE(p.x >= 0 && p.x < camera.width && p.y >= 0 && p.y < camera.height) << label;
      // Hidden where the cube stands between the eye and the line (the depth test stays on).
      const Ray ray = pixelRay(camera, p);
      const std::optional<CubeHit> hit = hitCube(noTurn, ray);
      const bool behindCube = hit && hit->distance < length(subtract(point, ray.origin));
      if (behindCube) {
        ++hidden;
        EXPECT_NE(pixelAt(image, p), kFrameGreen) << label << " should be hidden by the cube";
      } else {
        ++shown;
        expectChannelsWithin(pixelAt(image, p), kFrameGreen, kFrameGreen, 2, label);
      }
    }
    // The window itself is open: its middle is not frame-coloured.
    const DVec3 middle = scale(add(sides[id][0], sides[id][1]), 0.5);
    EXPECT_NE(pixelAt(image, project(camera, middle)), kFrameGreen) << "frame " << id;
  }
  // From the start the near and side frames show and the far one is partly behind the cube.
  EXPECT_GE(shown, 12);
  EXPECT_GE(hidden, 1);
}

TEST_F(ScenePixels, BallsShowTheirLitColourAtTheirProjectedCentres) {
  const SimState state = ballsState(Camera{});
  const Image image = draw(state, "render_balls");
  for (const Ball& ball : state.balls) {
    const DVec3 centre = ballCentre(ball);
    const Pixel p = project(camera, centre);
    // The sphere point seen there faces the eye; the coarse mesh is lit per vertex.
    const DVec3 toEye = normalized(subtract(eyePosition(camera), centre));
    const DVec3 front = add(centre, scale(toEye, kBallRadius));
    const Rgb expected = toRgb(litColour(ballColour(ball), toEye, front));
    expectChannelsWithin(pixelAt(image, p), expected, expected, 8,
                         "ball with glow " + std::to_string(ball.glow) + " at " + describe(p));
  }
}

TEST_F(ScenePixels, HaloBrightensTheRimOfAGlowingBallOnly) {
  const SimState state = ballsState(Camera{});
  const Image withBalls = draw(state, "render_balls");
  const Image without = draw(withoutBalls(state), "render_no_balls");
  // Rays passing between the sphere (its mesh reaches at most 0.17 from the centre) and the
  // halo (whose mesh stays beyond 0.1895) cross the additive halo twice, front and back.
  const double rimInner = 0.1725, rimOuter = 0.1875;
  for (const Ball& ball : state.balls) {
    const bool glowing = ball.glow > 0.0f;
    const float alpha = (ball.glow / 0.1f) * 0.28f + 0.12f;
    const Rgb brightening = toRgb(scale({0.1, 0.55, 1.0}, 2.0 * alpha));
    const DVec3 centre = ballCentre(ball);
    const Pixel middle = project(camera, centre);
    const int reach = 60;  // pixels around the centre; the halo is about 40 across
    int rimPixels = 0;
    for (int y = middle.y - reach; y <= middle.y + reach; ++y) {
      for (int x = middle.x - reach; x <= middle.x + reach; ++x) {
        const Ray ray = pixelRay(camera, {x, y});
        const DVec3 toCentre = subtract(centre, ray.origin);
        const double missBy = length(cross(toCentre, ray.direction));
        const Rgb before = pixelAt(without, {x, y});
        const Rgb after = pixelAt(withBalls, {x, y});
        const std::string label =
            std::string(glowing ? "glowing" : "plain") + " ball, " + describe(Pixel{x, y});
        if (missBy >= rimInner && missBy <= rimOuter) {
          ++rimPixels;
          ASSERT_TRUE(before[0] + brightening[0] <= 255 && before[1] + brightening[1] <= 255 &&
                      before[2] + brightening[2] <= 255)
              << label << ": background too bright to see the halo";
          const Rgb expected = glowing ? Rgb{before[0] + brightening[0], before[1] + brightening[1],
                                             before[2] + brightening[2]}
                                       : before;
          expectChannelsWithin(after, expected, expected, 3, label + " (rim)");
        } else if (missBy > kHaloRadius + 0.005) {
          EXPECT_EQ(after, before) << label << " (beyond the halo)";
        }
      }
    }
    EXPECT_GT(rimPixels, 100) << "the rim is too thin to test";
  }
}

}  // namespace
