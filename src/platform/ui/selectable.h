#pragma once
// Widgets the pointer drives: Button, Toggle, Slider, Scrollbar.
//
// UIEventSystem (event_system.h) presses a selectable when a pointer goes down over it and
// releases it when that pointer goes up; the release is a click when the pointer is still over
// the same selectable and it is still interactable. Several pointers (fingers) may hold one
// selectable: it is pressed while any of them does, and onPointerDown / onPointerUp mark the
// start and end of that; each finger's own release over it is a click. A selectable that stops being interactable, or
// is disabled or deactivated, while pressed is released without a click (onPointerUp still fires, so a held control
// always sees its end).
//
// How pressed, highlighted or non-interactable widgets look is the drawing layer's business:
// it reads IsPressed() and IsInteractable().

#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/math/vector.h"

namespace sl {

/// One pointer's state as a selectable sees it.
struct PointerEvent {
  int pointerId = 0;       ///< -1 for the mouse, else the touch's fingerId
  Vector2 screenPosition;  ///< pixels, origin bottom-left
  Vector2 canvasPosition;  ///< canvas units
};

class Selectable : public Component {
 public:
  bool interactable = true;

  /// Own flag, enabled on an active object, and every canvas group above allows interaction.
  bool IsInteractable() const;
  bool IsPressed() const { return !presses_.empty(); }
  bool IsPressedBy(int pointerId) const;

  Event<> onPointerDown;
  Event<> onPointerUp;

  // Driven by UIEventSystem.
  void PointerPress(const PointerEvent& e);
  /// Ends that pointer's press; `click` also delivers a click.
  void PointerRelease(const PointerEvent& e, bool click);
  void PointerDrag(const PointerEvent& e);
  /// Ends every press without a click.
  void CancelPresses();
  /// Whether dragging a pointer that pressed this widget belongs to it (sliders) rather than to
  /// a scroll view around it.
  virtual bool HandlesDrag() const { return false; }

  /// Subclasses overriding this must call it: a disabled widget lets go of its pointers.
  void OnDisable() override;

 protected:
  virtual void OnPress(const PointerEvent& /*e*/) {}
  virtual void OnClick(const PointerEvent& /*e*/) {}
  virtual void OnDrag(const PointerEvent& /*e*/) {}

 private:
  std::vector<int> presses_;  // pointer ids holding this widget
};

class Button : public Selectable {
 public:
  Event<> onClick;

 protected:
  void OnClick(const PointerEvent& e) override;
};

class Toggle : public Selectable {
 public:
  Event<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  /// Notifies only on a change.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

 protected:
  void OnClick(const PointerEvent& e) override;

 private:
  bool isOn_ = false;
};

/// Which way a slider or scrollbar's value grows across its rect.
enum class SlideDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  SlideDirection direction = SlideDirection::LeftToRight;
  Event<float> onValueChanged;

  /// Always within the range (and whole when asked), even after the range changed.
  float Value() const { return Constrain(value_); }
  /// Clamps (and rounds); notifies only when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v) { value_ = Constrain(v); }
  /// Where the value sits in the range, 0..1.
  float NormalizedValue() const;
  void SetNormalizedValue(float t);

  bool HandlesDrag() const override { return true; }

 protected:
  void OnPress(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;

 private:
  float Constrain(float v) const;
  void FollowPointer(const PointerEvent& e);
  float value_ = 0;
};

class Scrollbar : public Selectable {
 public:
  /// Handle length as a fraction of the track, 0..1.
  float size = 0.2f;
  SlideDirection direction = SlideDirection::LeftToRight;
  Event<float> onValueChanged;

  float Value() const { return value_; }
  /// Clamped to 0..1; notifies only when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);

  bool HandlesDrag() const override { return true; }

 protected:
  void OnPress(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;

 private:
  void FollowPointer(const PointerEvent& e);
  float value_ = 0;
};

namespace ui {
/// Where a canvas point falls along the widget's UIRect in `direction`: 0 at the start edge, 1 at
/// the end (not clamped). nullopt when the widget has no UIRect or it has no length.
std::optional<float> PositionAlong(const Component& widget, SlideDirection direction, Vector2 canvasPoint);
}  // namespace ui

}  // namespace sl
