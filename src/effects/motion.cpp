/*
 * Moves, turns and fills scene objects a little on each update, mostly from the engine's clock.
 * The lerping classes keep a start, a target and a running flag: a start call sets them, and the
 * update turns elapsed time into a fraction `t` and ends or renews the run once `t` reaches 1. The
 * rest simply apply a step or an offset each frame.
 */
#include "effects/motion.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/math/mathf.h"
#include "platform/ui/graphic.h"

namespace game {

namespace mathf = sl::mathf;
using sl::Vector3;

// ---------------------------------------------------------------- LerpPosition

float LerpPosition::WrapAngle(float degrees) {
  // 350 becomes -10, while exactly 180 stays 180.
  float a = std::fmod(degrees, 360.0f);
  if (a > 180) a -= 360;
  return a;
}

namespace {
// Wrapping each axis lets a lerp between two captured poses pass through zero: 350 to 10 becomes
// -10 to 10, a turn of 20 degrees instead of 340 the other way.
Vector3 WrapAngles(Vector3 e) {
  return {LerpPosition::WrapAngle(e.x), LerpPosition::WrapAngle(e.y), LerpPosition::WrapAngle(e.z)};
}
}  // namespace

void LerpPosition::SetInitialTransform() {
  initialPosition = transform.LocalPosition();
  initialEulerAngles = WrapAngles(transform.LocalEulerAngles());
}

void LerpPosition::SetFinalTransform() {
  finalPosition = transform.LocalPosition();
  finalEulerAngles = WrapAngles(transform.LocalEulerAngles());
}

void LerpPosition::StartLerp() {
  lerpStartTime = GetEngine().Time().time;
  // `elapsed` alone drives the lerp; `lerpStartTime` is only recorded. Calling this during a run
  // starts it over.
  elapsed = 0;
  isLerping = true;
}

void LerpPosition::OnEnable() {
  if (startOnEnable) StartLerp();
}

void LerpPosition::Update() {
  if (!isLerping) return;
  elapsed += GetEngine().Time().deltaTime;
  const float t = lerpDuration > 0 ? elapsed / lerpDuration : 1.0f;
  transform.SetLocalPosition(Vector3::Lerp(initialPosition, finalPosition, t));
  transform.SetLocalEulerAngles(Vector3::Lerp(initialEulerAngles, finalEulerAngles, t));
  if (t >= 1) {
    // Cleared before the event, so that a listener may call StartLerp() for another run without
    // having its flag wiped.
    isLerping = false;
    lerpEndEvent.Invoke();
  }
}

// ---------------------------------------------------------------- LerpFillUp

namespace {
constexpr float kFillPerSecond = 0.3f;
}

void LerpFillUp::OnEnable() {
  if (sl::Image* bar = LoadFilling.Get()) bar->SetFillAmount(0);
}

void LerpFillUp::Update() {
  // Adds to the bar's present fill, so a value set elsewhere is carried on from there. A 0.02 s
  // frame adds 0.006.
  if (sl::Image* bar = LoadFilling.Get())
    bar->SetFillAmount(bar->FillAmount() + GetEngine().Time().deltaTime * kFillPerSecond);
}

// ---------------------------------------------------------------- RandomLerp

namespace {
constexpr float kDriftLegSeconds = 2.5f;
}

void RandomLerp::startLerp() {
  sl::Random& random = GetEngine().GetRandom();
  startTime = GetEngine().Time().time;
  // Each leg starts from the current position, so successive legs join without a jump. The target
  // below is a point in the parent's space, not an offset from this start.
  initialPosition = transform.LocalPosition();
  finalPosition.x = random.Range(-0.2f, 0.2f);
  finalPosition.y = random.Range(-0.1f, 0.7f);
  finalPosition.z = random.Range(-0.5f, 0.5f);
  isLerping = true;
}

void RandomLerp::Update() {
  if (!isLerping) return;
  // The times are subtracted as doubles and only the small result is narrowed, which keeps the
  // motion smooth late in a long session. After 1.25 s, t is 0.5.
  const auto t = static_cast<float>((GetEngine().Time().time - startTime) / kDriftLegSeconds);
  transform.SetLocalPosition(Vector3::Lerp(initialPosition, finalPosition, t));
  if (t >= 1) startLerp();
}

// ---------------------------------------------------------------- UI_Shaker

void UI_Shaker::Awake() {
  _thisRect = &transform;
  originalPosition = transform.LocalPosition();
}

void UI_Shaker::LateUpdate() {
  if (!_thisRect) return;
  if (shake != 0) {
    // The offset is taken from the rest position, not the current one, so successive shakes do not
    // add up to a drift.
    _thisRect->SetLocalPosition(originalPosition + GetEngine().GetRandom().InsideUnitSphere() * shake);
    // With `shakeStrength` 2 the amplitude loses 1 per second, so the default 3 lasts 3 s. At
    // strength 0 it does not fall.
    shake = mathf::MoveTowards(shake, 0, GetEngine().Time().deltaTime * shakeStrength * 0.5f);
  } else {
    // Written every frame at rest too, so any other code moving this element is overridden while
    // this component runs.
    _thisRect->SetLocalPosition(originalPosition);
  }
}

// ---------------------------------------------------------------- ObjectRotateOnEnable

void ObjectRotateOnEnable::OnEnable() {
  sl::Random& random = GetEngine().GetRandom();
  // Starting from the current angles keeps the axes whose flags are off.
  Vector3 e = transform.LocalEulerAngles();
  if (RotateX) e.x = random.Range(1.0f, 360.0f);
  if (RotateY) e.y = random.Range(1.0f, 360.0f);
  if (RotateZ) e.z = random.Range(1.0f, 360.0f);
  transform.SetLocalEulerAngles(e);
}

// ---------------------------------------------------------------- CustomAutoMoveRotate

void CustomAutoMoveRotate::DecreaseValues() {
  // The change is lasting and adds up over calls: a speed of 10 with a factor of 4 goes to 6, then
  // 2.
  _MovePerUnitPerSec -= _DecreaseFactor;
  const Vector3 v = _MovePerUnitPerSec;
  sl::debug::Log(fmt::format("Speed decreased : ({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z));
}

void CustomAutoMoveRotate::Update() {
  transform.Translate(_MovePerUnitPerSec * GetEngine().Time().deltaTime, sl::Space::Self);
}

// ---------------------------------------------------------------- RotateLoading

void RotateLoading::Update() { transform.Rotate({0, 0, speed / 75}, sl::Space::Self); }

}  // namespace game
