/*
 * Creates interface objects and sets up their components in one call, with larger builders
 * composed of smaller ones. Element and Label end in AnchoredElement, which places the rect;
 * KeyButton puts a picture, button and keys on one such element and a label under it. The returned
 * pointers let the caller adjust the result further.
 */
#include "platform/ui/ui_build.h"

#include <utility>

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/key_shortcut.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_rect.h"

namespace sl::ui {

GameObject* Element(Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size) {
  return AnchoredElement(e, name, parent, {0.5f, 0.5f}, at, size);
}

GameObject* AnchoredElement(Engine& e, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 at,
                            Vector2 size, bool active) {
  GameObject* o = e.CreateObject(name, parent);
  auto* r = o->AddComponent<UIRect>();
  // With both anchors at one point the parent's size adds nothing, so sizeDelta is the whole size.
  // An anchor of {1, 1} with `at` {-100, -40} puts the pivot 100 left of and 40 below the parent's
  // top right corner.
  r->anchorMin = r->anchorMax = anchor;
  r->sizeDelta = size;
  r->SetAnchoredPosition(at);
  o->SetActive(active);
  return o;
}

GameObject* FullScreen(Engine& e, const std::string& name, GameObject* parent) {
  GameObject* o = e.CreateObject(name, parent);
  o->AddComponent<UIRect>()->StretchToParent();
  return o;
}

Image* Fill(GameObject* o, Color color, const std::string& sprite) {
  auto* img = o->AddComponent<Image>();
  img->color = color;
  img->sprite = sprite;
  return img;
}

Text* Words(GameObject* o, const std::string& text, float fontSize, Color color) {
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  return t;
}

Text* Label(Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size, const std::string& text,
            float fontSize, Color color) {
  return Words(Element(e, name, parent, at, size), text, fontSize, color);
}

Button* KeyButton(Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
                  const std::string& label, Color color, std::initializer_list<Key> keys,
                  std::function<void()> onClick) {
  GameObject* o = Element(e, name, parent, at, size);
  Fill(o, color, "button");
  auto* b = o->AddComponent<Button>();
  // The listener may run long after this returns, so what it captures must still exist then or be
  // guarded, as Bound does.
  b->onClick.AddListener(std::move(onClick));
  o->AddComponent<KeyShortcut>()->keys = keys;
  Label(e, "Label", o, {0, 0}, size, label, size.y >= 60 ? 26.0f : 20.0f);
  return b;
}

}  // namespace sl::ui
