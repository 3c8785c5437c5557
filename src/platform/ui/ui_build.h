#pragma once
// Small builders for interface trees made in code: a laid-out element, a full-screen element, a
// filled picture, a text label, a button with its keys, and a button listener bound to a component
// that may be gone by the time it is pressed.
//
//   GameObject* box = ui::Element(e, "Box", dialog, {0, 0}, {760, 400});
//   ui::Fill(box, panelColor, "panel");
//   ui::KeyButton(e, "Btn_Yes", box, {-230, -100}, {200, 58}, "YES (Y)", yesColor, {Key::Y},
//                 ui::Bound(consent, &ConsentScript::Yes));

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace sl {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace sl

namespace sl::ui {

/// A child of `parent` with a UIRect of `size` at `at` from the parent's centre (canvas units).
GameObject* Element(Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size);
/// As Element, but `at` is measured from `anchor` (0..1 of the parent's rect, e.g. {1, 1} the
/// top right corner); the element's own centre is what is placed. Created switched off unless
/// `active`.
GameObject* AnchoredElement(Engine& e, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 at,
                            Vector2 size, bool active = true);
/// A child of `parent` stretched over all of it.
GameObject* FullScreen(Engine& e, const std::string& name, GameObject* parent);
/// Adds an Image of `color` showing `sprite` (empty: a plain rectangle).
Image* Fill(GameObject* o, Color color, const std::string& sprite = {});
/// Adds a Text showing `text` to `o`.
Text* Words(GameObject* o, const std::string& text, float fontSize, Color color = Color::White());
/// A text element.
Text* Label(Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size, const std::string& text,
            float fontSize, Color color = Color::White());
/// A "button" picture with a centred label (26 units on buttons at least 60 tall, else 20), a
/// Button calling `onClick` and the key shortcuts `keys`.
Button* KeyButton(Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
                  const std::string& label, Color color, std::initializer_list<Key> keys,
                  std::function<void()> onClick);

/// A call of `operation` on `target`, skipped once the target has been destroyed.
template <class T, class... Args>
std::function<void()> Bound(T* target, void (T::*operation)(Args...), Args... args) {
  const Ref<T> ref(target);
  return [ref, operation, args...] {
    if (T* t = ref.Get()) (t->*operation)(args...);
  };
}

}  // namespace sl::ui
