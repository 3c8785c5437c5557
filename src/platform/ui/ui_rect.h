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
#include <cstdint>
#include <optional>

#include "platform/core/component.h"
#include "platform/math/vector.h"
#include "platform/ui/rect.h"

namespace sl {

class Engine;

/// 2-D affine map: p' = (a x + c y + tx, b x + d y + ty).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// this ∘ o: apply o first.
  Affine2 Then(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  /// nullopt when the map collapses the plane (a scale of zero).
  std::optional<Vector2> Invert(Vector2 p) const;
};

/// Where an element lies: the map from its own space to canvas units, and its rect in its own
/// space. A walk down a canvas tree hands each element's placement to its children
/// (UIRect::PlacedIn), so each element costs one step instead of a walk up its parent chain.
struct UIPlacement {
  Affine2 toCanvas;
  Rect rect;

  /// What a top-level element lays out in: the canvas rect, in canvas units.
  static UIPlacement OfCanvas(const Engine& engine);
  /// Whether a canvas point falls inside the rect as placed.
  bool Contains(Vector2 canvasPoint) const;
};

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

  /// This element's placement (walks up the layout parents).
  UIPlacement Placement() const;
  /// This element's placement given what it lays out in: its layout parent's Placement(), or
  /// UIPlacement::OfCanvas when it has no layout parent. The same figures as Placement(), bit for
  /// bit, for walks that come down the tree.
  UIPlacement PlacedIn(const UIPlacement& parent) const;

 private:
  // The turn and scale of the own space's axes (its transform's local rotation and scale), kept
  // for the transform version they were worked out at: hit tests place the same standing elements
  // over and over. Any change of the local pose raises the version.
  mutable float axes_[4] = {1, 0, 0, 1};
  mutable std::uint64_t axesVersion_ = 0;
  mutable bool axesKnown_ = false;
};

/// Clips hits on everything under it to its own UIRect (scroll views' viewports). The renderer
/// clips drawing the same way.
class RectMask : public Component {};

}  // namespace sl
