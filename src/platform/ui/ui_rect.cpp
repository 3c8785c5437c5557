#include "platform/ui/ui_rect.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"

namespace sl {

namespace {

// 2-D affine map: p' = (a x + c y + tx, b x + d y + ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // this ∘ o: apply o first.
  Affine Then(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  std::optional<Vector2> Invert(Vector2 p) const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return std::nullopt;
    const float x = p.x - tx, y = p.y - ty;
    return Vector2{(d * x - c * y) / det, (-b * x + a * y) / det};
  }
};

// The element's own space → its parent's space: scale, turn, then move to the pivot point.
Affine OwnToParent(const UIRect& r, Vector2 pivotInParent) {
  const Quaternion q = r.transform.LocalRotation();
  const Vector3 s = r.transform.LocalScale();
  const Vector3 ex = q * Vector3(s.x, 0, 0);
  const Vector3 ey = q * Vector3(0, s.y, 0);
  return {ex.x, ex.y, ey.x, ey.y, pivotInParent.x, pivotInParent.y};
}

Vector2 PivotInParent(const UIRect& r, const Rect& parent) {
  const Vector2 amin{parent.x + parent.width * r.anchorMin.x, parent.y + parent.height * r.anchorMin.y};
  const Vector2 amax{parent.x + parent.width * r.anchorMax.x, parent.y + parent.height * r.anchorMax.y};
  const Vector2 reference{amin.x + (amax.x - amin.x) * r.pivot.x, amin.y + (amax.y - amin.y) * r.pivot.y};
  return reference + r.AnchoredPosition();
}

Affine ParentToCanvasMap(const UIRect& r);

Affine OwnToCanvasMap(const UIRect& r) {
  return ParentToCanvasMap(r).Then(OwnToParent(r, PivotInParent(r, r.ParentRect())));
}

Affine ParentToCanvasMap(const UIRect& r) {
  const UIRect* p = r.LayoutParent();
  return p ? OwnToCanvasMap(*p) : Affine{};
}

}  // namespace

Vector2 UIRect::AnchoredPosition() const {
  const Vector3 p = transform.LocalPosition();
  return {p.x, p.y};
}

void UIRect::SetAnchoredPosition(Vector2 p) {
  const Vector3 old = transform.LocalPosition();
  transform.SetLocalPosition({p.x, p.y, old.z});
}

void UIRect::StretchToParent() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  SetAnchoredPosition({0, 0});
}

UIRect* UIRect::LayoutParent() const {
  const Transform* parent = transform.Parent();
  if (!parent || parent->gameObject.GetComponent<Canvas>()) return nullptr;
  return parent->gameObject.GetComponent<UIRect>();
}

Rect UIRect::ParentRect() const {
  const UIRect* p = LayoutParent();
  return p ? p->LocalRect() : Canvas::CanvasRect(GetEngine());
}

Rect UIRect::LocalRect() const {
  const Rect parent = ParentRect();
  const Vector2 size{parent.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                     parent.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 UIRect::LocalToCanvas(Vector2 local) const { return OwnToCanvasMap(*this).Apply(local); }

std::optional<Vector2> UIRect::CanvasToLocal(Vector2 canvas) const { return OwnToCanvasMap(*this).Invert(canvas); }

Vector2 UIRect::ParentToCanvas(Vector2 parentPoint) const { return ParentToCanvasMap(*this).Apply(parentPoint); }

std::optional<Vector2> UIRect::CanvasToParent(Vector2 canvas) const { return ParentToCanvasMap(*this).Invert(canvas); }

std::array<Vector2, 4> UIRect::WorldCorners() const {
  const Affine m = OwnToCanvasMap(*this);
  const Rect r = LocalRect();
  return {m.Apply({r.XMin(), r.YMin()}), m.Apply({r.XMin(), r.YMax()}), m.Apply({r.XMax(), r.YMax()}),
          m.Apply({r.XMax(), r.YMin()})};
}

bool UIRect::Contains(Vector2 canvasPoint) const {
  const auto local = CanvasToLocal(canvasPoint);
  return local && LocalRect().Contains(*local);
}

}  // namespace sl
