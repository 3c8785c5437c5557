#pragma once
// KeyShortcut: keys that press the widget on the same object, as a finger on it would. A key
// going down presses the widget (onPointerDown, the pressed look), the key coming up releases it
// and clicks. Only an interactable widget takes a key press, so a hidden or disabled button ignores
// its keys, and a widget that appears while its key is held waits for the next press. While a modal
// panel is up (platform/ui/modal.h), only shortcuts inside it take key presses.
//
//   button->gameObject.AddComponent<sl::KeyShortcut>()->keys = {Key::Space, Key::E};

#include <vector>

#include "platform/core/component.h"
#include "platform/core/input.h"

namespace sl {

class Selectable;

class KeyShortcut : public Component {
 public:
  std::vector<Key> keys;

  /// The pointer id a key presses with: apart from the mouse (-1) and every finger (0 and up).
  static int PointerIdOf(Key key) { return -1000 - static_cast<int>(key); }

  void Update() override;
  void OnDisable() override;

 private:
  Selectable* Target();
};

}  // namespace sl
