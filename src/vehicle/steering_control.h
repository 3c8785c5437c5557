#pragma once
// SteeringControl: turns the steered suspensions from the car's steering input.
//
// Each physics step the steering input, limited by forward speed through `steerCurve`, eases
// every steered suspension's `steerAngle` (−1..1) towards it. Each frame, with `rotate`, it turns
// its own object (the steering-wheel model) about its forward axis; while the engine is unwatched
// the turn is skipped unless a collider rides on that object (one there at Start): nothing else
// reads it, and the turn is set afresh from the steering each frame, so it is right again at once.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/curve.h"
#include "platform/math/quaternion.h"

namespace game {

class Suspension;
class VehicleParent;

class SteeringControl : public sl::Component {
 public:
  // ---- authored per car
  float steerRate = 0.1f;  ///< share of the way to the target per physics step (at time scale 1)
  sl::Curve steerCurve = sl::Curve::Linear(0, 1, 30, 0.1f);  ///< steering share by forward speed (m/s)
  bool limitSteer = true;
  float steerCurveStretch = 1;
  bool applyInReverse = true;  ///< limit by |speed|, so reversing is limited too
  std::vector<sl::Ref<Suspension>> steeredWheels;
  bool rotate = false;
  float maxDegreesRotation = 0;

  // ---- found at start / computed
  sl::Ref<VehicleParent> vp;
  float steerAmount = 0;

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  sl::Quaternion initialRotation_;
  bool turnCarriesCollider_ = false;  ///< a collider on the turned object at Start: its turn is read
};

}  // namespace game
