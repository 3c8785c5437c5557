#pragma once
// Layers by name. A layer is an index 0..31 on a GameObject; masks are bit sets of layers.
// The built-in table has "Default" (0), "TransparentFX" (1), "Ignore Raycast" (2), "Water" (4),
// "UI" (5) and "Ignore Wheel Cast" (8); RegisterLayer adds more.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace sl {

namespace layers {
/// Index of the named layer, or -1 when unknown.
int NameToLayer(std::string_view name);
std::string_view LayerToName(int layer);
/// Gives a name to the first free index (or returns the existing one); -1 when all 32 are taken.
int RegisterLayer(std::string_view name);
}  // namespace layers

struct LayerMask {
  std::uint32_t bits = 0xFFFFFFFFu;  ///< every layer by default
  bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((bits >> layer) & 1u) != 0; }
  static LayerMask Everything() { return {}; }
  static LayerMask Nothing() { return {0}; }
  /// Mask of the named layers; unknown names are skipped.
  static LayerMask Of(std::initializer_list<std::string_view> names);
  LayerMask Without(int layer) const { return {layer >= 0 && layer < 32 ? bits & ~(1u << layer) : bits}; }
};

}  // namespace sl
