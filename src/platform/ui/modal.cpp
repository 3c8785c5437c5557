#include "platform/ui/modal.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace sl::ui {

const GameObject* ActiveModal(const Engine& engine) {
  const GameObject* top = nullptr;
  for (const Modal* m : engine.FindObjectsOfType<Modal>())
    if (m->IsEnabled()) top = &m->gameObject;  // creation order: the last one is the newest
  return top;
}

bool InputReaches(const Engine& engine, const GameObject& object) {
  const GameObject* modal = ActiveModal(engine);
  if (!modal) return true;
  for (const Transform* t = &object.transform; t; t = t->Parent())
    if (&t->gameObject == modal) return true;
  return false;
}

}  // namespace sl::ui
