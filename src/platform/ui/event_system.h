#pragma once
// Draw order, hit testing and the pointer → widget system.
//
// Draw order: enabled canvases on active objects by sortOrder (equal orders by creation order);
// inside a canvas, depth-first pre-order by sibling order, so later siblings and children draw
// over earlier ones. A Canvas nested in another canvas's tree is drawn as a tree of its own, by
// its own sortOrder.
//
// Hit testing takes the topmost graphic with raycastTarget whose rect contains the point (only
// inside the modal panel while one is up, platform/ui/modal.h). Canvas
// groups with blocksRaycasts off hide their subtree from it (their alpha does not), and a
// RectMask above a graphic limits it to the mask's rect. The widget that handles a hit is the
// nearest enabled Selectable at or above the hit object; a non-interactable one swallows it.
//
// Pointers: the mouse (button 0, pointer id -1) and every touch by its fingerId (>= 0), each
// on its own. A mouse press on a frame where a touch began is taken as the platform's mirror of
// that touch and ignored.

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"
#include "platform/ui/selectable.h"

namespace sl {

class Graphic;
class ScrollRect;

/// Enabled graphics on active objects in the order they are drawn (each graphic's
/// EffectiveColor() gives its colour with the groups' alpha applied). Graphics outside any
/// canvas or without a UIRect, and objects being destroyed, are left out.
std::vector<Graphic*> DrawList(const Engine& engine);

/// Topmost graphic hit at a screen point (pixels), or nullptr.
Graphic* Raycast(const Engine& engine, Vector2 screenPoint);

namespace ui {
/// Nearest enabled Selectable at or above `object`.
Selectable* HandlerFor(const GameObject& object);
}  // namespace ui

class UIEventSystem : public EngineSystem {
 public:
  static constexpr int kMousePointer = -1;

  explicit UIEventSystem(Engine& engine) : engine_(engine) {}

  /// Screen pixels a pointer must travel before a press inside a scroll view turns into
  /// scrolling (which cancels the press on a button under it).
  float dragThreshold = 10;

  /// Whether an interface graphic would catch a pointer at this screen point.
  bool PointerOverUI(Vector2 screen) const;
  /// The selectable a pointer is holding, or nullptr.
  Selectable* PressedBy(int pointerId) const;

  void BeforeFrame() override;

 private:
  struct Press {
    int pointerId;
    Ref<Selectable> target;  // cleared when the press is given up
    Ref<ScrollRect> scroll;  // scroll view that can take the drag over
    Vector2 pressScreen;
    Vector2 lastScreen;
    bool scrolling = false;
  };

  PointerEvent MakeEvent(int pointerId, Vector2 screen) const;
  Press* Find(int pointerId);
  void Down(int pointerId, Vector2 screen);
  void Move(int pointerId, Vector2 screen);
  void Up(int pointerId, Vector2 screen, bool canceled);
  void DropInvalidTargets();

  Engine& engine_;
  std::vector<Press> presses_;
};

}  // namespace sl
