#pragma once
// ScrollRect: a viewport showing part of a larger content rect.
//
// The normalised position says which part: (0, 0) shows the content's bottom-left corner,
// (1, 1) its top-right. Along an axis where the content is smaller than the viewport, 0 aligns
// it with the viewport's left / bottom edge and 1 with its right / top edge. The content is moved
// (its local position) to match whenever the position is set, and again every LateUpdate so a
// content that grows keeps its place. Dragging a pointer that went down inside it scrolls it
// (see UIEventSystem::dragThreshold). Until something sets it, the position is read from where
// the content was authored.

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"

namespace sl {

class UIRect;

class ScrollRect : public Component {
 public:
  Ref<UIRect> content;
  /// The visible window; unset means this object's own UIRect.
  Ref<UIRect> viewport;
  bool horizontal = true;
  bool vertical = true;
  Event<Vector2> onValueChanged;

  Vector2 NormalizedPosition() const;
  /// Clamped to 0..1 per axis; axes that do not scroll keep their value. Notifies on change.
  void SetNormalizedPosition(Vector2 p);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float x);
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);

  /// Content size minus viewport size per axis (negative when the content is smaller), units.
  Vector2 ScrollableSize() const;
  /// Scrolls as if the content were dragged by `canvasDelta` (canvas units).
  void DragBy(Vector2 canvasDelta);

  void Start() override;
  void LateUpdate() override;

 private:
  struct Frame;  // content bounds and viewport rect in the viewport's space
  bool Measure(Frame& out) const;
  void ReadFromContent() const;
  void Apply();

  // Filled lazily from the authored content on first read.
  mutable Vector2 normalized_;
  mutable bool known_ = false;
};

}  // namespace sl
