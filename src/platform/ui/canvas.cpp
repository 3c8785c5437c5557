#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace sl {

namespace {

// The canvases of one engine in the order they were made, found through the engine like any
// system (it has no per-frame work).
class CanvasList : public EngineSystem {
 public:
  std::vector<Canvas*> canvases;
};

}  // namespace

Canvas::Canvas() {
  Engine& e = GetEngine();
  auto* list = e.GetSystem<CanvasList>();
  if (!list) list = &e.AddSystem<CanvasList>();
  list->canvases.push_back(this);
}

Canvas::~Canvas() {
  // The engine frees its objects before its systems, so the list is still there.
  if (auto* list = GetEngine().GetSystem<CanvasList>()) std::erase(list->canvases, this);
}

std::vector<Canvas*> Canvas::All(const Engine& engine) {
  const auto* list = engine.GetSystem<CanvasList>();
  if (!list) return {};
  std::vector<Canvas*> out = list->canvases;
  // Made order is nearly always the objects' order; a canvas added later to an older object is
  // the exception this puts right.
  const auto before = [](const Canvas* a, const Canvas* b) {
    if (&a->gameObject != &b->gameObject) return a->gameObject.CreationOrder() < b->gameObject.CreationOrder();
    for (const auto& c : a->gameObject.Components()) {
      if (c.get() == a) return true;
      if (c.get() == b) return false;
    }
    return false;
  };
  if (!std::is_sorted(out.begin(), out.end(), before)) std::stable_sort(out.begin(), out.end(), before);
  return out;
}

float Canvas::ScaleFactor(const Engine& engine) {
  const float w = static_cast<float>(engine.ScreenWidth());
  const float h = static_cast<float>(engine.ScreenHeight());
  if (w <= 0 || h <= 0) return 1;  // minimised window: keep the maths finite
  return std::min(w / kReferenceWidth, h / kReferenceHeight);
}

Vector2 Canvas::Size(const Engine& engine) {
  const float s = ScaleFactor(engine);
  const float w = static_cast<float>(std::max(engine.ScreenWidth(), 0));
  const float h = static_cast<float>(std::max(engine.ScreenHeight(), 0));
  return {w / s, h / s};
}

Rect Canvas::CanvasRect(const Engine& engine) {
  const Vector2 size = Size(engine);
  return {0, 0, size.x, size.y};
}

Vector2 Canvas::ScreenToCanvas(const Engine& engine, Vector2 screen) { return screen / ScaleFactor(engine); }

Vector2 Canvas::CanvasToScreen(const Engine& engine, Vector2 canvas) { return canvas * ScaleFactor(engine); }

namespace ui {
namespace {
template <class Visit>
void ForEachGroup(const GameObject& object, Visit visit) {
  for (const Transform* t = &object.transform; t; t = t->Parent())
    for (CanvasGroup* g : t->gameObject.GetComponents<CanvasGroup>())
      if (g->IsEnabled() && !visit(*g)) return;
}
}  // namespace

float GroupAlpha(const GameObject& object) {
  float a = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    a *= mathf::Clamp01(g.alpha);
    return true;
  });
  return a;
}

bool GroupsAllowInteraction(const GameObject& object) {
  bool ok = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { return ok = g.interactable; });
  return ok;
}

bool GroupsAllowRaycasts(const GameObject& object) {
  bool ok = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { return ok = g.blocksRaycasts; });
  return ok;
}
}  // namespace ui

}  // namespace sl
