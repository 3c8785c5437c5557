#pragma once
// UIRect: the layout of one interface element.
//
// The element's parent rect is the rect of its parent object's UIRect, or the canvas rect when
// the parent has none, is the Canvas object, or there is no parent. In the parent's space:
//   anchor rect  = parent rect × anchors (anchorMin..anchorMax, 0..1 of the parent)
//   size         = anchor rect size + sizeDelta
//   pivot point  = anchor reference point (the anchor rect lerped by the pivot)
//                  + the transform's local position (x, y)
// The element's own space has its pivot at the origin; the transform's rotation about z and its
// local scale turn and scale it around the pivot. Those apply through the whole chain, so
// hit tests under a rotated or scaled parent follow what is drawn.
//
//   point anchors (min == max):  sizeDelta is the size, local position the offset from the anchor
//   stretch (min 0, max 1):      sizeDelta is how much bigger than the parent (negative: margins)

#include <array>
#include <optional>

#include "platform/core/component.h"
#include "platform/math/vector.h"
#include "platform/ui/rect.h"

namespace sl {

class UIRect : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 sizeDelta{100, 100};

  /// The transform's local x and y: the pivot's offset from the anchor reference point.
  Vector2 AnchoredPosition() const;
  void SetAnchoredPosition(Vector2 p);
  /// Fills the parent: anchors 0..1, no size delta, no offset.
  void StretchToParent();

  /// The UIRect this element lays out in; nullptr when it lays out in the canvas rect.
  UIRect* LayoutParent() const;
  /// The parent rect, in the parent's own space (the canvas rect for top-level elements).
  Rect ParentRect() const;
  /// This element's rect in its own space (pivot at the origin).
  Rect LocalRect() const;
  Vector2 Size() const { return LocalRect().Size(); }

  /// Own space → canvas units, and back (nullopt when a scale of zero collapses the element).
  Vector2 LocalToCanvas(Vector2 local) const;
  std::optional<Vector2> CanvasToLocal(Vector2 canvas) const;
  /// The parent's space (where ParentRect lives) → canvas units, and back.
  Vector2 ParentToCanvas(Vector2 parentPoint) const;
  std::optional<Vector2> CanvasToParent(Vector2 canvas) const;

  /// Corners in canvas units: bottom-left, top-left, top-right, bottom-right (of the unturned
  /// rect; after rotation they are simply carried along).
  std::array<Vector2, 4> WorldCorners() const;
  /// Whether a canvas point falls inside the element as drawn.
  bool Contains(Vector2 canvasPoint) const;
};

/// Clips hits on everything under it to its own UIRect (scroll views' viewports). The renderer
/// clips drawing the same way.
class RectMask : public Component {};

}  // namespace sl
