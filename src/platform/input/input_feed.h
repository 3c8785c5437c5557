#pragma once
// Device input → sl::Input. The window hands every event it polls to an InputFeed, which turns
// keys, mouse, touch fingers and the accelerometer into the engine's Input state for the frame.
//
//   feed.BeginFrame();                          // before polling
//   while (poll(&event)) feed.HandleEvent(&event, input);
//   feed.EndFrame(input);                       // publishes touches, mouse axes, tilt
//
// Events arrive as `const void*` pointing at an SDL_Event, so no backend type reaches a header.
// Positions: the window's points (origin top-left) become screen pixels with the origin at the
// bottom-left, scaled by pixels per point on high-density screens (SetScreen).
//
// Axes fed every frame (0 on a frame without motion):
//   "Mouse X", "Mouse Y"   pointer motion in pixels × 0.1 (right and up are positive)
//   "Mouse ScrollWheel"    0.1 per wheel notch (away from the user is positive)
// The accelerometer reads gravity's direction in g: a phone lying face up reads (0, 0, -1), and
// tilting it with the right edge down makes x positive.
// Without an accelerometer, the Left and Right keys tip the device by kTiltKeyLean g to that side
// while held (it reads flat between presses, and zero with HasAccelerometer() false until used).
// The first touch also moves the mouse (the platform's mirror of it), as Input expects.
// A finger that goes down and up between two frames reports Began on one frame and Ended on
// the next, so the game always sees both.

#include <cstdint>
#include <memory>

#include "platform/core/input.h"

namespace sl {

/// Platform key code (an SDL_Keycode value) → Key; Key::None for keys the game has no name for.
/// Layout-aware: the key that types "a" is Key::A whatever its position.
Key KeyFromKeycode(std::int32_t keycode);

class InputFeed {
 public:
  static constexpr float kMouseAxisPerPixel = 0.1f;
  static constexpr float kScrollAxisPerNotch = 0.1f;
  static constexpr float kTiltKeyLean = 0.5f;

  InputFeed();
  ~InputFeed();
  InputFeed(const InputFeed&) = delete;
  InputFeed& operator=(const InputFeed&) = delete;

  /// The window's size in points and its drawable size in pixels.
  void SetScreen(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

  void BeginFrame();
  /// Returns true when the event was input and has been applied.
  bool HandleEvent(const void* sdlEvent, Input& input);
  void EndFrame(Input& input);

  /// Lets go of every held key and button and cancels the touches (the window lost focus).
  void ReleaseAll(Input& input);

  /// Opens the device's accelerometer when it has one; needs SDL's sensor subsystem. Returns
  /// whether one was found. Without one, Input reports no accelerometer.
  bool OpenAccelerometer();
  /// Closes it again; call before SDL's sensor subsystem shuts down.
  void CloseAccelerometer();
  /// Which sensor instance feeds tilt (tests set it to match their hand-made events); -1 none.
  void SetAccelerometerInstance(std::int32_t instanceId) { accelInstance_ = instanceId; }

 private:
  struct State;
  std::unique_ptr<State> s_;
  std::int32_t accelInstance_ = -1;
  void* sensor_ = nullptr;  // the opened SDL_Sensor
};

}  // namespace sl
