/*
 * Tracks which pointers hold a widget and turns their presses, drags and clicks into events and
 * value changes. The base class keeps the pointer ids and calls the OnPress, OnDrag and OnClick
 * hooks; Button and Toggle react to the click, while Slider and Scrollbar convert the pointer's
 * place along their rect. A press must come before a drag or release with the same id, as unknown
 * ids are ignored. Values are stored before their listeners run.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_rect.h"

namespace sl {

// ---------------------------------------------------------------- Selectable

bool Selectable::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && !gameObject.IsDestroyPending() &&
         ui::GroupsAllowInteraction(gameObject);
}

bool Selectable::IsPressedBy(int pointerId) const {
  return std::find(presses_.begin(), presses_.end(), pointerId) != presses_.end();
}

void Selectable::PointerPress(const PointerEvent& e) {
  if (IsPressedBy(e.pointerId)) return;
  // Taken before the id is added: a second finger finds the list filled and raises no second
  // onPointerDown, yet still reaches OnPress.
  const bool first = presses_.empty();
  presses_.push_back(e.pointerId);
  if (first) onPointerDown.Invoke();
  OnPress(e);
}

void Selectable::PointerRelease(const PointerEvent& e, bool click) {
  if (!IsPressedBy(e.pointerId)) return;
  // The id goes first, so when the last pointer leaves, onPointerUp listeners already see the
  // widget unpressed. The click comes after them.
  std::erase(presses_, e.pointerId);
  if (presses_.empty()) onPointerUp.Invoke();
  if (click) OnClick(e);
}

void Selectable::PointerDrag(const PointerEvent& e) {
  if (IsPressedBy(e.pointerId)) OnDrag(e);
}

void Selectable::CancelPresses() {
  if (presses_.empty()) return;
  // Cleared before notifying, so a listener that cancels again returns early, and a later release
  // of these pointers finds no id and gives no click.
  presses_.clear();
  onPointerUp.Invoke();
}

void Selectable::OnDisable() { CancelPresses(); }

// ---------------------------------------------------------------- Button, Toggle

void Button::OnClick(const PointerEvent&) { onClick.Invoke(); }

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged.Invoke(isOn_);
}

void Toggle::OnClick(const PointerEvent&) { SetIsOn(!isOn_); }

// ---------------------------------------------------------------- Slider

float Slider::Constrain(float v) const {
  // The ends may be set in either order, so they are sorted before clamping. NaN falls to the
  // lower one.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = mathf::Clamp(v, lo, hi);
  // Rounding could step outside a range with fractional ends; clamp again.
  if (wholeNumbers) v = mathf::Clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

void Slider::SetValue(float v) {
  const float next = Constrain(v);
  // Compares with the constrained reading: with a range from 0, 10 stored and maxValue lowered to
  // 5, SetValue(7) gives 5, which Value() already returned, so 5 is stored without an event.
  if (next == Value()) {
    value_ = next;
    return;
  }
  value_ = next;
  onValueChanged.Invoke(next);
}

float Slider::NormalizedValue() const { return mathf::InverseLerp(minValue, maxValue, Value()); }

void Slider::SetNormalizedValue(float t) { SetValue(mathf::Lerp(minValue, maxValue, t)); }

void Slider::FollowPointer(const PointerEvent& e) {
  if (const auto t = ui::PositionAlong(*this, direction, e.canvasPosition)) SetNormalizedValue(mathf::Clamp01(*t));
}

void Slider::OnPress(const PointerEvent& e) { FollowPointer(e); }

void Slider::OnDrag(const PointerEvent& e) { FollowPointer(e); }

// ---------------------------------------------------------------- Scrollbar

void Scrollbar::SetValue(float v) {
  // NaN compares unequal even to itself and would notify on repeated calls, so it becomes 0.
  const float next = std::isnan(v) ? 0.0f : mathf::Clamp01(v);
  if (next == value_) return;
  value_ = next;
  onValueChanged.Invoke(next);
}

void Scrollbar::SetValueWithoutNotify(float v) { value_ = std::isnan(v) ? 0.0f : mathf::Clamp01(v); }

// With a handle of 0.2, a pointer at 0.5 gives (0.5 - 0.1) / 0.8 = 0.5 and one at 0.1 gives 0.
// Nearer the ends, SetValue clamps.
void Scrollbar::FollowPointer(const PointerEvent& e) {
  const auto t = ui::PositionAlong(*this, direction, e.canvasPosition);
  const float handle = mathf::Clamp01(size);
  if (!t || handle >= 1) return;  // a handle filling the track has nowhere to go
  // The handle's centre follows the pointer; its travel is the track minus its own length.
  SetValue((*t - handle * 0.5f) / (1 - handle));
}

void Scrollbar::OnPress(const PointerEvent& e) { FollowPointer(e); }

void Scrollbar::OnDrag(const PointerEvent& e) { FollowPointer(e); }

// ---------------------------------------------------------------- helpers

std::optional<float> ui::PositionAlong(const Component& widget, SlideDirection direction, Vector2 canvasPoint) {
  const UIRect* rect = widget.gameObject.GetComponent<UIRect>();
  if (!rect) return std::nullopt;
  const auto local = rect->CanvasToLocal(canvasPoint);
  if (!local) return std::nullopt;
  const Rect r = rect->LocalRect();
  const bool horizontal = direction == SlideDirection::LeftToRight || direction == SlideDirection::RightToLeft;
  const float length = horizontal ? r.width : r.height;
  // Negated so that a NaN length is refused too, along with one too small to divide by.
  if (!(std::fabs(length) > 1e-6f)) return std::nullopt;
  const float t = horizontal ? (local->x - r.x) / r.width : (local->y - r.y) / r.height;
  // For a rect starting at -50 and 200 wide, local x 100 is 0.75, or 0.25 when reversed.
  const bool reversed = direction == SlideDirection::RightToLeft || direction == SlideDirection::TopToBottom;
  return reversed ? 1 - t : t;
}

}  // namespace sl
