#pragma once
// Canvas and CanvasGroup.
//
// A Canvas is the root of an interface tree. Every canvas covers the whole screen; its units are
// chosen so that the 1024 × 576 reference layout fits: scale factor = min(screenW / 1024,
// screenH / 576) pixels per unit, and the canvas measures screen size / scale factor units (so at
// 1024 × 576 it is exactly 1024 × 576; on a wider screen it is wider than 1024). Canvas space has
// its origin at the bottom-left of the screen, like screen pixels. The canvas object's own
// transform is ignored.
//
// A CanvasGroup fades and locks a subtree: alphas multiply down the hierarchy, one
// non-interactable group makes every selectable under it non-interactable, and a group that does
// not block raycasts lets pointer events pass through everything under it. Disabled groups count
// for nothing.

#include <vector>

#include "platform/core/component.h"
#include "platform/math/vector.h"
#include "platform/ui/rect.h"

namespace sl {

class Engine;
class GameObject;

class Canvas : public Component {
 public:
  Canvas();
  ~Canvas() override;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  static constexpr float kReferenceWidth = 1024;
  static constexpr float kReferenceHeight = 576;

  /// Higher draws on top (and is hit first); equal orders keep creation order.
  int sortOrder = 0;

  /// Screen pixels per canvas unit.
  static float ScaleFactor(const Engine& engine);
  /// Canvas size in units.
  static Vector2 Size(const Engine& engine);
  /// {0, 0, Size()}: the rect top-level elements lay out in.
  static Rect CanvasRect(const Engine& engine);
  static Vector2 ScreenToCanvas(const Engine& engine, Vector2 screen);
  static Vector2 CanvasToScreen(const Engine& engine, Vector2 canvas);

  /// Every canvas of the engine, in Engine::FindObjectsOfType order (objects in creation order,
  /// then each object's components in order), disabled ones, those on inactive objects and those
  /// waiting to be destroyed included: the caller picks. The canvases keep this list themselves
  /// as they are made and freed, so hit tests and drawing, several times a frame, need not walk
  /// every object of the scene for its few canvases.
  static std::vector<Canvas*> All(const Engine& engine);
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;  ///< read clamped to 0..1
  bool interactable = true;
  bool blocksRaycasts = true;
};

namespace ui {
/// Product of the alphas of the enabled groups on `object` and above it.
float GroupAlpha(const GameObject& object);
/// False when an enabled group on `object` or above it is not interactable.
bool GroupsAllowInteraction(const GameObject& object);
/// False when an enabled group on `object` or above it does not block raycasts.
bool GroupsAllowRaycasts(const GameObject& object);
}  // namespace ui

}  // namespace sl
