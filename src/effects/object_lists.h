#pragma once
// Switching authored objects on and off, skipping the ones a scene left empty or that are gone.

#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace game::effects {

inline void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

inline void SetAllActive(const std::vector<sl::Ref<sl::GameObject>>& objects, bool active) {
  for (const auto& o : objects) SetActive(o, active);
}

}  // namespace game::effects
