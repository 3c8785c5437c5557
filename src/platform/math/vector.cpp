#include "platform/math/vector.h"

#include <algorithm>

namespace sl {

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
  const Vector3 toTarget = target - current;
  const float sqrDistance = toTarget.SqrMagnitude();
  if (sqrDistance == 0.0f || (maxDelta >= 0.0f && sqrDistance <= maxDelta * maxDelta)) {
    return target;
  }
  return current + toTarget * (maxDelta / std::sqrt(sqrDistance));
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  const float sqrLength = Dot(onNormal, onNormal);
  if (sqrLength < mathf::kEpsilon * mathf::kEpsilon) return Zero();
  return onNormal * (Dot(v, onNormal) / sqrLength);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

float Vector3::Angle(Vector3 from, Vector3 to) {
  // atan2 of |cross| and dot stays accurate for tiny and near-180 angles, where acos of a
  // normalised dot loses most of its digits. Doubles keep huge vectors from overflowing.
  const double ax = from.x, ay = from.y, az = from.z;
  const double bx = to.x, by = to.y, bz = to.z;
  const double cx = ay * bz - az * by;
  const double cy = az * bx - ax * bz;
  const double cz = ax * by - ay * bx;
  const double dot = ax * bx + ay * by + az * bz;
  const double radians = std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot);
  return static_cast<float>(radians * (180.0 / 3.14159265358979323846));
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  return Angle(from, to) * mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  maxLength = std::max(maxLength, 0.0f);
  const float sqrLength = v.SqrMagnitude();
  if (sqrLength <= maxLength * maxLength) return v;
  return v * (maxLength / std::sqrt(sqrLength));
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  t = mathf::Clamp01(t);
  // Exact ends, so an animation that finishes lands on its target bit for bit.
  if (t == 0.0f) return a;
  if (t == 1.0f) return b;
  const float lengthA = a.Magnitude();
  const float lengthB = b.Magnitude();
  if (lengthA < 1e-5f || lengthB < 1e-5f) return LerpUnclamped(a, b, t);

  const Vector3 dirA = a / lengthA;
  const Vector3 dirB = b / lengthB;
  const float cosTheta = mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f);
  Vector3 perpendicular = dirB - dirA * cosTheta;
  float sinTheta = perpendicular.Magnitude();
  if (sinTheta < 1e-6f) {
    if (cosTheta > 0.0f) return dirA * mathf::LerpUnclamped(lengthA, lengthB, t);
    // Opposite: any perpendicular works; prefer turning about Up so a reversing heading swings
    // through the horizontal plane.
    Vector3 axis = ProjectOnPlane(Up(), dirA);
    if (axis.SqrMagnitude() < 1e-6f) axis = ProjectOnPlane(Right(), dirA);
    perpendicular = Cross(axis.Normalized(), dirA).Normalized();
    sinTheta = 0.0f;
  } else {
    perpendicular /= sinTheta;
  }
  const float theta = std::atan2(sinTheta, cosTheta);
  const Vector3 direction = dirA * std::cos(theta * t) + perpendicular * std::sin(theta * t);
  return direction * mathf::LerpUnclamped(lengthA, lengthB, t);
}

}  // namespace sl
