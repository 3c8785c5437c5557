/*
 * Builds sorted keyframe lists and evaluates them as cubic Hermite segments. Whenever the keys are
 * set or changed, the curve also takes a fresh version, which lets copy assignment skip equal
 * curves, and a shape, which lets Evaluate skip work. Keys, version and shape must therefore
 * change together.
 */
#include "platform/math/curve.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

namespace sl {
namespace {

bool EarlierThan(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

}  // namespace

std::uint64_t Curve::NewVersion() {
  // The first version handed out is 1, leaving 0 to curves without keys. Relaxed order is enough,
  // as only uniqueness matters.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Curve::Curve(std::initializer_list<Keyframe> keys) : Curve(std::vector<Keyframe>(keys)) {}

Curve::Curve(Curve&& other) noexcept : keys_(std::move(other.keys_)), version_(other.version_), shape_(other.shape_) {
  // Version 0 stands for no keys, so the emptied source must give up its version along with them.
  other.keys_.clear();
  other.version_ = 0;
  other.shape_ = 0;
}

void Curve::CopyKeys(const Curve& other) {
  keys_ = other.keys_;
  version_ = other.version_;
  shape_ = other.shape_;
}

unsigned char Curve::ShapeOf(const std::vector<Keyframe>& keys) {
  const bool zero = !keys.empty() && std::all_of(keys.begin(), keys.end(), [](const Keyframe& k) {
    // The bit test turns away -0, which compares equal to 0, because Evaluate answers +0 for this
    // shape.
    return std::bit_cast<std::uint32_t>(k.value) == 0 && k.inTangent == 0 && k.outTangent == 0;
  });
  const bool finite = std::all_of(keys.begin(), keys.end(), [](const Keyframe& k) {
    return std::isfinite(k.inTangent) && std::isfinite(k.outTangent);
  });
  return static_cast<unsigned char>((zero ? kAllZero : 0) | (finite ? kFiniteTangents : 0));
}

Curve& Curve::operator=(Curve&& other) noexcept {
  // Without this check a self-move would clear the curve's own keys.
  if (this != &other) {
    keys_ = std::move(other.keys_);
    version_ = other.version_;
    shape_ = other.shape_;
    other.keys_.clear();
    other.version_ = 0;
    other.shape_ = 0;
  }
  return *this;
}

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)), version_(NewVersion()) {
  // A NaN time would break the sort's ordering, an infinite one every segment next to it.
  std::erase_if(keys_, [](const Keyframe& k) { return !std::isfinite(k.time); });
  // The stable sort keeps keys of equal time in the order given, so that unique keeps the first of
  // them.
  std::stable_sort(keys_.begin(), keys_.end(), EarlierThan);
  const auto sameTime = [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; };
  keys_.erase(std::unique(keys_.begin(), keys_.end(), sameTime), keys_.end());
  shape_ = ShapeOf(keys_);
}

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return Curve({Keyframe{t0, v1, 0.0f, 0.0f}});
  return Curve({Keyframe{t0, v0, 0.0f, 0.0f}, Keyframe{t1, v1, 0.0f, 0.0f}});
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return Curve({Keyframe{t0, v1, 0.0f, 0.0f}});
  const float slope = (v1 - v0) / (t1 - t0);
  return Curve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

int Curve::AddKey(Keyframe key) {
  if (!std::isfinite(key.time)) return -1;
  // The first key not earlier than the new one: either one at the same time, which refuses the
  // insert, or the place to insert.
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierThan);
  if (at != keys_.end() && at->time == key.time) return -1;
  const auto index = at - keys_.begin();  // before insert, which may reallocate
  keys_.insert(at, key);
  version_ = NewVersion();
  shape_ = ShapeOf(keys_);
  return static_cast<int>(index);
}

int Curve::AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }

float Curve::Evaluate(float t) const {
  if ((shape_ & kAllZero) || keys_.empty()) return 0.0f;
  // NaN has to be caught here: it fails both range tests, and the search below would then return
  // end().
  if (std::isnan(t) || t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;

  // First key strictly after t; t is inside the range, so it has a left neighbour. With two keys
  // (most authored curves) that is the second one, without a search.
  const auto next = keys_.size() == 2 ? keys_.begin() + 1
                                      : std::upper_bound(keys_.begin(), keys_.end(), t,
                                                         [](float time, const Keyframe& k) { return time < k.time; });
  const Keyframe& k0 = *(next - 1);
  const Keyframe& k1 = *next;

  // Doubles so that large tangents times long segments cannot overflow into inf - inf.
  const double dt = static_cast<double>(k1.time) - k0.time;
  // Without the finite flag the two tangents are tested here, as after an edit through operator[].
  // The dt test covers times edited to be equal or out of order.
  if (!(dt > 0.0) || (!(shape_ & kFiniteTangents) && (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)))) {
    return k0.value;
  }
  const double s = (static_cast<double>(t) - k0.time) / dt;
  const double s2 = s * s;
  const double s3 = s2 * s;
  const double h00 = 2.0 * s3 - 3.0 * s2 + 1.0;
  const double h10 = s3 - 2.0 * s2 + s;
  const double h01 = -2.0 * s3 + 3.0 * s2;
  const double h11 = s3 - s2;
  // With keys (0, 0) and (1, 10) and flat tangents, t = 0.25 gives h01 = 0.15625 and a value of
  // 1.5625.
  const double v = h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
  // A double beyond float's range cannot be converted safely, so the result is held to the largest
  // finite float.
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v, -kMax, kMax));
}

Keyframe& Curve::operator[](std::size_t index) {
  assert(index < keys_.size());
  version_ = NewVersion();
  // With no flags set, Evaluate takes no shortcut and checks tangents itself, until AddKey works
  // the shape out again.
  shape_ = 0;  // the edit is not known yet
  return keys_[index];
}

const Keyframe& Curve::operator[](std::size_t index) const {
  assert(index < keys_.size());
  return keys_[index];
}

}  // namespace sl
