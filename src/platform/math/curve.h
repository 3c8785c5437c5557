#pragma once
// Keyframed curves: authored response curves (throttle maps, torque curves, easing).
//
// Between two neighbouring keys the curve is a cubic Hermite spline through their values, using
// the left key's outTangent and the right key's inTangent (value units per time unit). Before the
// first key it holds the first value, after the last key it holds the last value. A non-finite
// tangent on either side of a segment turns it into a step that holds the left value until the
// right key's time; that is how stepped keys are authored.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace sl {

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;

  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class Curve {
 public:
  /// No keys: Evaluate returns 0 everywhere.
  Curve() = default;
  /// Keys are sorted by time. Keys with a non-finite time are dropped, and where several keys
  /// share a time only the first one given is kept (as AddKey would do).
  Curve(std::initializer_list<Keyframe> keys);
  Curve(std::vector<Keyframe> keys);
  // Copies carry the version along; an assignment from a curve of the same version copies no
  // keys (a drivetrain hands its torque curve down every physics step). A moved-from curve is
  // left with no keys.
  Curve(const Curve& other) = default;
  Curve(Curve&& other) noexcept;
  Curve& operator=(const Curve& other) {
    if (version_ != other.version_) CopyKeys(other);
    return *this;
  }
  Curve& operator=(Curve&& other) noexcept;

  /// Two keys with flat tangents: eases out of v0 and into v1. If t0 == t1 the curve is the
  /// single key (t0, v1), i.e. it has already arrived.
  static Curve EaseInOut(float t0, float v0, float t1, float v1);
  /// Two keys whose tangents are the slope between them, so the curve is a straight line
  /// between them. If t0 == t1 the curve is the single key (t0, v1).
  static Curve Linear(float t0, float v0, float t1, float v1);

  /// Inserts a key, keeping the keys sorted, and returns its index. Returns -1 and changes
  /// nothing when a key already exists at that exact time or the time is not finite.
  int AddKey(Keyframe key);
  /// AddKey with flat (0) tangents.
  int AddKey(float time, float value);

  /// Value at time t. Never NaN when every key and t are finite; a NaN t gives the first key's
  /// value.
  float Evaluate(float t) const;

  std::span<const Keyframe> Keys() const { return keys_; }
  /// Number of keys.
  std::size_t Length() const { return keys_.size(); }
  /// Editing a key's time in place must keep the keys in order; Evaluate assumes they are.
  /// The reference is for an edit at once: the curve takes a new version when it is handed out,
  /// so an edit through it after the curve was copied goes unseen by the copy's assignments.
  Keyframe& operator[](std::size_t index);
  const Keyframe& operator[](std::size_t index) const;

  /// Two curves of the same version have the same keys. Every change of the keys (constructors
  /// with keys, AddKey, the non-const operator[]) gives the curve a version no other curve has
  /// had; a copy takes its source's version. A default-made curve has version 0.
  /// For callers that keep a result worked out from the keys.
  std::uint64_t Version() const { return version_; }

 private:
  static std::uint64_t NewVersion();
  void CopyKeys(const Curve& other);
  // What Evaluate may take for granted of the keys, as of the last change the curve saw (none
  // after an edit through operator[], which is not known yet).
  enum : unsigned char {
    /// Every key at +0 with flat tangents: each Hermite term is then a zero and h01 (never below
    /// +0 inside a segment) makes the sum +0, so Evaluate answers +0 everywhere without the sum.
    kAllZero = 1,
    kFiniteTangents = 2,  ///< no segment is a step
  };
  static unsigned char ShapeOf(const std::vector<Keyframe>& keys);

  std::vector<Keyframe> keys_;
  std::uint64_t version_ = 0;
  unsigned char shape_ = 0;
};

}  // namespace sl
