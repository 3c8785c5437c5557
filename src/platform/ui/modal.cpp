#include "platform/ui/modal.h"

#include <algorithm>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace sl {

namespace {
// The panels up now, oldest first. Kept by the panels themselves: every key shortcut asks each
// frame, and a search of the scene for them would cost more than the rest of the frame.
std::vector<Modal*>& Up() {
  static std::vector<Modal*> up;
  return up;
}
void Remove(Modal* m) {
  auto& up = Up();
  up.erase(std::remove(up.begin(), up.end(), m), up.end());
}
}  // namespace

Modal::~Modal() { Remove(this); }

void Modal::OnEnable() {
  Remove(this);
  Up().push_back(this);
}

void Modal::OnDisable() { Remove(this); }

namespace ui {

const GameObject* ActiveModal(const Engine& engine) {
  const auto& up = Up();
  for (auto it = up.rbegin(); it != up.rend(); ++it) {
    const Modal* m = *it;
    if (&m->GetEngine() == &engine && !m->gameObject.IsDestroyPending()) return &m->gameObject;
  }
  return nullptr;
}

bool InputReaches(const Engine& engine, const GameObject& object) {
  const GameObject* modal = ActiveModal(engine);
  if (!modal) return true;
  for (const Transform* t = &object.transform; t; t = t->Parent())
    if (&t->gameObject == modal) return true;
  return false;
}

}  // namespace ui
}  // namespace sl
