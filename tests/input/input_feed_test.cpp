// Device events, built by hand as the window would receive them, become the engine's Input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/core/input.h"
#include "platform/input/input_feed.h"

namespace sl {
namespace {

// The repeat flag is never set here, so a second key-down has to be recognised as a repeat because
// the key is already held.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}
// Position and relative motion are given separately and need not agree, so a test can exercise one
// without the other. Positions are in window points, with y growing downwards.
SDL_Event Motion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}
// A button event carries its own position, which lets a test press somewhere without sending a
// motion event first.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}
// SDL gives finger positions as fractions of the window, 0 to 1 with y downwards. The touch device
// is the same for all of them, so only the finger id tells fingers apart.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Several keycodes may share one key: keypad Enter counts as Return, and the Android back button
// as Escape. Keycodes without a counterpart give Key::None, and keypad 5 is not treated as the
// digit 5.
TEST(Keys, KeycodesMapToTheGamesKeys) {
  struct Case {
    SDL_Keycode code;
    Key key;
  };
  const Case cases[] = {{SDLK_a, Key::A},
                        {SDLK_z, Key::Z},
                        {SDLK_0, Key::Alpha0},
                        {SDLK_9, Key::Alpha9},
                        {SDLK_SPACE, Key::Space},
                        {SDLK_RETURN, Key::Return},
                        {SDLK_KP_ENTER, Key::Return},
                        {SDLK_ESCAPE, Key::Escape},
                        {SDLK_AC_BACK, Key::Escape},
                        {SDLK_BACKSPACE, Key::Backspace},
                        {SDLK_TAB, Key::Tab},
                        {SDLK_LSHIFT, Key::LeftShift},
                        {SDLK_RSHIFT, Key::RightShift},
                        {SDLK_LCTRL, Key::LeftControl},
                        {SDLK_RCTRL, Key::RightControl},
                        {SDLK_LALT, Key::LeftAlt},
                        {SDLK_RALT, Key::RightAlt},
                        {SDLK_UP, Key::UpArrow},
                        {SDLK_DOWN, Key::DownArrow},
                        {SDLK_LEFT, Key::LeftArrow},
                        {SDLK_RIGHT, Key::RightArrow},
                        {SDLK_F1, Key::F1},
                        {SDLK_F12, Key::F12},
                        {SDLK_F13, Key::None},
                        {SDLK_CAPSLOCK, Key::None},
                        {SDLK_KP_5, Key::None}};
  for (const auto& c : cases) EXPECT_EQ(KeyFromKeycode(c.code), c.key) << SDL_GetKeyName(c.code);
}

// Fixture that sends hand-made events through an InputFeed into an Input and lets tests read the
// Input. The order is Frame, then the checks, then Next. GoogleTest builds a new fixture for each
// test, so held keys and touches do not leak from one test to another.
class Feed : public ::testing::Test {
 protected:
  InputFeed feed;
  Input input;

  // Window and pixel sizes are equal, so one point is one pixel and y flips around 576 unless a
  // test sets another screen.
  void SetUp() override { feed.SetScreen(1024, 576, 1024, 576); }
  // One frame: the events, then what the engine does at the end of it comes later (Next).
  void Frame(const std::vector<SDL_Event>& events) {
    feed.BeginFrame();
    for (const auto& e : events) feed.HandleEvent(&e, input);
    feed.EndFrame(input);
  }
  // Ends the engine's frame. It must come after the checks, since it drops what lasts a single
  // frame, such as GetKeyDown, while held keys stay held.
  void Next() { input.EndFrame(); }
};

TEST_F(Feed, KeysPressHoldAndRelease) {
  Frame({KeyEvent(SDL_KEYDOWN, SDLK_w), KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE)});
  EXPECT_TRUE(input.GetKeyDown(Key::W));
  EXPECT_TRUE(input.GetKey(Key::W));
  EXPECT_TRUE(input.BackKeyDown());
  Next();
  Frame({KeyEvent(SDL_KEYDOWN, SDLK_w)});  // key repeat: still held, no new press
  EXPECT_FALSE(input.GetKeyDown(Key::W));
  EXPECT_TRUE(input.GetKey(Key::W));
  Next();
  Frame({KeyEvent(SDL_KEYUP, SDLK_w)});
  EXPECT_TRUE(input.GetKeyUp(Key::W));
  EXPECT_FALSE(input.GetKey(Key::W));
  Next();
  SDL_Event unknown = KeyEvent(SDL_KEYDOWN, SDLK_F13);
  // Called directly because Frame ignores the result: false says the feed had no use for the
  // event.
  EXPECT_FALSE(feed.HandleEvent(&unknown, input));
}

TEST_F(Feed, MousePositionsFlipToABottomLeftOriginAndScaleToPixels) {
  struct Case {
    int windowW, windowH, pixelW, pixelH;
    int x, y;
    Vector2 expected;
  };
  // The flip is done in pixels after scaling. In the last row the scale is 1024 / 512 = 2, so x is
  // 100 * 2 = 200 and y is 576 - 50 * 2 = 476.
  const Case cases[] = {{1024, 576, 1024, 576, 100, 50, {100, 526}},
                        {1024, 576, 1024, 576, 0, 0, {0, 576}},
                        {512, 288, 1024, 576, 100, 50, {200, 476}}};  // a dense screen: two pixels a point
  for (const auto& c : cases) {
    feed.SetScreen(c.windowW, c.windowH, c.pixelW, c.pixelH);
    Frame({Motion(c.x, c.y, 0, 0)});
    EXPECT_EQ(input.MousePosition(), c.expected) << c.x << "," << c.y;
    Next();
  }
}

TEST_F(Feed, ButtonsMapLeftRightMiddleAndPressWhereTheyHappen) {
  struct Case {
    Uint8 sdl;
    int button;
  };
  // SDL numbers the middle button 2 and the right one 3, while the game has right as 1 and middle
  // as 2, so subtracting one from SDL's number would swap them.
  for (const auto& c : {Case{SDL_BUTTON_LEFT, 0}, Case{SDL_BUTTON_RIGHT, 1}, Case{SDL_BUTTON_MIDDLE, 2}}) {
    Frame({Button(SDL_MOUSEBUTTONDOWN, c.sdl, 300, 76)});
    EXPECT_TRUE(input.GetMouseButtonDown(c.button)) << c.button;
    // No motion event was sent; the press itself moves the pointer, to y = 576 - 76 = 500.
    EXPECT_EQ(input.MousePosition(), Vector2(300, 500));
    Next();
    Frame({Button(SDL_MOUSEBUTTONUP, c.sdl, 300, 76)});
    EXPECT_TRUE(input.GetMouseButtonUp(c.button)) << c.button;
    Next();
  }
  SDL_Event side = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0, 0);
  EXPECT_FALSE(feed.HandleEvent(&side, input));
}

TEST_F(Feed, MouseMotionAndWheelFeedPerFrameAxes) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 2;
  SDL_Event flipped = wheel;
  flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  flipped.wheel.preciseY = 1;
  // Events within a frame add up. Motion is 20 + 10 = 30 across, read as 3.0 at 0.1 per unit, and
  // -10 down, read as 1.0 up. The flipped wheel event counts with its sign reversed: 2 - 1 = 1
  // notch, read as 0.1.
  Frame({Motion(10, 10, 20, -5), Motion(30, 5, 10, -5), wheel, flipped});
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 1.0f);  // the pointer went up the screen
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.1f);
  Next();
  // A frame without events must read zero, or the camera or list driven by an axis would keep
  // moving after the mouse stopped.
  Frame({});
  EXPECT_EQ(input.GetAxis("Mouse X"), 0);
  EXPECT_EQ(input.GetAxis("Mouse ScrollWheel"), 0);
}

TEST_F(Feed, FingersBecomeTouchesWithPhasesAndSmallIds) {
  Frame({Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f)});
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.Touches()[0].fingerId, 0);
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);
  // x is 0.5 * 1024 = 512 and y is (1 - 0.25) * 576 = 432. SDL's id 77 has become 0, the smallest
  // free one.
  EXPECT_EQ(input.Touches()[0].position, Vector2(512, 432));
  Next();
  // A resting finger sends no events, so the feed itself has to keep the touch listed.
  Frame({});
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Stationary);
  Next();
  Frame({Finger(SDL_FINGERMOTION, 77, 0.6f, 0.25f), Finger(SDL_FINGERDOWN, 78, 0.1f, 0.9f)});
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Moved);
  // The finger moved from 0.5 to 0.6 of the width: 0.1 * 1024 = 102.4 pixels.
  EXPECT_NEAR(input.Touches()[0].deltaPosition.x, 102.4f, 1e-3f);
  EXPECT_EQ(input.Touches()[1].fingerId, 1);
  Next();
  Frame({Finger(SDL_FINGERUP, 77, 0.6f, 0.25f)});
  // The lifted finger stays listed for the frame that reports Ended and is gone in the next.
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
  Next();
  Frame({});
  ASSERT_EQ(input.TouchCount(), 1);
  // The remaining finger is now first in the list but keeps id 1: an id follows its finger and is
  // not an index.
  EXPECT_EQ(input.Touches()[0].fingerId, 1);
  Next();
  // A new finger takes the smallest free id; a tap within one frame still shows both phases.
  Frame({Finger(SDL_FINGERDOWN, 90, 0.3f, 0.3f), Finger(SDL_FINGERUP, 90, 0.3f, 0.3f)});
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.Touches()[1].fingerId, 0);
  // A touch shows one phase per frame, so the release that arrived with the press is held back:
  // Began now, Ended in the next frame, gone in the one after.
  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Began);
  Next();
  Frame({});
  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Ended);
  Next();
  Frame({});
  EXPECT_EQ(input.TouchCount(), 1);
}

TEST_F(Feed, LosingFocusLetsGoOfEverything) {
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Frame({KeyEvent(SDL_KEYDOWN, SDLK_SPACE), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5),
         Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f)});
  Next();
  // No key-up, button-up or finger-up event is sent here, so the feed must make the releases
  // itself. The touch ends as Canceled rather than Ended, so that it is not taken for a finished
  // tap.
  Frame({focus});
  EXPECT_TRUE(input.GetKeyUp(Key::Space));
  EXPECT_FALSE(input.GetKey(Key::Space));
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Canceled);
}

TEST_F(Feed, WithoutAnAccelerometerLeftAndRightTipTheDevice) {
  Frame({});
  EXPECT_EQ(input.Acceleration().z, 0) << "nothing until the keys are used";
  struct Step {
    std::vector<SDL_Event> events;
    float x;
  };
  // The steps build on each other, because keys stay held from one to the next. The fourth presses
  // Right while Left is still down from the third.
  const Step steps[] = {{{KeyEvent(SDL_KEYDOWN, SDLK_RIGHT)}, 0.5f},
                        {{}, 0.5f},  // held
                        {{KeyEvent(SDL_KEYUP, SDLK_RIGHT), KeyEvent(SDL_KEYDOWN, SDLK_LEFT)}, -0.5f},
                        {{KeyEvent(SDL_KEYDOWN, SDLK_RIGHT)}, 0},  // both: they cancel
                        {{KeyEvent(SDL_KEYUP, SDLK_RIGHT), KeyEvent(SDL_KEYUP, SDLK_LEFT)}, 0}};
  for (const Step& s : steps) {
    Frame(s.events);
    EXPECT_FALSE(input.HasAccelerometer());
    EXPECT_NEAR(input.Acceleration().x, s.x, 1e-6f);
    // The vector is tilted, not lengthened: with x at 0.5 the other axes together make up sqrt(1 -
    // 0.25), about 0.866.
    EXPECT_NEAR(input.Acceleration().Magnitude(), 1, 1e-5f) << "still 1 g";
    Next();
  }
}

TEST_F(Feed, TheAccelerometerReportsGravityInG) {
  EXPECT_FALSE(input.HasAccelerometer());
  // Sensor events are matched by this instance id, so the updates below carry 4 and the last one,
  // with 5, is refused.
  feed.SetAccelerometerInstance(4);
  SDL_Event e{};
  e.type = SDL_SENSORUPDATE;
  e.sensor.which = 4;
  struct Case {
    float x, y, z;  // m/s², pushing away from the ground, as the device reports
    Vector3 expected;
  };
  // Lying face up; then tilted with its right edge down.
  for (const auto& c : {Case{0, 0, SDL_STANDARD_GRAVITY, {0, 0, -1}},
                        Case{-SDL_STANDARD_GRAVITY * 0.5f, 0, SDL_STANDARD_GRAVITY * 0.866f, {0.5f, 0, -0.866f}}}) {
    e.sensor.data[0] = c.x;
    e.sensor.data[1] = c.y;
    e.sensor.data[2] = c.z;
    Frame({e});
    EXPECT_TRUE(input.HasAccelerometer());
    // The reading is divided by standard gravity and its sign reversed, since the device reports
    // the push away from the ground: -0.5 g on x becomes 0.5, and 0.866 g on z becomes -0.866.
    EXPECT_NEAR(input.Acceleration().x, c.expected.x, 1e-5f);
    EXPECT_NEAR(input.Acceleration().y, c.expected.y, 1e-5f);
    EXPECT_NEAR(input.Acceleration().z, c.expected.z, 1e-5f);
    Next();
  }
  e.sensor.which = 5;  // another sensor (a gyroscope) is not tilt
  EXPECT_FALSE(feed.HandleEvent(&e, input));
}

}  // namespace
}  // namespace sl
