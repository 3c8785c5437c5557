/*
 * Turns SDL events into the engine's Input state, one frame at a time. BeginFrame clears the
 * frame's sums and ages the touches, HandleEvent passes keys and buttons to Input at once while
 * gathering motion, wheel and finger changes in State, and EndFrame publishes what was gathered.
 * The order matters: a touch marked Ended or Canceled is published by EndFrame and dropped by the
 * next BeginFrame. The sizes from SetScreen convert pointer and finger positions to pixels.
 */
#include "platform/input/input_feed.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sl {

Key KeyFromKeycode(std::int32_t keycode) {
  // Letters, digits and F-keys map by their offset from the first of the run, so Key must keep
  // each run contiguous and in order: SDLK_c is 2 past SDLK_a and gives Key::A + 2.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (keycode - SDLK_a));
  if (keycode >= SDLK_0 && keycode <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Alpha0) + (keycode - SDLK_0));
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (keycode - SDLK_F1));
  switch (keycode) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;  // a phone's back button is the game's back key
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RCTRL:
      return Key::RightControl;
    case SDLK_LALT:
      return Key::LeftAlt;
    case SDLK_RALT:
      return Key::RightAlt;
    case SDLK_UP:
      return Key::UpArrow;
    case SDLK_DOWN:
      return Key::DownArrow;
    case SDLK_LEFT:
      return Key::LeftArrow;
    case SDLK_RIGHT:
      return Key::RightArrow;
    default:
      return Key::None;
  }
}

namespace {

// SDL numbers the middle button before the right one, while Input gets right as 1 and middle as 2.
// Other buttons give -1, which HandleEvent reports as not handled. ReleaseAll counts on the range
// 0 to 2.
int ButtonIndex(std::uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

struct Finger {
  SDL_TouchID device = 0;
  SDL_FingerID finger = 0;
  Touch touch;
  bool endPending = false;  // lifted in the frame it began: reported Ended next frame
};

}  // namespace

struct InputFeed::State {
  int windowW = 1024, windowH = 576;
  int pixelW = 1024, pixelH = 576;
  // Sums over all events since BeginFrame, already scaled to pixels (mouse) or axis units
  // (scroll).
  float mouseDx = 0, mouseDy = 0, scroll = 0;
  bool mouseMoved = false, scrolled = false;
  std::vector<Finger> fingers;
  Vector3 acceleration;
  bool hasAcceleration = false;
  // Set by the first Left or Right press seen in EndFrame and never cleared, so tilt goes on being
  // reported as flat after the key is let go.
  bool tiltKeysUsed = false;
  // Holds a key at most once. ReleaseAll needs it to know what to release, and EndFrame reads the
  // tilt keys from it.
  std::vector<Key> heldKeys;

  // A 2048-pixel drawable in a 1024-point window gives 2. A zero window size gives 1 instead of a
  // division by zero.
  float PixelsPerPointX() const { return windowW > 0 ? static_cast<float>(pixelW) / static_cast<float>(windowW) : 1; }
  float PixelsPerPointY() const { return windowH > 0 ? static_cast<float>(pixelH) / static_cast<float>(windowH) : 1; }
  // Flips y after scaling: with a height of 576 points and 1152 pixels, y = 100 becomes 1152 - 200
  // = 952.
  Vector2 FromPoints(float x, float y) const {
    return {x * PixelsPerPointX(), static_cast<float>(pixelH) - y * PixelsPerPointY()};
  }
  // SDL gives finger positions as fractions of the window, so only the pixel size is needed: y =
  // 0.25 at 576 pixels gives 432.
  Vector2 FromNormalised(float x, float y) const {
    return {x * static_cast<float>(pixelW), (1 - y) * static_cast<float>(pixelH)};
  }
  // Lowest number not in use: with 0 and 2 taken it returns 1. A finished touch keeps its number
  // until BeginFrame removes it.
  int FreeFingerId() const {
    for (int id = 0;; ++id)
      if (std::none_of(fingers.begin(), fingers.end(), [id](const Finger& f) { return f.touch.fingerId == id; }))
        return id;
  }
  // Skips finished touches that are still listed, so their ids can match a new touch. The pointer
  // holds only until fingers next changes size.
  Finger* Find(SDL_TouchID device, SDL_FingerID finger) {
    for (auto& f : fingers)
      if (f.device == device && f.finger == finger && f.touch.phase != TouchPhase::Ended &&
          f.touch.phase != TouchPhase::Canceled)
        return &f;
    return nullptr;
  }
};

InputFeed::InputFeed() : s_(std::make_unique<State>()) {}

InputFeed::~InputFeed() { CloseAccelerometer(); }

void InputFeed::CloseAccelerometer() {
  if (sensor_) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
  sensor_ = nullptr;
  accelInstance_ = -1;
}

void InputFeed::SetScreen(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  s_->windowW = windowWidth;
  s_->windowH = windowHeight;
  s_->pixelW = pixelWidth;
  s_->pixelH = pixelHeight;
}

void InputFeed::BeginFrame() {
  State& s = *s_;
  s.mouseDx = s.mouseDy = s.scroll = 0;
  s.mouseMoved = s.scrolled = false;
  // Erasing must come before the loop below: a touch the loop turns to Ended has to survive until
  // this frame's EndFrame.
  std::erase_if(s.fingers, [](const Finger& f) {
    return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled;
  });
  for (auto& f : s.fingers) {
    f.touch.deltaPosition = {};
    f.touch.phase = f.endPending ? TouchPhase::Ended : TouchPhase::Stationary;
    f.endPending = false;
  }
}

bool InputFeed::HandleEvent(const void* sdlEvent, Input& input) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  State& s = *s_;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const Key k = KeyFromKeycode(e.key.keysym.sym);
      if (k == Key::None) return false;
      if (e.type == SDL_KEYDOWN) {
        input.PressKey(k);
        // Key repeat sends further SDL_KEYDOWN events for a held key, hence the check for
        // duplicates.
        if (std::find(s.heldKeys.begin(), s.heldKeys.end(), k) == s.heldKeys.end()) s.heldKeys.push_back(k);
      } else {
        input.ReleaseKey(k);
        std::erase(s.heldKeys, k);
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      input.SetMousePosition(s.FromPoints(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      s.mouseDx += static_cast<float>(e.motion.xrel) * s.PixelsPerPointX();
      // SDL's yrel grows downwards, so it is subtracted to make upward motion positive.
      s.mouseDy -= static_cast<float>(e.motion.yrel) * s.PixelsPerPointY();
      s.mouseMoved = true;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int b = ButtonIndex(e.button.button);
      if (b < 0) return false;
      // The press happens where the button went down, even if no motion event came first.
      input.SetMousePosition(s.FromPoints(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      if (e.type == SDL_MOUSEBUTTONDOWN)
        input.PressMouse(b);
      else
        input.ReleaseMouse(b);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      float notches = e.wheel.preciseY;
      // A flipped wheel reports its values negated; this undoes it so that the sign means the same
      // on every setup.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      s.scroll += notches * kScrollAxisPerNotch;
      s.scrolled = true;
      return true;
    }
    case SDL_FINGERDOWN: {
      Finger f;
      f.device = e.tfinger.touchId;
      f.finger = e.tfinger.fingerId;
      f.touch.fingerId = s.FreeFingerId();
      f.touch.position = s.FromNormalised(e.tfinger.x, e.tfinger.y);
      f.touch.phase = TouchPhase::Began;
      s.fingers.push_back(f);
      return true;
    }
    case SDL_FINGERMOTION: {
      Finger* f = s.Find(e.tfinger.touchId, e.tfinger.fingerId);
      if (!f) return false;
      const Vector2 p = s.FromNormalised(e.tfinger.x, e.tfinger.y);
      // Adds up over several events in a frame: moving from 100 to 104 to 110 leaves a delta of
      // 10.
      f->touch.deltaPosition += p - f->touch.position;
      f->touch.position = p;
      // A touch that began this frame stays Began even if it moves, so the game does not miss its
      // start.
      if (f->touch.phase == TouchPhase::Stationary) f->touch.phase = TouchPhase::Moved;
      return true;
    }
    case SDL_FINGERUP: {
      Finger* f = s.Find(e.tfinger.touchId, e.tfinger.fingerId);
      if (!f) return false;
      const Vector2 p = s.FromNormalised(e.tfinger.x, e.tfinger.y);
      f->touch.deltaPosition += p - f->touch.position;
      f->touch.position = p;
      if (f->touch.phase == TouchPhase::Began)
        f->endPending = true;
      else
        f->touch.phase = TouchPhase::Ended;
      return true;
    }
    case SDL_SENSORUPDATE: {
      if (e.sensor.which != accelInstance_) return false;
      // SDL reports the push away from the ground in m/s²; the game reads gravity's direction
      // in g, so a phone lying face up reads (0, 0, -1) and tilting it right makes x positive.
      s.acceleration = Vector3(-e.sensor.data[0], -e.sensor.data[1], -e.sensor.data[2]) / SDL_STANDARD_GRAVITY;
      s.hasAcceleration = true;
      return true;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        ReleaseAll(input);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void InputFeed::ReleaseAll(Input& input) {
  State& s = *s_;
  for (Key k : s.heldKeys) input.ReleaseKey(k);
  s.heldKeys.clear();
  // Held buttons are not tracked, so all three are released whether down or not.
  for (int b = 0; b < 3; ++b) input.ReleaseMouse(b);
  // The touches stay listed so that EndFrame can publish them as Canceled. Find ignores them from
  // here on, so late motion or up events for them return false.
  for (auto& f : s.fingers) {
    f.touch.phase = TouchPhase::Canceled;
    f.endPending = false;
  }
}

void InputFeed::EndFrame(Input& input) {
  State& s = *s_;
  std::vector<Touch> touches;
  touches.reserve(s.fingers.size());
  for (const auto& f : s.fingers) touches.push_back(f.touch);
  input.SetTouches(std::move(touches));
  if (s.mouseMoved) {
    input.SetAxis("Mouse X", s.mouseDx * kMouseAxisPerPixel);
    input.SetAxis("Mouse Y", s.mouseDy * kMouseAxisPerPixel);
  }
  if (s.scrolled) input.SetAxis("Mouse ScrollWheel", s.scroll);
  if (s.hasAcceleration) {
    input.SetAcceleration(s.acceleration, true);
  } else if (accelInstance_ < 0) {
    // No accelerometer: Left and Right lean the device half-way, as if tipped by hand. It stays
    // flat once they have been used, and reads as absent before.
    const bool left = std::find(s.heldKeys.begin(), s.heldKeys.end(), Key::LeftArrow) != s.heldKeys.end();
    const bool right = std::find(s.heldKeys.begin(), s.heldKeys.end(), Key::RightArrow) != s.heldKeys.end();
    if (left || right) s.tiltKeysUsed = true;
    if (s.tiltKeysUsed) {
      // Both keys together cancel out to 0. One key gives x = ±0.5 and z = -sqrt(0.75), about
      // -0.866, which keeps the vector's length at 1 g.
      const float lean = (right ? kTiltKeyLean : 0.0f) - (left ? kTiltKeyLean : 0.0f);
      input.SetAcceleration({lean, 0, -std::sqrt(1 - lean * lean)}, false);
    }
  }
}

bool InputFeed::OpenAccelerometer() {
  if (sensor_) return true;
  // Takes the first accelerometer that opens; one that fails to open is passed over.
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    if (SDL_Sensor* sensor = SDL_SensorOpen(i)) {
      sensor_ = sensor;
      // Sensor events carry the instance id, not the device index i, so this is what HandleEvent
      // compares.
      accelInstance_ = SDL_SensorGetInstanceID(sensor);
      return true;
    }
  }
  return false;
}

}  // namespace sl
