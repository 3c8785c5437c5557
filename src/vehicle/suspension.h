#pragma once
// Suspension: the spring, damper, steering pivot and drive relay of one wheel.
//
// Sits on a suspension object fixed to the car body; its Wheel is on a child object. Frames: the
// suspension object's local z points outward along the axle and its y up; `flippedSideFactor` is
// −1 when that axis points to the car's left. Each physics step it pushes the body up along the
// ground normal with a spring and damper (an acceleration at the contact point, mass-independent)
// and relays its drive record (the gearbox output) to the wheel and the wheel's feedback back up.
// Each frame it updates camber and the steering angle in degrees.

#include <cmath>
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/curve.h"
#include "platform/math/mathf.h"
#include "platform/math/vector.h"

namespace sl {
class GameObject;
class Rigidbody;
class CapsuleCollider;
}  // namespace sl

namespace game {

class DriveForce;
class VehicleParent;
class Wheel;

class Suspension : public sl::Component {
 public:
  // ---- authored per car
  sl::Ref<Wheel> wheel;
  float suspensionDistance = 0;                                ///< spring travel, m
  float springForce = 0;                                       ///< m/s² at full compression
  sl::Curve springForceCurve = sl::Curve::Linear(0, 0, 1, 1);  ///< by compression amount (1 − compression)
  float springExponent = 1;
  float springDampening = 0;  ///< per m/s of normal speed (clamped to ±1 m/s), in units of springForce
  float extendSpeed = 20;     ///< how fast an airborne wheel drops, 1/s
  bool applyHardContactForce = true;
  float hardContactForce = 50;
  float hardContactSensitivity = 2;
  bool applyForceAtGroundContact = true;
  bool leaningForce = false;
  bool generateHardCollider = true;  ///< a frictionless "Compress Collider" at the top of the travel
  float hardColliderRadiusFactor = 1;
  float brakeForce = 0;
  float ebrakeForce = 0;
  float steerRangeMin = 0, steerRangeMax = 0;  ///< degrees at full left / right steering
  float steerFactor = 1;
  float ackermannFactor = 0;
  sl::Curve camberCurve = sl::Curve::Linear(0, -10, 1, 10);  ///< degrees by wheel travel
  bool solidAxleCamber = false;
  sl::Ref<Suspension> oppositeWheel;
  float sideAngle = 0, casterAngle = 0, toeAngle = 0;  ///< degrees
  float pivotOffset = 0;                               ///< m along the axle from the wheel centre to the steering pivot
  bool steerEnabled = true, steerInverted = false;
  bool driveEnabled = true, driveInverted = false;
  bool ebrakeEnabled = true;
  bool skidSteerBrake = false;
  float detachedCompression = 0.5f;
  bool jammed = false;

  // ---- found at start / computed
  sl::Ref<VehicleParent> vp;
  sl::Ref<sl::Rigidbody> rb;
  sl::Ref<DriveForce> targetDrive;  ///< this object's record (a gearbox output)
  bool flippedSide = false;
  float flippedSideFactor = 1;
  float compression = 1;  ///< ground distance / travel, 0 (compressed) .. 1 (extended)
  float targetCompression = 1;
  float penetration = 0;  ///< min(0, contact distance), m
  float steerAngle = 0;   ///< −1..1, eased towards the steering input
  float steerDegrees = 0;
  float camberAngle = 0;
  sl::Vector3 maxCompressPoint;  ///< world, the top of the travel
  sl::Vector3 springDirection;   ///< world, unit, down the travel
  sl::Vector3 upDir, forwardDir;
  sl::Ref<sl::CapsuleCollider> compressCollider;

  /// sin(sideAngle) and sin(casterAngle), read by the spring and its wheel every physics step:
  /// worked out again only when the angle changes.
  float SideSine() const { return sideSine_.Of(sideAngle); }
  float CasterSine() const { return casterSine_.Of(casterAngle); }

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  void UpdateCamber(const Wheel* w);
  /// The camber a solid axle gives, from the line to the opposite rim; false (nothing set)
  /// without an opposite connected wheel and both rims.
  bool SolidAxleCamber(const Wheel& w);
  void UpdateSpringVectors();
  void SizeHardCollider(const Wheel& w);
  float colliderRadius_ = -1, colliderWidth_ = -1;
  bool colliderPopped_ = false;
  // camberCurve's value at a wheel travel: asked for every physics step and every frame, mostly
  // at the same travel. Kept while the curve's version and the travel (bit for bit) stay.
  bool camberKept_ = false;
  std::uint64_t camberVersion_ = 0;
  float camberTravel_ = 0, camberValue_ = 0;

  // The sine of an angle in degrees and the angle it was taken of (compared bit for bit).
  struct DegreesSine {
    float degrees = 0, sine = 0;  // sin(0) is exactly 0
    float Of(float d) {
      if (!sl::mathf::SameBits(d, degrees)) {
        degrees = d;
        sine = std::sin(d * sl::mathf::kDeg2Rad);
      }
      return sine;
    }
  };
  mutable DegreesSine sideSine_, casterSine_;
};

/// Stands a car still on its springs, for a car held kinematic before the start, when its wheels
/// take no ground yet. The car's origin is taken to be on the road (its spawn point). Its weight
/// is shared between the wheels ahead of and behind the centre of mass by their lever arms; each
/// spring's rest compression is where it carries its share; the car is raised along its up axis
/// until the tyres at those compressions touch the road (the mean over the wheels: pitch is left
/// as it is), and each wheel is seated there (Wheel::seatedCompression), drawn on the road but
/// not grounded. Released at rest, the springs then hold the car where it stands. Call after the
/// car is built, before or after its components start. `gravity`: m/s², magnitude.
void StandOnSprings(sl::GameObject& car, float gravity);

}  // namespace game
