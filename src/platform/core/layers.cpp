/*
 * Maps layer names to indices 0..31 and back through one table shared by the whole process, in
 * which an empty string marks an index without a name.
 */
#include "platform/core/layers.h"

#include <array>
#include <string>

namespace sl::layers {

namespace {
std::array<std::string, 32>& Table() {
  static std::array<std::string, 32> table = [] {
    std::array<std::string, 32> t;
    t[0] = "Default";
    t[1] = "TransparentFX";
    t[2] = "Ignore Raycast";
    t[4] = "Water";
    t[5] = "UI";
    t[8] = "Ignore Wheel Cast";
    return t;
  }();
  return table;
}
}  // namespace

int NameToLayer(std::string_view name) {
  // Without this, an empty name would match the first unnamed index, 3.
  if (name.empty()) return -1;
  const auto& t = Table();
  for (int i = 0; i < 32; ++i)
    if (t[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string_view LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Table()[static_cast<std::size_t>(layer)];
}

int RegisterLayer(std::string_view name) {
  if (int existing = NameToLayer(name); existing >= 0) return existing;
  auto& t = Table();
  // Starts after the built-in range, so the unnamed 3, 6 and 7 are not handed out.
  for (std::size_t i = 9; i < 32; ++i)
    if (t[i].empty()) {
      t[i] = std::string(name);
      return static_cast<int>(i);
    }
  return -1;
}

}  // namespace sl::layers

namespace sl {
LayerMask LayerMask::Of(std::initializer_list<std::string_view> names) {
  // Starts from no bits, as the default is every layer. "Water" and "UI" give 0x10 | 0x20 = 0x30.
  LayerMask m{0};
  for (auto n : names)
    if (int l = layers::NameToLayer(n); l >= 0) m.bits |= 1u << l;
  return m;
}
}  // namespace sl
