#pragma once
// Unit quaternions for orientations.
//
// Axes: x right, y up, z forward (left-handed). A positive turn about Up carries Forward towards
// Right; a positive turn about Right carries Forward towards Down (nose down); a positive turn
// about Forward carries Right towards Up. Angles are in degrees.
//
// Euler angles apply z (roll) first, then x (pitch), then y (yaw):
//   Euler(x, y, z) == AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward).
// EulerAngles() reads them back with every component in [0, 360) and x within [0, 90] or
// [270, 360).

#include "platform/math/vector.h"

namespace sl {

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float xValue, float yValue, float zValue, float wValue)
      : x(xValue), y(yValue), z(zValue), w(wValue) {}

  static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  /// Degrees, applied z then x then y (see the top of this file).
  static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quaternion Euler(Vector3 degrees);
  /// Turn of `degrees` about `axis` (any length). A zero axis gives Identity.
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  /// Rotation whose +z points along forward and whose +y is as close to up as possible.
  /// A zero forward gives Identity. When up is zero or parallel to forward, the result is
  /// FromToRotation(Forward, forward).
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  /// Shortest rotation carrying the direction of `from` onto the direction of `to`. Opposite
  /// vectors turn 180 degrees about the part of Up perpendicular to them (a U-turn), or about
  /// Right when they are vertical. A zero vector gives Identity.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  /// Inverse rotation (conjugate over squared norm). A zero quaternion gives Identity.
  /// Inline: every walk from world to local space takes one per level.
  static constexpr Quaternion Inverse(Quaternion q) {
    const float sqrNorm = Dot(q, q);
    if (!(sqrNorm > 0.0f)) return Identity();
    if (sqrNorm == 1.0f) return {-q.x, -q.y, -q.z, q.w};  // unit: dividing by 1 changes no bit
    return {-q.x / sqrNorm, -q.y / sqrNorm, -q.z / sqrNorm, q.w / sqrNorm};
  }
  /// Spherical interpolation along the shorter arc, t clamped to [0, 1]. Returns a unit
  /// quaternion.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  /// As Slerp, extrapolating past the ends for t outside [0, 1].
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  /// Component-wise interpolation along the shorter arc, normalised; t clamped to [0, 1].
  /// Cheaper than Slerp but does not turn at a constant rate.
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  /// Angle in degrees, [0, 180], of the turn between two orientations (q and -q are the same).
  static float Angle(Quaternion a, Quaternion b);
  /// Turns from towards to by at most maxDegrees, landing exactly on `to`.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  /// Same orientation within eps per component; q and -q count as equal.
  static bool Approximately(Quaternion a, Quaternion b, float eps = 1e-5f);

  /// Degrees, each in [0, 360). At pitch +-90 (gimbal lock) the roll is reported as 0 and the
  /// whole turn about the vertical goes to y, so the result always rebuilds the same rotation.
  Vector3 EulerAngles() const;
  /// Unit-length copy; Identity when the norm is below 1e-5.
  Quaternion Normalized() const;

  /// Composition: (a * b) applies b first, then a.
  friend constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  /// Rotates v (q is assumed to be unit length).
  friend constexpr Vector3 operator*(Quaternion q, Vector3 v) {
    const Vector3 axis(q.x, q.y, q.z);
    const Vector3 t = Vector3::Cross(axis, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(axis, t);
  }
  /// Exact component comparison; see Approximately for "same orientation".
  friend constexpr bool operator==(Quaternion a, Quaternion b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  }
  friend constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }
};

}  // namespace sl
