/*
 * Carries the car on its wheels: each physics step turns a wheel's contact distance into a
 * compression, pushes the body (and any body underneath) with the spring and damper, and passes
 * drive down to the wheel and its feedback back up. The spring vectors and compression are
 * refreshed before the force that uses them, and the contact itself comes from the wheel.
 * StandOnSprings solves the same spring curve the other way round, from a load to a compression,
 * to place a car at rest before its wheels find ground.
 */
#include "vehicle/suspension.h"

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "vehicle/drive_force.h"
#include "vehicle/global_control.h"
#include "vehicle/vehicle_parent.h"
#include "vehicle/wheel.h"

namespace game {

using sl::Vector3;
namespace mathf = sl::mathf;

void Suspension::Start() {
  vp = transform.Root().gameObject.GetComponent<VehicleParent>();
  rb = transform.Root().gameObject.GetComponent<sl::Rigidbody>();
  targetDrive = gameObject.GetComponent<DriveForce>();
  // A wheel set by hand wins; otherwise the first direct child that has one is taken, and deeper
  // descendants are not searched.
  if (!wheel) {
    for (sl::Transform* child : transform.Children())
      if (auto* w = child->gameObject.GetComponent<Wheel>()) {
        wheel = w;
        break;
      }
  }
  const sl::Transform& root = transform.Root();
  flippedSide = Vector3::Dot(transform.Forward(), root.Right()) < 0;
  flippedSideFactor = flippedSide ? -1.0f : 1.0f;
  UpdateSpringVectors();  // a wheel that steps first casts from here on its first step

  if (generateHardCollider) {
    sl::GameObject* c = GetEngine().CreateObject("Compress Collider", &gameObject);
    // VehicleParent::IsCrashContact leaves this layer out, so a landing on the capsule does not
    // count as a crash.
    c->layer = GlobalControl::ignoreWheelCastLayer;
    auto* capsule = c->AddComponent<sl::CapsuleCollider>();
    capsule->material = GlobalControl::frictionlessMatStatic;
    compressCollider = capsule;
    if (const Wheel* w = wheel.Get()) SizeHardCollider(*w);
  }
}

void Suspension::SizeHardCollider(const Wheel& w) {
  sl::CapsuleCollider* capsule = compressCollider.Get();
  if (!capsule) return;
  const float radius = w.popped ? w.rimRadius : w.tireRadius;
  const float width = w.popped ? w.rimWidth : w.tireWidth;
  // The size fields start at -1, which matches no real wheel, so the first call gets through.
  // After that the capsule is rebuilt only when the tyre or rim size in use changes or the tyre
  // pops.
  if (radius == colliderRadius_ && width == colliderWidth_ && w.popped == colliderPopped_) return;
  colliderRadius_ = radius;
  colliderWidth_ = width;
  colliderPopped_ = w.popped;
  // A capsule has to be longer than it is thick, so its axis follows the larger dimension. With a
  // rim 0.2 wide and a radius of 0.3 it stands upright, with radius 0.2 times the factor and
  // height 0.6.
  if (w.rimWidth > radius) {
    capsule->direction = 2;  // along the axle
    capsule->radius = radius * hardColliderRadiusFactor;
    capsule->height = 2 * w.rimWidth;
  } else {
    capsule->direction = 1;
    capsule->radius = w.rimWidth * hardColliderRadiusFactor;
    capsule->height = 2 * radius;
  }
  capsule->MarkShapeChanged();
}

bool Suspension::SolidAxleCamber(const Wheel& w) {
  const Suspension* other = oppositeWheel.Get();
  const Wheel* otherWheel = other ? other->wheel.Get() : nullptr;
  if (!otherWheel || !otherWheel->connected || !w.rim || !otherWheel->rim) return false;
  const Vector3 d = transform.InverseTransformDirection(otherWheel->rim->Position() - w.rim->Position()).Normalized();
  // Local z points outward, so a level opposite rim lies along -z: atan2(-1, 0) is -90 and the
  // camber 0. If the opposite rim sits higher, with d.y 0.1 and d.z -0.995, the camber is about
  // 5.7 degrees.
  camberAngle = std::atan2(d.z, d.y) * mathf::kRad2Deg + 90;
  return true;
}

// Asked every physics step and every frame: the usual path (no solid axle, the same travel) is
// kept small enough to go inline.
void Suspension::UpdateCamber(const Wheel* w) {
  if (!w) return;
  // The opposite wheel only matters to a solid axle: it is looked up only then.
  if (solidAxleCamber && SolidAxleCamber(*w)) return;
  if (!camberKept_ || camberVersion_ != camberCurve.Version() || !mathf::SameBits(camberTravel_, w->travelDist)) {
    camberKept_ = true;
    camberVersion_ = camberCurve.Version();
    camberTravel_ = w->travelDist;
    camberValue_ = camberCurve.Evaluate(w->travelDist);
  }
  camberAngle = camberValue_;
}

void Suspension::UpdateSpringVectors() {
  const sl::Quaternion rot = transform.Rotation();
  upDir = rot * Vector3::Up();
  forwardDir = rot * Vector3::Forward();
  maxCompressPoint = transform.Position();
  // Local x points opposite ways on the two sides of the car; the factor makes the same caster
  // angle lean both springs the same way along the car.
  const float a = CasterSine() * flippedSideFactor;
  const float b = SideSine();
  // With both angles 0 this is (0, -1, 0), straight down the suspension's own up axis. A positive
  // side sine adds -z, which leans the travel inward.
  springDirection = (rot * Vector3(-a, mathf::FMax(std::fabs(a), std::fabs(b)) - 1, -b)).Normalized();
}

void Suspension::FixedUpdate() {
  targetCompression = 1;
  Wheel* w = wheel.Get();
  UpdateCamber(w);
  UpdateSpringVectors();

  if (!w) return;
  SizeHardCollider(*w);

  if (w->connected) {
    // No travel counts as fully compressed, which also avoids dividing by 0. A contact 0.06 m down
    // a 0.3 m travel gives 0.2.
    compression = suspensionDistance > 0
                      ? mathf::FMin(1.0f, mathf::Clamp(w->contactPoint.distance / suspensionDistance, 0.0f, 1.0f))
                      : 0.0f;
    // Below 0 only when the ground is above the top of the travel, a depth the clamped compression
    // can't show.
    penetration = mathf::FMin(0.0f, w->contactPoint.distance);
  } else {
    compression = detachedCompression;
    penetration = 0;
  }

  sl::Rigidbody* body = rb.Get();
  const VehicleParent* car = vp.Get();
  const sl::GameObject* normObject = car ? car->norm.Get() : nullptr;
  if (body && normObject && w->grounded && w->connected) {
    // VehicleParent::FixedUpdate points this object's forward axis along the averaged wheel
    // contact normal, so it is the ground normal and not the car's heading.
    const Vector3 n = normObject->transform.Forward();
    const Vector3 at = applyForceAtGroundContact ? w->contactPoint.point : w->transform.Position();
    // Speed of the mount along the normal: negative while the body sinks towards the ground,
    // positive while it rises.
    const float vn = Vector3::Dot(body->GetPointVelocity(transform.Position()), n);
    sl::Rigidbody* ground = w->contactPoint.col.Get() ? w->contactPoint.body.Get() : nullptr;

    if (targetCompression > 0 && suspensionDistance > 0) {
      Vector3 d = n;
      // The fifth power lets go of the normal quickly: at 60 degrees between the two, 0.5^5 is
      // about 0.03 and the push is almost wholly along the car's up axis.
      if (leaningForce) d = Vector3::Lerp(upDir, n, std::fabs(std::pow(Vector3::Dot(n, car->upDir), 5.0f)));
      const float c = springForceCurve.Evaluate(1 - compression);
      const float e = mathf::FMax(1.0f, springExponent);
      // Keeps the sign of an authored negative curve value instead of a NaN from pow.
      const float shaped = e == 1 ? c : std::copysign(std::pow(std::fabs(c), e), c);
      // Sinking adds to the push and rising takes from it. With springForce 40, a linear curve,
      // compression 0.25, dampening 0.2 and vn -0.5, m is 0.75 + 0.1 = 0.85 and the push 34 m/s².
      const float m = shaped - (1 - targetCompression) - springDampening * mathf::Clamp(vn, -1.0f, 1.0f);
      const Vector3 accel = d * (springForce * m);
      body->AddForceAtPosition(accel, at, sl::ForceMode::Acceleration);
      if (ground) ground->AddForceAtPosition(-accel, w->contactPoint.point, sl::ForceMode::Acceleration);
    }

    // At the end of the travel the spring can't grow any further, so this stops the body when
    // there is no capsule to do it. Sinking at 3 m/s with sensitivity 2 and 0.05 m of penetration
    // gives v = -2.05, a push of 102.5 m/s² at the default force. A rising body is pushed by the
    // penetration alone.
    if (compression == 0 && !generateHardCollider && applyHardContactForce) {
      const float v = mathf::Clamp(vn, -hardContactSensitivity, 0.0f) + penetration;
      body->AddForceAtPosition(-n * (v * hardContactForce), at, sl::ForceMode::Acceleration);
    }
  }

  DriveForce* own = targetDrive.Get();
  DriveForce* wheelDrive = w->targetDrive.Get();
  if (own && wheelDrive) {
    // The wheel's feedback goes up in the same step as the drive goes down. Once the wheel is
    // detached, this object's record is left as it was and the wheel just echoes its own rpm.
    if (w->connected) {
      own->active = driveEnabled;
      own->feedbackRPM = wheelDrive->feedbackRPM;
      wheelDrive->SetDrive(*own);
    } else {
      wheelDrive->feedbackRPM = wheelDrive->rpm;
    }
  }
}

void Suspension::Update() {
  UpdateCamber(wheel.Get());
  // Angle 0 gives the middle of the range, not 0 degrees: a range of -30 to 40 rests at 5.
  steerDegrees = mathf::Lerp(steerRangeMin, steerRangeMax, (steerAngle + 1) * 0.5f);
}

}  // namespace game

namespace game {

namespace {

/// The compression (0..1) at which a spring pushes `accel` m/s² at rest: its force falls as the
/// compression grows, so a bisection finds it.
float RestCompression(const Suspension& s, float accel) {
  // Same shaping as the spring in FixedUpdate, without the damper, since a car at rest has no
  // normal speed. The two must change together, or a released car will sink or jump.
  const auto push = [&s](float c) {
    const float v = s.springForceCurve.Evaluate(1 - c);
    const float e = mathf::FMax(1.0f, s.springExponent);
    return s.springForce * (e == 1 ? v : std::copysign(std::pow(std::fabs(v), e), v));
  };
  // Compression 0 is the strongest push: a load beyond it bottoms the spring out, and a load below
  // the push at full extension leaves it extended. In between, springForce 20 with a linear curve
  // carries 5 m/s² at 0.75.
  if (push(0) <= accel) return 0;
  if (push(1) >= accel) return 1;
  float lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    (push(mid) > accel ? lo : hi) = mid;
  }
  return 0.5f * (lo + hi);
}

}  // namespace

void StandOnSprings(sl::GameObject& car, float gravity) {
  const VehicleParent* root = car.GetComponent<VehicleParent>();
  const float comZ = root ? root->centerOfMassOffset.z : 0;
  struct Corner {
    Suspension* suspension;
    Wheel* wheel;
    Vector3 mount;  // car frame
  };
  std::vector<Corner> corners;
  for (Suspension* s : car.GetComponentsInChildren<Suspension>(true)) {
    // Before Start the wheel reference may still be empty, so the children are searched the way
    // Start does it.
    Wheel* w = s->wheel.Get();
    if (!w)
      for (sl::Transform* child : s->transform.Children())
        if ((w = child->gameObject.GetComponent<Wheel>())) break;
    if (!w || s->suspensionDistance <= 0) continue;
    corners.push_back({s, w, car.transform.InverseTransformPoint(s->transform.Position())});
  }
  if (corners.empty()) return;

  // Lever rule between the mean positions of the wheels ahead of and behind the centre of mass.
  float frontZ = 0, rearZ = 0;
  int front = 0, rear = 0;
  for (const Corner& c : corners) {
    if (c.mount.z > comZ) {
      frontZ += c.mount.z;
      ++front;
    } else {
      rearZ += c.mount.z;
      ++rear;
    }
  }
  float frontShare = 0.5f;
  // With wheels on one side of the centre of mass only, those wheels take the whole weight and the
  // lever rule, which needs both means, is skipped.
  if (front == 0 || rear == 0) {
    frontShare = front == 0 ? 0.0f : 1.0f;
  } else {
    frontZ /= static_cast<float>(front);
    rearZ /= static_cast<float>(rear);
    // With the front mean at 1.2, the rear at -1.3 and the centre of mass at 0.1, the front
    // carries 1.4 / 2.5 = 0.56 of the weight.
    frontShare = mathf::Clamp((comZ - rearZ) / (frontZ - rearZ), 0.0f, 1.0f);
  }

  float lift = 0;
  for (const Corner& c : corners) {
    const bool ahead = c.mount.z > comZ;
    const float share = ahead ? frontShare / static_cast<float>(front) : (1 - frontShare) / static_cast<float>(rear);
    // Spring pushes are accelerations, so the load is a share of gravity and the car's mass is not
    // needed. A front share of 0.56 over two wheels at 10 m/s² is 2.8 each.
    const float compression = RestCompression(*c.suspension, gravity * share);
    const Wheel& w = *c.wheel;
    const float radius = w.popped ? w.rimRadius : mathf::Lerp(w.rimRadius, w.tireRadius, w.tirePressure);
    // How far the origin must rise for this tyre to touch the road. Travel 0.3 at compression 0.5,
    // radius 0.35 and a mount 0.45 up give 0.15 + 0.35 - 0.45 = 0.05 m.
    lift += compression * c.suspension->suspensionDistance + radius - c.mount.y;
    c.wheel->seatedCompression = compression;
  }
  lift /= static_cast<float>(corners.size());
  car.transform.SetPosition(car.transform.Position() + car.transform.Up() * lift);

  // Seated now as well, for a car whose wheels have already started; drawn there from the first frame.
  for (const Corner& c : corners) {
    Wheel& w = *c.wheel;
    w.travelDist = w.seatedCompression;
    // The next physics step divides this distance by the travel and gets the seated compression
    // back. A grounded wheel keeps the distance it measured.
    if (!w.grounded) w.contactPoint.distance = c.suspension->suspensionDistance * w.seatedCompression;
    c.suspension->compression = w.seatedCompression;
    w.transform.SetLocalPosition(Vector3(0, -c.suspension->suspensionDistance * w.seatedCompression, 0));
  }
}

}  // namespace game
