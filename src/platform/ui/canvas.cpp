#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace sl {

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
