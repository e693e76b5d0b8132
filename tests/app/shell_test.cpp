// The shell on a real offscreen window and context: start-up GL state, the event table
// driven with real SDL events, and the start-up failures with their log lines.
#include <gtest/gtest.h>

#include <SDL3/SDL_opengl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/idle.h"
#include "app/shell.h"
#include "sim/state.h"
#include "sim/step.h"
#include "tests/support/offscreen.h"

namespace {

// Collects SDL_Log output for the failure tests.
void collectLog(void* userdata, int, SDL_LogPriority, const char* message) {
  static_cast<std::vector<std::string>*>(userdata)->push_back(message);
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(openGameGl(gl_, error)) << error;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);  // window-shown and similar noise
  }
  void TearDown() override { closeGameGl(gl_); }

  BedWindow gl_;
};

TEST_F(ShellTest, StartUpLeavesTheFixedGlState) {
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint depthFunc = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(depthFunc, GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  GLint face = 0, parameter = 0;
  glGetIntegerv(GL_COLOR_MATERIAL_FACE, &face);
  glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &parameter);
  EXPECT_EQ(face, GL_FRONT_AND_BACK);
  EXPECT_EQ(parameter, GL_AMBIENT_AND_DIFFUSE);

  const GLfloat expectedAmbient[4] = {0.18f, 0.18f, 0.2f, 1.0f};
  const GLfloat expectedDiffuse[4] = {0.95f, 0.95f, 0.95f, 1.0f};
  GLfloat ambient[4] = {}, diffuse[4] = {};
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(ambient[i], expectedAmbient[i]) << "ambient " << i;
    EXPECT_FLOAT_EQ(diffuse[i], expectedDiffuse[i]) << "diffuse " << i;
  }

  // The offscreen driver draws into a single-buffered pbuffer, so double buffering is
  // checked on a real X window by the pacing test instead.
  int depthBits = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
  EXPECT_GE(depthBits, 24);
}

TEST_F(ShellTest, WindowIsTheResizableVelmoraWindow) {
  int width = 0, height = 0;
  SDL_GetWindowSize(gl_.window, &width, &height);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 700);
  EXPECT_STREQ(SDL_GetWindowTitle(gl_.window), "Velmora");
  const SDL_WindowFlags flags = SDL_GetWindowFlags(gl_.window);
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
}

SDL_Event keyDown(SDL_Keycode key, bool repeat = false,
                  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
  SDL_Event event{};
  event.type = SDL_EVENT_KEY_DOWN;
  event.key.key = key;
  event.key.scancode = scancode;
  event.key.repeat = repeat;
  event.key.down = true;
  return event;
}

SDL_Event keyUp(SDL_Keycode key) {
  SDL_Event event = keyDown(key);
  event.type = SDL_EVENT_KEY_UP;
  event.key.down = false;
  return event;
}

SDL_Event quitEvent() {
  SDL_Event event{};
  event.type = SDL_EVENT_QUIT;
  return event;
}

SDL_Event mouseMotion() {
  SDL_Event event{};
  event.type = SDL_EVENT_MOUSE_MOTION;
  event.motion.x = 10.0f;
  event.motion.y = 20.0f;
  return event;
}

// A state some way into a game, so that a reset is visible.
SimState playedState() {
  SimState state;
  for (int i = 0; i < 40; ++i) stepSimulation(state, 0.05f);
  return state;
}

struct EventCase {
  const char* name;
  std::vector<SDL_Event> events;           // pushed before the pass, in this order
  std::function<void(SimState&)> prepare;  // the state before the pass
  std::function<void(SimState&)> expect;   // what the events do to it, before the step
  bool fullscreenWindow;                   // the window's fullscreen flag after the pass
};

// Drives one pass with pushed events and compares the whole state with what the events
// and one step should leave.
TEST_F(ShellTest, EventTable) {
  const float dt = 0.02f;
  const auto nothing = [](SimState&) {};
  const std::vector<EventCase> cases = {
      {"ESC stops", {keyDown(SDLK_ESCAPE)}, nothing, [](SimState& s) { s.running = false; }, false},
      {"quit stops", {quitEvent()}, nothing, [](SimState& s) { s.running = false; }, false},
      {"SPACE pauses", {keyDown(SDLK_SPACE)}, nothing, [](SimState& s) { s.paused = true; }, false},
      {"SPACE resumes",
       {keyDown(SDLK_SPACE)},
       [](SimState& s) { s.paused = true; },
       [](SimState& s) { s.paused = false; },
       false},
      {"auto-repeat SPACE acts like a press",
       {keyDown(SDLK_SPACE, true)},
       nothing,
       [](SimState& s) { s.paused = true; },
       false},
      {"three SPACEs in one pass",
       {keyDown(SDLK_SPACE), keyDown(SDLK_SPACE, true), keyDown(SDLK_SPACE, true)},
       nothing,
       [](SimState& s) { s.paused = true; },
       false},
      {"R resets, keeping the flags",
       {keyDown(SDLK_R)},
       [](SimState& s) {
         s = playedState();
         s.paused = true;
         s.fullscreen = true;
       },
       [](SimState& s) { resetGame(s); },
       false},
      {"R after game over plays at once",
       {keyDown(SDLK_R)},
       [](SimState& s) {
         s.balls.clear();
         s.gameOver = true;
         s.winner = 2;
         s.lostCount = 4;
         s.windowExits = {0, 0, 4, 0};
       },
       [](SimState& s) { resetGame(s); },
       false},
      {"SPACE then R: fresh and paused",
       {keyDown(SDLK_SPACE), keyDown(SDLK_R)},
       [](SimState& s) { s = playedState(); },
       [](SimState& s) {
         s.paused = true;
         resetGame(s);
       },
       false},
      {"F11 goes fullscreen",
       {keyDown(SDLK_F11)},
       nothing,
       [](SimState& s) { s.fullscreen = true; },
       true},
      {"F11 twice is windowed again",
       {keyDown(SDLK_F11), keyDown(SDLK_F11)},
       [](SimState& s) { s.paused = true; },
       nothing,
       false},
      {"the key code counts, not the scancode",
       {keyDown(SDLK_A, false, SDL_SCANCODE_SPACE)},
       nothing,
       nothing,
       false},
      {"a space key code with any scancode",
       {keyDown(SDLK_SPACE, false, SDL_SCANCODE_A)},
       nothing,
       [](SimState& s) { s.paused = true; },
       false},
      {"ignored: other keys, key releases, mouse",
       {keyDown(SDLK_A), keyDown(SDLK_RETURN), keyDown(SDLK_F10), keyUp(SDLK_SPACE),
        keyUp(SDLK_ESCAPE), mouseMotion()},
       nothing,
       nothing,
       false},
  };

  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimState state;
    c.prepare(state);
    SimState expected = state;
    c.expect(expected);
    if (!expected.paused && !expected.gameOver) stepSimulation(expected, dt);

    for (SDL_Event event : c.events) ASSERT_TRUE(SDL_PushEvent(&event));
    runPass(gl_.window, state, dt);

    EXPECT_TRUE(state == expected);
    EXPECT_EQ(state.paused, expected.paused);
    EXPECT_EQ(state.running, expected.running);
    EXPECT_EQ(state.fullscreen, expected.fullscreen);
    EXPECT_EQ(state.balls.size(), expected.balls.size());
    const bool fullscreenWindow = (SDL_GetWindowFlags(gl_.window) & SDL_WINDOW_FULLSCREEN) != 0;
    EXPECT_EQ(fullscreenWindow, c.fullscreenWindow);
    if (fullscreenWindow) SDL_SetWindowFullscreen(gl_.window, false);
  }
}

// The keys the browser leaves to the game are exactly those the game acts on: a key that
// changes the state is a game key, and one that changes nothing is not.
TEST(GameKeys, AreTheKeysTheEventsActOn) {
  const SDL_Keycode keys[] = {SDLK_SPACE,  SDLK_R,   SDLK_F11,   SDLK_ESCAPE, SDLK_TAB,
                              SDLK_F5,     SDLK_F12, SDLK_L,     SDLK_LEFT,   SDLK_UP,
                              SDLK_RETURN, SDLK_F10, SDLK_LCTRL, SDLK_A,      SDLK_BACKSPACE};
  for (const SDL_Keycode key : keys) {
    SCOPED_TRACE(SDL_GetKeyName(key));
    SimState state = playedState();
    const SimState before = state;
    handleEvent(state, keyDown(key));
    EXPECT_EQ(isGameKey(key), !(state == before));
  }
}

// However many F11 presses a pass holds, it asks the window once at most, for the state they
// leave: a compositor still applying one change can lose the next.
TEST_F(ShellTest, APassAsksTheWindowForFullscreenAtMostOnce) {
  struct Counts {
    int enter = 0;
    int leave = 0;
  };
  const auto watch = [](void* userdata, SDL_Event* event) {
    Counts& counts = *static_cast<Counts*>(userdata);
    if (event->type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN) ++counts.enter;
    if (event->type == SDL_EVENT_WINDOW_LEAVE_FULLSCREEN) ++counts.leave;
    return true;
  };
  const struct {
    bool startFullscreen;
    int presses;
    int enter;  // changes the window reports
    int leave;
  } cases[] = {{false, 1, 1, 0}, {false, 2, 0, 0}, {false, 3, 1, 0}, {false, 4, 0, 0},
               {true, 1, 0, 1},  {true, 2, 0, 0},  {true, 3, 0, 1}};
  for (const auto& c : cases) {
    const std::string label = std::string(c.startFullscreen ? "fullscreen, " : "windowed, ") +
                              std::to_string(c.presses) + " presses";
    SimState state;
    state.paused = true;
    if (c.startFullscreen) {
      applyFullscreen(gl_.window, true);
      state.fullscreen = true;
    }
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    Counts counts;
    SDL_AddEventWatch(watch, &counts);
    for (int i = 0; i < c.presses; ++i) {
      SDL_Event event = keyDown(SDLK_F11);
      ASSERT_TRUE(SDL_PushEvent(&event));
    }
    runPass(gl_.window, state, 0.02f);
    SDL_PumpEvents();
    SDL_RemoveEventWatch(watch, &counts);

    const bool wanted = c.startFullscreen != (c.presses % 2 == 1);
    EXPECT_EQ(state.fullscreen, wanted) << label;
    EXPECT_EQ((SDL_GetWindowFlags(gl_.window) & SDL_WINDOW_FULLSCREEN) != 0, wanted) << label;
    EXPECT_EQ(counts.enter, c.enter) << label;
    EXPECT_EQ(counts.leave, c.leave) << label;
    applyFullscreen(gl_.window, false);
  }
}

// The pass that quits still steps, writes the title and draws a frame.
TEST_F(ShellTest, QuittingPassStillPresentsAFrame) {
  glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SimState state;
  SDL_Event escape = keyDown(SDLK_ESCAPE);
  ASSERT_TRUE(SDL_PushEvent(&escape));
  runPass(gl_.window, state, 0.05f);

  EXPECT_FALSE(state.running);
  EXPECT_GT(state.cubeAngles.y, 0.0f) << "the step ran";
  EXPECT_EQ(std::string(SDL_GetWindowTitle(gl_.window)).rfind("Velmora  |  Balls: 4/64", 0), 0u);
  const Image frame = readBackBuffer(900, 700);
  const uint8_t* corner = frame.at(450, 5);  // inside the HUD bar: black, not the magenta
  EXPECT_LT(corner[0] + corner[2], 40) << "the pass drew over the old contents";
}

// A paused pass draws and titles but does not step.
TEST_F(ShellTest, PausedPassStandsStill) {
  SimState state = playedState();
  state.paused = true;
  const SimState before = state;
  runPass(gl_.window, state, 0.05f);
  EXPECT_TRUE(state == before);
  const std::string title = SDL_GetWindowTitle(gl_.window);
  EXPECT_NE(title.find("  |  PAUSED"), std::string::npos) << title;
}

TEST(OutOfSight, MinimisedHiddenOrOccludedWindowsWaitAndOnlyUnseenOnesAreNotDrawn) {
  const struct {
    const char* name;
    SDL_WindowFlags flags;
    bool outOfSight;
    bool unseen;
  } cases[] = {
      {"a plain window", SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE, false, false},
      {"fullscreen with focus", SDL_WINDOW_FULLSCREEN | SDL_WINDOW_INPUT_FOCUS, false, false},
      {"maximised", SDL_WINDOW_MAXIMIZED, false, false},
      {"minimised", SDL_WINDOW_OPENGL | SDL_WINDOW_MINIMIZED, true, true},
      {"hidden", SDL_WINDOW_HIDDEN, true, true},
      {"covered, perhaps shown in a preview", SDL_WINDOW_OCCLUDED, true, false},
      {"minimised and hidden, as on X11", SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isOutOfSight(c.flags), c.outOfSight) << c.name;
    EXPECT_EQ(isUnseen(c.flags), c.unseen) << c.name;
  }
}

// The current GL viewport.
std::array<GLint, 4> viewport() {
  std::array<GLint, 4> box{};
  glGetIntegerv(GL_VIEWPORT, box.data());
  return box;
}

// Milliseconds that `work` takes.
double millisecondsOf(const std::function<void()>& work) {
  const uint64_t start = SDL_GetTicksNS();
  work();
  return static_cast<double>(SDL_GetTicksNS() - start) / 1e6;
}

// The offscreen driver cannot minimise, but it hides: a window out of sight all the same.
TEST_F(ShellTest, WindowOutOfSightWaitsForEventsAndLeavesThemToThePass) {
  const double wait = kOutOfSightWaitMs;
  EXPECT_LT(millisecondsOf([&] { waitWhileOutOfSight(gl_.window); }), wait * 0.8)
      << "a window in sight does not wait";

  ASSERT_TRUE(SDL_HideWindow(gl_.window));
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  ASSERT_TRUE(isOutOfSight(SDL_GetWindowFlags(gl_.window)));

  // No event: the pass waits the whole time, then steps and titles as ever, but draws
  // nothing (a frame sets the viewport first, so a stray one shows).
  glViewport(0, 0, 7, 7);
  SimState state;
  const double idlePass = millisecondsOf([&] { runPass(gl_.window, state, 0.05f); });
  EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 7, 7})) << "an unseen window was drawn";
  EXPECT_GE(idlePass, wait * 0.9);
  EXPECT_LT(idlePass, wait * 10.0);
  EXPECT_TRUE(state.running);
  EXPECT_GT(state.cubeAngles.y, 0.0f) << "the step ran";
  EXPECT_EQ(std::string(SDL_GetWindowTitle(gl_.window)).rfind("Velmora  |  Balls: 4/64", 0), 0u);

  // A pending event ends the wait at once and stays queued for the pass, which handles it.
  SDL_Event escape = keyDown(SDLK_ESCAPE);
  ASSERT_TRUE(SDL_PushEvent(&escape));
  EXPECT_LT(millisecondsOf([&] { waitWhileOutOfSight(gl_.window); }), wait * 0.8);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_DOWN), 1)
      << "the event is left in the queue";
  runPass(gl_.window, state, 0.05f);
  EXPECT_FALSE(state.running);

  // An event that comes during the wait ends it early, and the passes answer it at once.
  // NOTE: on a busy machine the sending thread may run only after the wait is over, so a few
  // tries are allowed; a wait that ignored events would last the whole wait in every one.
  constexpr int kTries = 10;
  state.running = true;
  double woken = wait;
  for (int attempt = 0; attempt < kTries && woken >= wait * 0.8; ++attempt) {
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);  // a quit that came too late
    std::thread sender([] {
      SDL_Delay(10);
      SDL_Event quit = quitEvent();
      SDL_PushEvent(&quit);
    });
    woken = millisecondsOf([&] { waitWhileOutOfSight(gl_.window); });
    sender.join();
  }
  EXPECT_LT(woken, wait * 0.8) << "no wait in " << kTries << " ended at the event";
  for (int pass = 0; pass < 2 && state.running; ++pass) runPass(gl_.window, state, 0.05f);
  EXPECT_FALSE(state.running) << "quit not handled within two passes";

  // Shown again, it waits no more and the very next pass draws the whole frame. (The pass
  // itself is not timed: this test's first frame is where llvmpipe compiles its shaders.)
  ASSERT_TRUE(SDL_ShowWindow(gl_.window));
  EXPECT_LT(millisecondsOf([&] { waitWhileOutOfSight(gl_.window); }), wait * 0.8);
  state.running = true;
  runPass(gl_.window, state, 0.05f);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(SDL_GetWindowSizeInPixels(gl_.window, &width, &height));
  EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, width, height}));
}

class StartUpFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { SDL_SetLogOutputFunction(collectLog, &lines_); }
  void TearDown() override {
    SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    SDL_Quit();
  }
  // Exactly one log line, beginning with `prefix` and carrying SDL's error text, and the
  // same whole line handed back as the failure, SDL_Quit notwithstanding.
  void expectOneLine(const std::string& prefix) {
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].rfind(prefix, 0), 0u) << lines_[0];
    EXPECT_GT(lines_[0].size(), prefix.size()) << "the error text follows";
    EXPECT_EQ(failure_, lines_[0]);
  }
  std::vector<std::string> lines_;
  std::string failure_;
};

TEST_F(StartUpFailureTest, InitFailureLogsOneLine) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  EXPECT_FALSE(initVideo(failure_));
  expectOneLine("SDL_Init failed: ");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(StartUpFailureTest, WindowFailureLogsAndQuits) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);  // no OpenGL there
  ASSERT_TRUE(initVideo(failure_));
  EXPECT_EQ(failure_, "") << "a step that succeeds leaves the failure alone";
  EXPECT_EQ(createMainWindow(failure_), nullptr);
  expectOneLine("SDL_CreateWindow failed: ");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "SDL was shut down";
}

// No driver refuses a default context, so ask for one that cannot exist.
TEST_F(StartUpFailureTest, ContextFailureDestroysTheWindowAndQuits) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, kBedVideoDriver, SDL_HINT_OVERRIDE);
  ASSERT_TRUE(initVideo(failure_));
  SDL_Window* window = createMainWindow(failure_);
  ASSERT_NE(window, nullptr);
  const SDL_WindowID id = SDL_GetWindowID(window);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 99);
  int destroyedBeforeQuit = 0;
  const auto watch = [](void* userdata, SDL_Event* event) {
    if (event->type == SDL_EVENT_WINDOW_DESTROYED) ++*static_cast<int*>(userdata);
    return true;
  };
  SDL_AddEventWatch(watch, &destroyedBeforeQuit);
  EXPECT_EQ(createMainContext(window, failure_), nullptr);
  expectOneLine("SDL_GL_CreateContext failed: ");
  EXPECT_EQ(destroyedBeforeQuit, 1) << "window " << id << " destroyed while SDL was up";
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

}  // namespace
