#pragma once
// Modal: a panel that takes all input while it is up, as a full-screen ad over the game does.
//
// While an enabled Modal is on an active object, key shortcuts outside that object's subtree
// ignore their keys, pointer hits land only on graphics inside it, and game code that reads keys
// itself asks InputReaches() first. Several at once: the one enabled last is in charge.
//
//   panel->AddComponent<sl::Modal>();

#include "platform/core/component.h"

namespace sl {

class Engine;
class GameObject;

class Modal : public Component {
 public:
  ~Modal() override;
  void OnEnable() override;
  void OnDisable() override;
};

namespace ui {
/// The object of the modal panel in charge now, or nullptr when none is up.
const GameObject* ActiveModal(const Engine& engine);
/// Whether input may reach `object`: no modal panel is up, or `object` is inside the one in charge.
bool InputReaches(const Engine& engine, const GameObject& object);
}  // namespace ui

}  // namespace sl
