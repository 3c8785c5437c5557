#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/modal.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/ui_rect.h"

namespace sl {

namespace {

void CollectGraphics(const GameObject& object, bool root, std::vector<Graphic*>& out) {
  if (!object.ActiveInHierarchy() || object.IsDestroyPending()) return;
  if (!root && object.GetComponent<Canvas>()) return;  // a nested canvas draws as its own tree
  for (Graphic* g : object.GetComponents<Graphic>())
    if (g->IsEnabled() && g->GetUIRect()) out.push_back(g);
  for (const Transform* child : object.transform.Children()) CollectGraphics(child->gameObject, false, out);
}

// Every RectMask strictly above the graphic must contain the point too.
bool InsideMasks(const Graphic& g, Vector2 canvasPoint) {
  for (const Transform* t = g.transform.Parent(); t; t = t->Parent()) {
    const RectMask* mask = t->gameObject.GetComponent<RectMask>();
    if (!mask || !mask->IsEnabled()) continue;
    const UIRect* r = t->gameObject.GetComponent<UIRect>();
    if (r && !r->Contains(canvasPoint)) return false;
  }
  return true;
}

ScrollRect* ScrollerFor(const GameObject& object) {
  for (const Transform* t = &object.transform; t; t = t->Parent())
    for (ScrollRect* s : t->gameObject.GetComponents<ScrollRect>())
      if (s->IsEnabled()) return s;
  return nullptr;
}

}  // namespace

namespace {
/// Enabled canvases in drawing order.
std::vector<Canvas*> DrawnCanvases(const Engine& engine) {
  // The canvases FindObjectsOfType<Canvas>() would give, without walking every object.
  std::vector<Canvas*> canvases = Canvas::All(engine);
  std::erase_if(canvases, [](const Canvas* c) {
    return !c->IsEnabled() || c->IsDestroyPending() || !c->gameObject.ActiveInHierarchy();
  });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return canvases;
}
}  // namespace

std::vector<Graphic*> DrawList(const Engine& engine) {
  std::vector<Graphic*> out;
  for (const Canvas* c : DrawnCanvases(engine)) CollectGraphics(c->gameObject, true, out);
  return out;
}

namespace {

// For a raycast target whose rect contains the point: what else may keep it from being hit.
bool Hits(const Engine& engine, const Graphic& g, Vector2 canvasPoint) {
  if (!ui::InputReaches(engine, g.gameObject)) return false;  // under a modal panel
  return ui::GroupsAllowRaycasts(g.gameObject) && InsideMasks(g, canvasPoint);
}

// An element's placement, worked out the first time something asks: most elements on a hit
// test's way (labels, bare containers) never need their own, only their children might. Each
// is placed from its parent's, so the figures are those of UIRect::Placement(), bit for bit.
class LazyPlacement {
 public:
  explicit LazyPlacement(const UIPlacement& known) : value_(known), known_(true) {}
  LazyPlacement(const UIRect& rect, const LazyPlacement& in) : rect_(&rect), in_(&in) {}

  const UIPlacement& Get() const {
    if (!known_) {
      value_ = rect_->PlacedIn(in_->Get());
      known_ = true;
    }
    return value_;
  }

 private:
  const UIRect* rect_ = nullptr;
  const LazyPlacement* in_ = nullptr;
  mutable UIPlacement value_;
  mutable bool known_ = false;
};

// What a hit test walks down a canvas tree with: the placement the current object's UIRect
// lays out in, and the canvas's own.
struct HitFrame {
  const LazyPlacement& parent;
  const LazyPlacement& canvas;
};

// CollectGraphics backwards (children last to first, then the object's own graphics last to
// first), stopping at the first hit: the topmost, without listing everything under it. Each
// element is placed at most once, from its parent's placement handed down.
Graphic* TopmostHit(const Engine& engine, const GameObject& object, bool root, HitFrame frame, Vector2 canvasPoint) {
  if (!object.ActiveInHierarchy() || object.IsDestroyPending()) return nullptr;
  const bool isCanvas = object.GetComponent<Canvas>() != nullptr;
  if (!root && isCanvas) return nullptr;
  const UIRect* rect = object.GetComponent<UIRect>();
  const auto& children = object.transform.Children();
  Graphic* first = rect ? object.GetComponent<Graphic>() : nullptr;
  if (children.empty() && !first) return nullptr;
  // Unused (and never placed) without a UIRect.
  const LazyPlacement placed = rect ? LazyPlacement(*rect, frame.parent) : LazyPlacement(UIPlacement{});
  // Children lay out in this element, or in the canvas when it has no UIRect or is the canvas.
  const HitFrame inner{rect && !isCanvas ? placed : frame.canvas, frame.canvas};
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const GameObject& child = (*it)->gameObject;
    if (!child.ActiveInHierarchy()) continue;  // hidden panels and dial marks: most of a HUD
    if (Graphic* g = TopmostHit(engine, child, false, inner, canvasPoint)) return g;
  }
  if (!first) return nullptr;
  // GetComponents<Graphic>() backwards, without making the list (the object is not dying, so
  // neither is any of its components unless destroyed on its own). Nothing before the first
  // graphic is one, and the type test is the cost of the walk: it stops there.
  const auto& components = object.Components();
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    Component* c = it->get();
    auto* g = c == first ? first : dynamic_cast<Graphic*>(c);
    if (g && !g->IsDestroyPending() && g->IsEnabled() && g->raycastTarget) {
      // Every graphic here shares the element's rect: missed by one, missed by all.
      if (!placed.Get().Contains(canvasPoint)) return nullptr;
      if (Hits(engine, *g, canvasPoint)) return g;
    }
    if (c == first) break;
  }
  return nullptr;
}

}  // namespace

Graphic* Raycast(const Engine& engine, Vector2 screenPoint) {
  const Vector2 p = Canvas::ScreenToCanvas(engine, screenPoint);
  const std::vector<Canvas*> canvases = DrawnCanvases(engine);
  const UIPlacement whole = UIPlacement::OfCanvas(engine);
  // The last graphic of DrawList(engine) that the point hits.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    const GameObject& root = (*it)->gameObject;
    const UIRect* rect = root.GetComponent<UIRect>();
    const UIRect* layoutParent = rect ? rect->LayoutParent() : nullptr;
    const LazyPlacement canvas(whole);
    const LazyPlacement parent(layoutParent ? layoutParent->Placement() : whole);
    if (Graphic* g = TopmostHit(engine, root, true, {parent, canvas}, p)) return g;
  }
  return nullptr;
}

Selectable* ui::HandlerFor(const GameObject& object) {
  for (const Transform* t = &object.transform; t; t = t->Parent())
    for (Selectable* s : t->gameObject.GetComponents<Selectable>())
      if (s->IsEnabled()) return s;
  return nullptr;
}

// ---------------------------------------------------------------- UIEventSystem

bool UIEventSystem::PointerOverUI(Vector2 screen) const { return Raycast(engine_, screen) != nullptr; }

Selectable* UIEventSystem::PressedBy(int pointerId) const {
  for (const Press& p : presses_)
    if (p.pointerId == pointerId) return p.target.Get();
  return nullptr;
}

PointerEvent UIEventSystem::MakeEvent(int pointerId, Vector2 screen) const {
  return {pointerId, screen, Canvas::ScreenToCanvas(engine_, screen)};
}

UIEventSystem::Press* UIEventSystem::Find(int pointerId) {
  for (Press& p : presses_)
    if (p.pointerId == pointerId) return &p;
  return nullptr;
}

void UIEventSystem::DropInvalidTargets() {
  for (Press& p : presses_) {
    Selectable* s = p.target.Get();
    if (!s) continue;  // destroyed: nothing left to tell
    if (!s->IsPressedBy(p.pointerId)) {
      p.target = nullptr;  // it let go by itself (disabled, cancelled)
    } else if (!s->IsInteractable()) {
      p.target = nullptr;
      s->PointerRelease(MakeEvent(p.pointerId, p.lastScreen), false);
    }
  }
}

void UIEventSystem::Down(int pointerId, Vector2 screen) {
  if (Find(pointerId)) Up(pointerId, screen, true);  // a pointer we never saw end
  Press press{pointerId, nullptr, nullptr, screen, screen};
  if (Graphic* hit = Raycast(engine_, screen)) {
    press.scroll = ScrollerFor(hit->gameObject);
    if (ScrollRect* s = press.scroll.Get(); s && !ui::GroupsAllowInteraction(s->gameObject)) press.scroll = nullptr;
    Selectable* handler = ui::HandlerFor(hit->gameObject);
    if (handler && handler->IsInteractable()) press.target = handler;
  }
  presses_.push_back(press);
  // Listeners run last: they may change anything, including what this system holds.
  if (Selectable* s = press.target.Get()) s->PointerPress(MakeEvent(pointerId, screen));
}

void UIEventSystem::Move(int pointerId, Vector2 screen) {
  Press* p = Find(pointerId);
  if (!p) return;
  const Vector2 last = p->lastScreen;
  p->lastScreen = screen;
  if (screen == last) return;
  Selectable* target = p->target.Get();
  if (target && target->HandlesDrag()) {
    target->PointerDrag(MakeEvent(pointerId, screen));
    return;
  }
  ScrollRect* scroll = p->scroll.Get();
  if (!scroll) return;
  Vector2 travel = screen - last;
  if (!p->scrolling) {
    if (Vector2::Distance(screen, p->pressScreen) < dragThreshold) return;
    // The scroll takes over from where the press began, so the threshold distance is not lost.
    travel = screen - p->pressScreen;
    p->scrolling = true;
    p->target = nullptr;
    if (target) target->PointerRelease(MakeEvent(pointerId, screen), false);
  }
  scroll->DragBy(travel / Canvas::ScaleFactor(engine_));
}

void UIEventSystem::Up(int pointerId, Vector2 screen, bool canceled) {
  Move(pointerId, screen);
  Press* p = Find(pointerId);
  if (!p) return;
  Ref<Selectable> target = p->target;
  std::erase_if(presses_, [pointerId](const Press& q) { return q.pointerId == pointerId; });
  Selectable* s = target.Get();
  if (!s) return;
  bool click = false;
  if (!canceled && s->IsInteractable()) {
    const Graphic* hit = Raycast(engine_, screen);
    click = hit && ui::HandlerFor(hit->gameObject) == s;
  }
  s->PointerRelease(MakeEvent(pointerId, screen), click);
}

void UIEventSystem::BeforeFrame() {
  DropInvalidTargets();
  const Input& in = engine_.GetInput();

  bool touchBegan = false;
  for (const Touch& t : in.Touches()) {
    switch (t.phase) {
      case TouchPhase::Began:
        touchBegan = true;
        Down(t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        Move(t.fingerId, t.position);
        break;
      case TouchPhase::Ended:
        Up(t.fingerId, t.position, false);
        break;
      case TouchPhase::Canceled:
        Up(t.fingerId, t.position, true);
        break;
    }
  }
  // Fingers that vanished from the list without an Ended phase.
  std::vector<int> gone;
  for (const Press& p : presses_) {
    if (p.pointerId == kMousePointer) continue;
    const bool listed = std::any_of(in.Touches().begin(), in.Touches().end(),
                                    [&](const Touch& t) { return t.fingerId == p.pointerId; });
    if (!listed) gone.push_back(p.pointerId);
  }
  for (int id : gone)
    if (const Press* p = Find(id)) Up(id, p->lastScreen, true);

  const Vector2 mouse = in.MousePosition();
  const bool down = in.GetMouseButtonDown(0);
  const bool up = in.GetMouseButtonUp(0);
  const bool held = in.GetMouseButton(0);
  if (up && Find(kMousePointer)) Up(kMousePointer, mouse, false);
  if (down && !touchBegan) {
    Down(kMousePointer, mouse);
    if (up && !held) Up(kMousePointer, mouse, false);  // pressed and released within one frame
  } else if (held) {
    Move(kMousePointer, mouse);
  }
}

}  // namespace sl
