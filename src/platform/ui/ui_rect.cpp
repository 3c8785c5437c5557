/*
 * Computes where a rect lies on the canvas from its anchors, pivot, size and local transform.
 * Placement climbs through the layout parents to the canvas, then composes the maps on the way
 * back down; of all this, just the rotation and scale axes are cached. The point conversions and
 * the hit test rest on these maps. Converting back from canvas units can fail, hence the optional
 * results.
 */
#include "platform/ui/ui_rect.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"

namespace sl {

// Solves p = (a*x + c*y + tx, b*x + d*y + ty) for x and y. A scale of 2 with a shift of (10, 0)
// takes (30, 4) back to (10, 2). A map flattened by a zero scale has no inverse.
std::optional<Vector2> Affine2::Invert(Vector2 p) const {
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return std::nullopt;
  const float x = p.x - tx, y = p.y - ty;
  return Vector2{(d * x - c * y) / det, (-b * x + a * y) / det};
}

UIPlacement UIPlacement::OfCanvas(const Engine& engine) { return {Affine2{}, Canvas::CanvasRect(engine)}; }

bool UIPlacement::Contains(Vector2 canvasPoint) const {
  const auto local = toCanvas.Invert(canvasPoint);
  return local && rect.Contains(*local);
}

namespace {

// In a parent spanning 0 to 800, anchors 0.25 and 0.75 give 200 and 600, a pivot of 0.5 picks 400
// between them, and the anchored position is added to that.
Vector2 PivotInParent(const UIRect& r, const Rect& parent) {
  const Vector2 amin{parent.x + parent.width * r.anchorMin.x, parent.y + parent.height * r.anchorMin.y};
  const Vector2 amax{parent.x + parent.width * r.anchorMax.x, parent.y + parent.height * r.anchorMax.y};
  const Vector2 reference{amin.x + (amax.x - amin.x) * r.pivot.x, amin.y + (amax.y - amin.y) * r.pivot.y};
  return reference + r.AnchoredPosition();
}

// What `r` lays out in.
UIPlacement ParentPlacement(const UIRect& r) {
  const UIRect* p = r.LayoutParent();
  return p ? p->Placement() : UIPlacement::OfCanvas(r.GetEngine());
}

Affine2 ParentToCanvasMap(const UIRect& r) {
  const UIRect* p = r.LayoutParent();
  return p ? p->Placement().toCanvas : Affine2{};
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

// Covers the parent whatever the pivot is, but leaves rotation and scale as they were.
void UIRect::StretchToParent() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  SetAnchoredPosition({0, 0});
}

// Looks one level up: an immediate parent that lacks a UIRect or carries the Canvas means layout
// in the canvas rect.
UIRect* UIRect::LayoutParent() const {
  const Transform* parent = transform.Parent();
  if (!parent || parent->gameObject.GetComponent<Canvas>()) return nullptr;
  return parent->gameObject.GetComponent<UIRect>();
}

UIPlacement UIRect::PlacedIn(const UIPlacement& parent) const {
  const Rect& p = parent.rect;
  const Vector2 size{p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                     p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
  // Own space → the parent's: scale, turn, then move to the pivot point.
  if (!axesKnown_ || axesVersion_ != transform.Version()) {
    // Just x and y of the turned axes are kept, so a 60 degree turn about the y axis halves the
    // width on the canvas.
    const Quaternion q = transform.LocalRotation();
    const Vector3 s = transform.LocalScale();
    const Vector3 ex = q * Vector3(s.x, 0, 0);
    const Vector3 ey = q * Vector3(0, s.y, 0);
    axes_[0] = ex.x;
    axes_[1] = ex.y;
    axes_[2] = ey.x;
    axes_[3] = ey.y;
    axesVersion_ = transform.Version();
    axesKnown_ = true;
  }
  // Stays outside the cached part, because the version check does not cover anchors, pivot or the
  // parent's rect. The local origin is the pivot, so scale and rotation act around it.
  const Vector2 at = PivotInParent(*this, p);
  return {parent.toCanvas.Then({axes_[0], axes_[1], axes_[2], axes_[3], at.x, at.y}),
          {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}};
}

UIPlacement UIRect::Placement() const { return PlacedIn(ParentPlacement(*this)); }

Rect UIRect::ParentRect() const { return ParentPlacement(*this).rect; }

Rect UIRect::LocalRect() const { return Placement().rect; }

Vector2 UIRect::LocalToCanvas(Vector2 local) const { return Placement().toCanvas.Apply(local); }

std::optional<Vector2> UIRect::CanvasToLocal(Vector2 canvas) const { return Placement().toCanvas.Invert(canvas); }

Vector2 UIRect::ParentToCanvas(Vector2 parentPoint) const { return ParentToCanvasMap(*this).Apply(parentPoint); }

std::optional<Vector2> UIRect::CanvasToParent(Vector2 canvas) const { return ParentToCanvasMap(*this).Invert(canvas); }

std::array<Vector2, 4> UIRect::WorldCorners() const {
  // One climb to the canvas serves the four corners, which run bottom left, top left, top right,
  // bottom right in the rect's own space.
  const UIPlacement placed = Placement();
  const Affine2& m = placed.toCanvas;
  const Rect& r = placed.rect;
  return {m.Apply({r.XMin(), r.YMin()}), m.Apply({r.XMin(), r.YMax()}), m.Apply({r.XMax(), r.YMax()}),
          m.Apply({r.XMax(), r.YMin()})};
}

bool UIRect::Contains(Vector2 canvasPoint) const { return Placement().Contains(canvasPoint); }

}  // namespace sl
