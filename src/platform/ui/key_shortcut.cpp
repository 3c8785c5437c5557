#include "platform/ui/key_shortcut.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/modal.h"
#include "platform/ui/selectable.h"

namespace sl {

Selectable* KeyShortcut::Target() { return gameObject.GetComponent<Selectable>(); }

namespace {
PointerEvent PressOf(Key key) {
  PointerEvent e;
  e.pointerId = KeyShortcut::PointerIdOf(key);
  return e;
}
}  // namespace

void KeyShortcut::Update() {
  Selectable* target = Target();
  if (!target) return;
  const Input& input = GetEngine().GetInput();
  // Under a modal panel (a full-screen ad) the keys belong to the panel.
  const bool reached = ui::InputReaches(GetEngine(), gameObject);
  for (Key key : keys) {
    const PointerEvent e = PressOf(key);
    if (input.GetKeyDown(key) && reached && target->IsInteractable()) target->PointerPress(e);
    // A release clicks only a widget that is still there to click.
    if (input.GetKeyUp(key)) target->PointerRelease(e, target->IsInteractable());
  }
}

void KeyShortcut::OnDisable() {
  // The widget's own OnDisable lets go of its presses when the object goes; this covers the
  // shortcut alone being switched off while a key holds the widget down.
  if (Selectable* target = Target())
    for (Key key : keys) target->PointerRelease(PressOf(key), false);
}

}  // namespace sl
