/*
 * A plain value type for colours, with named constants, interpolation and comparison usable at
 * compile time. Channels are stored as given, so only the interpolation factor in Lerp is ever
 * clamped.
 */
#pragma once
// Linear RGBA colour, each channel nominally in [0, 1] (not clamped: HDR values are allowed).

#include "platform/math/mathf.h"

namespace sl {

struct Color {
  // A default-made colour is opaque white, not black or transparent.
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

  static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
  /// Transparent black.
  static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }

  /// Channel-wise interpolation, alpha included; t clamped to [0, 1].
  static constexpr Color Lerp(Color from, Color to, float t) {
    // Clamping t keeps the result between the two ends: Black to Clear at 0.5 gives alpha 0.5, and
    // t = 3 gives Clear.
    t = mathf::Clamp01(t);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
  }

  /// Exact comparison.
  friend constexpr bool operator==(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
  // A NaN channel makes a colour unequal even to itself.
  friend constexpr bool operator!=(Color x, Color y) { return !(x == y); }
};

}  // namespace sl
