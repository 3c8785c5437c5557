/*
 * Maps a 0..1 position per axis to an offset of the content and back, from corners measured afresh
 * in the viewport's space. ReadFromContent derives the position from the layout, Apply moves the
 * content to fit the position, and setters and drags both go through SetNormalizedPosition.
 * LateUpdate reapplies the stored position, so moving the content directly along a scrolling axis
 * does not last.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/ui/ui_rect.h"

namespace sl {

struct ScrollRect::Frame {
  const UIRect* view = nullptr;
  UIRect* content = nullptr;
  Rect viewRect;
  Vector2 contentMin, contentMax;  // bounds of the content's corners, viewport space
};

bool ScrollRect::Measure(Frame& f) const {
  f.content = content.Get();
  f.view = viewport.Get();
  if (!f.view) f.view = gameObject.GetComponent<UIRect>();
  if (!f.content || !f.view || f.content == f.view) return false;
  f.viewRect = f.view->LocalRect();
  bool first = true;
  // Uses the mapped corners, not the content's own rect, so rotated or scaled content is measured
  // by its bounding box in viewport space.
  for (Vector2 corner : f.content->WorldCorners()) {
    const auto p = f.view->CanvasToLocal(corner);
    if (!p) return false;
    if (first) {
      f.contentMin = f.contentMax = *p;
      first = false;
    }
    f.contentMin = {std::min(f.contentMin.x, p->x), std::min(f.contentMin.y, p->y)};
    f.contentMax = {std::max(f.contentMax.x, p->x), std::max(f.contentMax.y, p->y)};
  }
  return true;
}

Vector2 ScrollRect::ScrollableSize() const {
  Frame f;
  if (!Measure(f)) return {};
  return f.contentMax - f.contentMin - f.viewRect.Size();
}

Vector2 ScrollRect::NormalizedPosition() const {
  // A failed measurement leaves known_ false, so a later call tries again.
  if (!known_) ReadFromContent();
  return normalized_;
}

void ScrollRect::ReadFromContent() const {
  Frame f;
  if (!Measure(f)) return;
  const Vector2 hidden = f.contentMax - f.contentMin - f.viewRect.Size();
  // contentMin = viewMin - hidden * n, solved for n.
  auto axis = [](float viewMin, float contentMin, float h) {
    // With a viewport starting at 0, a content minimum of -50 and 200 hidden, this gives 50 / 200
    // = 0.25.
    return std::fabs(h) > 1e-4f ? mathf::Clamp01((viewMin - contentMin) / h) : 0.0f;
  };
  normalized_ = {axis(f.viewRect.XMin(), f.contentMin.x, hidden.x), axis(f.viewRect.YMin(), f.contentMin.y, hidden.y)};
  known_ = true;
}

void ScrollRect::Apply() {
  Frame f;
  if (!Measure(f)) return;
  const Vector2 hidden = f.contentMax - f.contentMin - f.viewRect.Size();
  Vector2 shift;  // viewport space
  // In a viewport from 0 to 100, content 60 wide has hidden = -40, so position 1 puts its left
  // edge at 40 and its right edge at 100.
  if (horizontal) shift.x = f.viewRect.XMin() - hidden.x * normalized_.x - f.contentMin.x;
  if (vertical) shift.y = f.viewRect.YMin() - hidden.y * normalized_.y - f.contentMin.y;
  if (std::fabs(shift.x) < 1e-4f && std::fabs(shift.y) < 1e-4f) return;
  // Carry the shift into the content's parent space, where its local position lives.
  const auto a = f.content->CanvasToParent(f.view->LocalToCanvas({0, 0}));
  // Subtracting two mapped points cancels the translation and leaves the offset alone, turned and
  // scaled for the parent.
  const auto b = f.content->CanvasToParent(f.view->LocalToCanvas(shift));
  if (!a || !b) return;
  f.content->SetAnchoredPosition(f.content->AnchoredPosition() + (*b - *a));
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  // Read before anything is stored: it may still have to come from the layout, and it supplies the
  // value kept for a locked axis or NaN input.
  const Vector2 before = NormalizedPosition();
  auto clean = [](float v, float keep, bool moves) { return !moves || std::isnan(v) ? keep : mathf::Clamp01(v); };
  normalized_ = {clean(p.x, before.x, horizontal), clean(p.y, before.y, vertical)};
  known_ = true;
  // The content moves before listeners are told, so they see it in place.
  Apply();
  if (normalized_ != before) onValueChanged.Invoke(normalized_);
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, NormalizedPosition().y}); }

void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({NormalizedPosition().x, y}); }

void ScrollRect::DragBy(Vector2 canvasDelta) {
  Frame f;
  if (!Measure(f)) return;
  const auto a = f.view->CanvasToLocal({0, 0});
  const auto b = f.view->CanvasToLocal(canvasDelta);
  if (!a || !b) return;
  const Vector2 d = *b - *a;
  const Vector2 hidden = f.contentMax - f.contentMin - f.viewRect.Size();
  Vector2 n = NormalizedPosition();
  // Content that fits cannot be dragged around.
  if (hidden.x > 1e-4f) n.x -= d.x / hidden.x;
  // Dragging up moves the content up and so lowers the position: 50 units with 200 hidden subtract
  // 0.25.
  if (hidden.y > 1e-4f) n.y -= d.y / hidden.y;
  SetNormalizedPosition(n);
}

void ScrollRect::Start() {
  if (!known_) ReadFromContent();
  Apply();
}

void ScrollRect::LateUpdate() { Apply(); }

}  // namespace sl
