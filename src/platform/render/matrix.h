#pragma once
// 4 × 4 matrices for the renderer, column-major as the GPU reads them.
//
// The game's axes (x right, y up, z forward: left-handed) stay as they are through the view;
// only the projection hands them to the GPU's clip space (depth -1 at the near plane, +1 at the
// far plane, w = distance along the view direction). Because nothing is mirrored, a triangle
// whose (b - a) × (c - a) points at the viewer shows clockwise on screen.

#include <array>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace sl::render {

struct Mat4 {
  std::array<float, 16> m{};  // m[column * 4 + row]

  static Mat4 Identity();
  /// Translation · rotation · scale: a scene object's local → world.
  static Mat4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  /// World → view for a camera at `position` turned by `rotation` (scale ignored).
  static Mat4 View(Vector3 position, Quaternion rotation);
  /// Perspective with a vertical field of view in degrees and width / height aspect.
  static Mat4 Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane);

  float& At(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
  float At(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }

  /// (x, y, z, w) of the point p with w = 1.
  std::array<float, 4> Apply(Vector3 p) const;
  /// Determinant of the upper-left 3 × 3 (negative when the transform mirrors).
  float Determinant3() const;
  /// Inverse transpose of the upper-left 3 × 3, column-major: turns normals with the object.
  std::array<float, 9> NormalMatrix() const;

  friend Mat4 operator*(const Mat4& a, const Mat4& b);
};

/// Whether any of the sphere (world centre and radius) can be inside the view of `viewProjection`
/// (between its clip planes). Conservative near the frustum's corners: it may keep a sphere that
/// misses the view, never drops one that reaches it.
bool SphereInView(const Mat4& viewProjection, Vector3 centre, float radius);

}  // namespace sl::render
