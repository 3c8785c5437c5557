/*
 * Builds the renderer's transforms and answers two questions about them: how normals turn with an
 * object, and whether a sphere can show. A point goes through TRS, View and Perspective in that
 * order, so the product is written Perspective * View * TRS. Apply leaves the divide by w to its
 * caller. The functions share no state; each works from its inputs and returns a fresh value.
 */
#include "platform/render/matrix.h"

#include <cmath>

#include "platform/math/mathf.h"

namespace sl::render {

Mat4 Mat4::Identity() {
  Mat4 r;
  for (int i = 0; i < 4; ++i) r.At(i, i) = 1;
  return r;
}

Mat4 Mat4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  // The columns are the turned axes, each stretched by its own scale, so scale acts before
  // rotation; a negative scale flips its column.
  const Vector3 axes[3] = {rotation * Vector3::Right() * scale.x, rotation * Vector3::Up() * scale.y,
                           rotation * Vector3::Forward() * scale.z};
  Mat4 r;
  for (int c = 0; c < 3; ++c) {
    r.At(0, c) = axes[c].x;
    r.At(1, c) = axes[c].y;
    r.At(2, c) = axes[c].z;
  }
  r.At(0, 3) = position.x;
  r.At(1, 3) = position.y;
  r.At(2, 3) = position.z;
  r.At(3, 3) = 1;
  return r;
}

Mat4 Mat4::View(Vector3 position, Quaternion rotation) {
  // The inverse of a rotation is its transpose: the camera's axes become the rows.
  const Vector3 axes[3] = {rotation * Vector3::Right(), rotation * Vector3::Up(), rotation * Vector3::Forward()};
  Mat4 r;
  for (int row = 0; row < 3; ++row) {
    r.At(row, 0) = axes[row].x;
    r.At(row, 1) = axes[row].y;
    r.At(row, 2) = axes[row].z;
    // Moves the camera to the origin: a camera at z = 5 without rotation gives -5 here, so a point
    // at z = 7 lands at depth 2.
    r.At(row, 3) = -Vector3::Dot(axes[row], position);
  }
  r.At(3, 3) = 1;
  return r;
}

Mat4 Mat4::Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane) {
  const float f = 1.0f / std::tan(fovDegrees * mathf::kDeg2Rad * 0.5f);
  Mat4 r;
  r.At(0, 0) = f / aspect;
  r.At(1, 1) = f;
  // With near 1 and far 3 these two terms are 2 and -3: depth 1 gives -1 / 1 = -1, depth 3 gives 3
  // / 3 = 1. Equal planes would divide by zero.
  r.At(2, 2) = (farPlane + nearPlane) / (farPlane - nearPlane);
  r.At(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  r.At(3, 2) = 1;  // w = depth ahead of the camera
  return r;
}

std::array<float, 4> Mat4::Apply(Vector3 p) const {
  std::array<float, 4> out{};
  for (int row = 0; row < 4; ++row)
    out[static_cast<std::size_t>(row)] = At(row, 0) * p.x + At(row, 1) * p.y + At(row, 2) * p.z + At(row, 3);
  return out;
}

float Mat4::Determinant3() const {
  return At(0, 0) * (At(1, 1) * At(2, 2) - At(1, 2) * At(2, 1)) -
         At(0, 1) * (At(1, 0) * At(2, 2) - At(1, 2) * At(2, 0)) +
         At(0, 2) * (At(1, 0) * At(2, 1) - At(1, 1) * At(2, 0));
}

std::array<float, 9> Mat4::NormalMatrix() const {
  const float det = Determinant3();
  // A flattened object has no inverse; it gets all-zero normals instead of infinities.
  const float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
  // Inverse transpose = cofactor matrix / determinant.
  std::array<float, 9> n{};
  auto cof = [&](int r, int c) {
    // Wrapping the indices builds the cofactor's sign in, so no separate plus and minus pattern is
    // needed.
    const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
    return At(r0, c0) * At(r1, c1) - At(r0, c1) * At(r1, c0);
  };
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) n[static_cast<std::size_t>(c * 3 + r)] = cof(r, c) * inv;
  return n;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.At(row, k) * b.At(k, col);
      r.At(row, col) = s;
    }
  return r;
}

bool SphereInView(const Mat4& vp, Vector3 c, float radius) {
  // The six clip planes are sums and differences of the projection's last row with the others.
  for (int row = 0; row < 3; ++row)
    for (float sign : {1.0f, -1.0f}) {
      const float a = vp.At(3, 0) + sign * vp.At(row, 0);
      const float b = vp.At(3, 1) + sign * vp.At(row, 1);
      const float d = vp.At(3, 3) + sign * vp.At(row, 3);
      const float cz = vp.At(3, 2) + sign * vp.At(row, 2);
      const float length = std::sqrt(a * a + b * b + cz * cz);
      if (length <= 0) continue;
      if ((a * c.x + b * c.y + cz * c.z + d) / length < -radius) return false;
    }
  return true;
}

}  // namespace sl::render
