#pragma once
// The two smallest scene builders the scene files share: an empty child placed in its parent, and
// a visible mesh of a given size and colour (no collider). The built-in meshes' sizes at scale 1
// are in platform/render/mesh_builder.h (the box is 1 m a side).

#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace game {

inline sl::GameObject* Child(sl::Engine& e, const std::string& name, sl::GameObject* parent,
                             sl::Vector3 localPosition = {}) {
  sl::GameObject* o = e.CreateObject(name, parent);
  o->transform.SetLocalPosition(localPosition);
  return o;
}

/// A visible `mesh` of `size` centred at `at` in its parent, glowing by `glow` (0..1).
inline sl::GameObject* Block(sl::Engine& e, const std::string& name, sl::GameObject* parent, sl::Vector3 at,
                             sl::Vector3 size, sl::Color color, sl::MeshKind mesh = sl::MeshKind::Box, float glow = 0) {
  sl::GameObject* o = Child(e, name, parent, at);
  o->transform.SetLocalScale(size);
  auto* look = o->AddComponent<sl::MeshRenderer>();
  look->mesh = mesh;
  look->color = color;
  look->emission = glow;
  return o;
}

}  // namespace game
