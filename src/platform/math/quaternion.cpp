#include "platform/math/quaternion.h"

#include <algorithm>
#include <cmath>

namespace sl {
namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDegToRadD = kPiD / 180.0;

// Degrees into [0, 360). The float check matters: 359.99999999 rounds up to 360.0f.
float WrapDegrees(double degrees) {
  // Within one turn fmod gives the angle back exactly (the angles read from atan2 always are).
  double wrapped = std::fabs(degrees) < 360.0 ? degrees : std::fmod(degrees, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  float result = static_cast<float>(wrapped);
  if (result >= 360.0f) result = 0.0f;
  return result + 0.0f;  // turns -0 into +0
}

Quaternion FromDoubles(double x, double y, double z, double w) {
  const double norm = std::sqrt(x * x + y * y + z * z + w * w);
  return {static_cast<float>(x / norm), static_cast<float>(y / norm), static_cast<float>(z / norm),
          static_cast<float>(w / norm)};
}

// Half turn about a unit axis that is perpendicular to the unit vector `dir`: about Up when the
// direction is far enough from vertical, otherwise about Right.
Quaternion HalfTurnPerpendicularTo(double dx, double dy, double dz) {
  // Up minus its component along dir.
  double ax = -dy * dx, ay = 1.0 - dy * dy, az = -dy * dz;
  if (ax * ax + ay * ay + az * az < 1e-6) {
    // Right minus its component along dir.
    ax = 1.0 - dx * dx;
    ay = -dx * dy;
    az = -dx * dz;
  }
  return FromDoubles(ax, ay, az, 0.0);
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  const double ax = axis.x, ay = axis.y, az = axis.z;
  const double length = std::sqrt(ax * ax + ay * ay + az * az);
  if (length < 1e-12) return Identity();
  const double half = static_cast<double>(degrees) * kDegToRadD * 0.5;
  // No turn (most Euler angles are 0): sin(±0) is ±0 and cos(±0) is 1 exactly, without the calls.
  const bool none = half == 0;
  const double s = (none ? half : std::sin(half)) / length;
  return {static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
          none ? 1.0f : static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
  return AngleAxis(yDegrees, Vector3::Up()) * AngleAxis(xDegrees, Vector3::Right()) *
         AngleAxis(zDegrees, Vector3::Forward());
}

Quaternion Quaternion::Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

Vector3 Quaternion::EulerAngles() const {
  double qx = x, qy = y, qz = z, qw = w;
  const double norm = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (!(norm > 1e-12)) return Vector3::Zero();
  qx /= norm;
  qy /= norm;
  qz /= norm;
  qw /= norm;

  // Entries of the rotation matrix R = Ry * Rx * Rz that the angles are read from:
  //   m12 = -sin x, m02 / m22 = tan y, m10 / m11 = tan z (each scaled by cos x).
  const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
  const double m02 = 2.0 * (qx * qz + qw * qy);
  const double m10 = 2.0 * (qx * qy + qw * qz);
  const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  const double m12 = 2.0 * (qy * qz - qw * qx);
  const double m20 = 2.0 * (qx * qz - qw * qy);
  const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);

  const double sinX = std::clamp(-m12, -1.0, 1.0);
  const double cosX = std::hypot(m02, m22);
  double ex, ey, ez;
  if (cosX < 1e-6) {
    // Gimbal lock: y and z turn about the same world axis, so only their combination is
    // defined. Give it all to y; the matrix then reduces to Ry * Rx with m20 = -sin y.
    ex = sinX > 0.0 ? 90.0 : -90.0;
    ey = std::atan2(-m20, m00) / kDegToRadD;
    ez = 0.0;
  } else {
    ex = std::atan2(sinX, cosX) / kDegToRadD;
    ey = std::atan2(m02, m22) / kDegToRadD;
    ez = std::atan2(m10, m11) / kDegToRadD;
  }
  return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

Quaternion Quaternion::Normalized() const {
  const float norm = std::sqrt(Dot(*this, *this));
  if (norm < 1e-5f) return Identity();
  if (norm == 1.0f) return *this;  // already unit (the usual case): dividing by 1 changes no bit
  return {x / norm, y / norm, z / norm, w / norm};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.Normalized();
  if (f == Vector3::Zero()) return Identity();
  Vector3 r = Vector3::Cross(up.Normalized(), f);
  if (r.SqrMagnitude() < 1e-10f) return FromToRotation(Vector3::Forward(), f);
  r.Normalize();
  const Vector3 u = Vector3::Cross(f, r);

  // The rotation matrix has columns r, u, f (local x, y, z in world space).
  const double m00 = r.x, m01 = u.x, m02 = f.x;
  const double m10 = r.y, m11 = u.y, m12 = f.y;
  const double m20 = r.z, m21 = u.z, m22 = f.z;
  // Branch on the largest of w, x, y, z so the square root never sees a tiny argument.
  const double trace = m00 + m11 + m22;
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    return FromDoubles((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s);
  }
  if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    return FromDoubles(0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
  }
  if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    return FromDoubles((m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s);
  }
  const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
  return FromDoubles((m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  // Doubles keep nearly opposite vectors accurate: their cross product and 1 + dot both
  // become tiny.
  double fx = from.x, fy = from.y, fz = from.z;
  double tx = to.x, ty = to.y, tz = to.z;
  const double fLength = std::sqrt(fx * fx + fy * fy + fz * fz);
  const double tLength = std::sqrt(tx * tx + ty * ty + tz * tz);
  if (fLength < 1e-12 || tLength < 1e-12) return Identity();
  fx /= fLength;
  fy /= fLength;
  fz /= fLength;
  tx /= tLength;
  ty /= tLength;
  tz /= tLength;
  const double dot = fx * tx + fy * ty + fz * tz;
  if (1.0 + dot < 1e-12) return HalfTurnPerpendicularTo(fx, fy, fz);
  // (cross, 1 + dot) is the half-angle quaternion scaled by 2 cos(angle / 2).
  return FromDoubles(fy * tz - fz * ty, fz * tx - fx * tz, fx * ty - fy * tx, 1.0 + dot);
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  a = a.Normalized();
  b = b.Normalized();
  float cosHalf = Dot(a, b);
  if (cosHalf < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosHalf = -cosHalf;
  }
  float wa = 1.0f - t;
  float wb = t;
  // Close together the sines vanish and the linear blend is already indistinguishable.
  if (cosHalf < 0.9995f) {
    const float half = std::acos(cosHalf);
    const float sinHalf = std::sin(half);
    wa = std::sin((1.0f - t) * half) / sinHalf;
    wb = std::sin(t * half) / sinHalf;
  }
  return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, mathf::Clamp01(t)); }

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = mathf::Clamp01(t);
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
      .Normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The relative turn conj(a) * b; atan2 is exact near 0 and needs neither input normalised.
  const Quaternion r = Quaternion(-a.x, -a.y, -a.z, a.w) * b;
  const float vectorPart = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.0f * std::atan2(vectorPart, std::fabs(r.w)) * mathf::kRad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f || maxDegrees >= angle) return to;
  return SlerpUnclamped(from, to, maxDegrees / angle);
}

bool Quaternion::Approximately(Quaternion a, Quaternion b, float eps) {
  const auto near = [eps](float p, float q) { return std::fabs(p - q) <= eps; };
  const bool same = near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && near(a.w, b.w);
  const bool negated = near(a.x, -b.x) && near(a.y, -b.y) && near(a.z, -b.z) && near(a.w, -b.w);
  return same || negated;
}

}  // namespace sl
