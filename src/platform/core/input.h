#pragma once
// Input state as the game reads it during a frame.
//
// The platform (the window's devices, or a headless script) feeds events before the frame runs;
// the engine clears the "this frame" edges at the end of the frame. Pointer and touch positions
// are screen pixels with the origin at the bottom-left. The back key is Escape.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vector.h"

namespace sl {

// One row a group of keys reads better than one key a line.
// clang-format off
enum class Key : std::uint8_t {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl,
  LeftAlt, RightAlt, UpArrow, DownArrow, LeftArrow, RightArrow,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
// clang-format on

/// Key from its name ("Return", "B", "UpArrow"); Key::None when unknown.
Key KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // screen pixels
  Vector2 deltaPosition;  // since the last frame
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Reading (game code).
  bool GetKey(Key k) const { return held_[Index(k)]; }
  bool GetKeyDown(Key k) const { return down_[Index(k)]; }
  bool GetKeyUp(Key k) const { return up_[Index(k)]; }
  bool BackKeyDown() const { return GetKeyDown(Key::Escape); }

  /// Buttons 0 (left, or the first touch), 1 (right), 2 (middle).
  bool GetMouseButton(int b) const { return Valid(b) && mouseHeld_[b]; }
  bool GetMouseButtonDown(int b) const { return Valid(b) && mouseDown_[b]; }
  bool GetMouseButtonUp(int b) const { return Valid(b) && mouseUp_[b]; }
  Vector2 MousePosition() const { return mouse_; }

  const std::vector<Touch>& Touches() const { return touches_; }
  int TouchCount() const { return static_cast<int>(touches_.size()); }

  /// Accelerometer in g, device frame (x right, y up the screen, z out of it); zero when absent
  /// (a desktop's tilt keys may set it while HasAccelerometer() stays false).
  Vector3 Acceleration() const { return acceleration_; }
  bool HasAccelerometer() const { return hasAccelerometer_; }

  /// Named axes ("Mouse X", "Mouse ScrollWheel", ...); 0 for an axis nobody fed.
  float GetAxis(std::string_view name) const;

  // Feeding (platform and headless scripts), before the frame.
  void PressKey(Key k);
  void ReleaseKey(Key k);
  void SetMousePosition(Vector2 p) { mouse_ = p; }
  void PressMouse(int button);
  void ReleaseMouse(int button);
  /// Replaces the touch list for this frame.
  void SetTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
  void SetAcceleration(Vector3 a, bool present = true) {
    acceleration_ = a;
    hasAccelerometer_ = present;
  }
  /// Axes fed each frame (mouse motion, scroll) reset to 0 at the end of the frame;
  /// persistent ones (a held tilt key's axis) keep their value until set again.
  void SetAxis(std::string_view name, float value, bool perFrame = true);

  /// Clears the edges of this frame and the per-frame axes; called by the engine.
  void EndFrame();

 private:
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
  static bool Valid(int b) { return b >= 0 && b < 3; }

  std::array<bool, kKeys> held_{}, down_{}, up_{};
  std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  Vector2 mouse_;
  std::vector<Touch> touches_;
  Vector3 acceleration_;
  bool hasAccelerometer_ = false;
  std::map<std::string, float, std::less<>> axes_;
  std::vector<std::string> perFrameAxes_;
};

}  // namespace sl
