#include "camera_input/camera_control.h"

#include <algorithm>
#include <cmath>

#include "camera_input/race_cameras.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"
#include "vehicle/vehicle_parent.h"

namespace game {

using sl::Quaternion;
using sl::Vector3;

namespace {
constexpr float kLookSmoothing = 0.1f;  // share of the way to the look goal per step
constexpr float kYawSmoothing = 0.02f;
constexpr float kFrameSmoothing = 0.05f;  // forward and up of the orientation object
constexpr float kYawSwing = 0.2f;
constexpr float kPullBackPerMetrePerSecond = 0.05f;
constexpr float kMaxPullBack = 2;
constexpr float kUpRayLength = 1;
constexpr float kObstacleClearance = 0.1f;  // beyond the near clip plane
}  // namespace

// ---------------------------------------------------------------- CameraControl

void CameraControl::SetTarget(sl::Transform* car) { target = car ? &car->gameObject : nullptr; }

void CameraControl::Initialize() {
  tr = &transform;
  if (!cam) cam = gameObject.GetComponentInChildren<sl::Camera>(true);
  if (!lookObj) lookObj = GetEngine().CreateObject("Camera Looker");

  sl::GameObject* car = target.Get();
  if (!car) return;
  vp = car->GetComponent<VehicleParent>();
  if (!vp) vp = car->GetComponentInParent<VehicleParent>();
  if (const VehicleParent* root = vp.Get()) {
    distance += root->cameraDistanceChange;
    height += root->cameraHeightChange;
  }
  forwardLook = car->transform.Forward();
  upLook = car->transform.Up();
  // Goals start where the car points, so a car that is not yet on its wheels is not looked at
  // from a collapsed frame.
  targetForward = forwardLook;
  targetUp = upLook;
  targetBody = car->GetComponent<sl::Rigidbody>();
  // The platform's listener has no velocity to keep up to date; nothing to do for it here.
}

void CameraControl::ChangeCamera() {
  if (CamPos.empty()) return;
  CurrentActiveCamera = CurrentActiveCamera + 1 >= static_cast<int>(CamPos.size()) ? 0 : CurrentActiveCamera + 1;
  const sl::GameObject* pose = CamPos[static_cast<std::size_t>(CurrentActiveCamera)].Get();
  sl::Camera* c = cam.Get();
  if (!pose || !c) return;
  c->transform.SetLocalPosition(pose->transform.LocalPosition());
  c->transform.SetLocalEulerAngles(pose->transform.LocalEulerAngles());
  // The shake on the camera puts it back at its rest position every frame; the new pose has to
  // become that rest position or the button would only turn the camera.
  if (auto* shake = c->gameObject.GetComponent<VUV_CameraShake>())
    shake->originalPosition = pose->transform.LocalPosition();
}

void CameraControl::Start() { Initialize(); }

void CameraControl::FixedUpdate() {
  if (!GetEngine().Watched()) {  // the camera's pose is only ever seen
    RestUntilWatched(Hook::FixedUpdate);
    return;
  }
  sl::GameObject* car = target.Get();
  const sl::Rigidbody* body = targetBody.Get();
  sl::GameObject* looker = lookObj.Get();
  if (!car || !body || !car->ActiveInHierarchy() || !looker) return;
  const Vector3 carPos = car->transform.Position();

  // 1. Goals from the car's ground-aligned orientation object.
  const VehicleParent* root = vp.Get();
  const sl::GameObject* norm = root ? root->norm.Get() : nullptr;
  if (root && norm && root->groundedWheels > 0) {
    targetForward = norm->transform.Up();
    if (stayFlat) targetForward.y = 0;
  }
  if (stayFlat)
    targetUp = Vector3::Up();
  else if (norm)
    targetUp = norm->transform.Forward();

  // 2. Look direction.
  const Vector3 lookGoal = (xInput != 0 || yInput != 0) ? Vector3(xInput, 0, yInput).Normalized() : Vector3::Forward();
  lookDir = Vector3::Slerp(lookDir, lookGoal, kLookSmoothing);

  // 3. Yaw rate.
  smoothYRot = sl::mathf::Lerp(smoothYRot, body->AngularVelocity().y, kYawSmoothing);

  // 4. Up follows the ground right under the car when it is not too steep.
  const sl::PhysicsWorld* world = sl::PhysicsWorld::Of(GetEngine());
  Vector3 upGoal = targetUp;
  sl::RaycastHit ground;
  if (world && !stayFlat &&
      world->Raycast(carPos, -targetUp, ground, kUpRayLength, sl::LayerMask::Everything(), body) &&
      Vector3::Dot(ground.normal, targetUp) > 0.5f)
    upGoal = ground.normal;
  upLook = Vector3::Lerp(upLook, upGoal, kFrameSmoothing);
  forwardLook = Vector3::Lerp(forwardLook, targetForward, kFrameSmoothing);

  // 5. Orientation object.
  sl::Transform& look = looker->transform;
  look.SetPositionAndRotation(carPos, Quaternion::LookRotation(forwardLook, upLook));

  // 6. Swing out with the yaw rate.
  const Vector3 yawSwing = Vector3(std::sin(smoothYRot), 0, std::cos(smoothYRot)) * std::fabs(smoothYRot) * kYawSwing;
  const Vector3 d = (lookDir - yawSwing).Normalized();
  const Vector3 w = look.TransformDirection(d);

  // 7. Goal behind and above, pulled back with speed.
  const float pullBack = std::min(body->Velocity().Magnitude() * kPullBackPerMetrePerSecond, kMaxPullBack);
  const Vector3 goal = look.TransformPoint(-d * distance - d * pullBack + Vector3(0, height, 0));

  // 8. Stay in front of obstacles. The car's own colliders are not obstacles.
  sl::RaycastHit blocked;
  if (world && world->Linecast(carPos, goal, blocked, castMask, body)) {
    const float nearClip = cam ? cam->nearClipPlane : 0.0f;
    tr->SetPosition(blocked.point + (carPos - blocked.point).Normalized() * (nearClip + kObstacleClearance));
  } else {
    tr->SetPosition(goal);
  }

  // 9. Look along the swung direction.
  tr->SetRotation(Quaternion::LookRotation(w, look.Up()));
}

// ---------------------------------------------------------------- BasicCameraInput

void BasicCameraInput::FixedUpdate() {
  CameraControl* rig = cam.Get();
  if (!rig || xInputAxis.empty() || yInputAxis.empty()) return;
  const sl::Input& in = GetEngine().GetInput();
  rig->SetInput(in.GetAxis(xInputAxis), in.GetAxis(yInputAxis));
}

// ---------------------------------------------------------------- CameraController

void CameraController::Start() {
  sl::GameObject* orbit = cameraOrbit.Get();
  const sl::GameObject* t = target.Get();
  if (orbit && t) orbit->transform.SetPosition(t->transform.Position());
}

void CameraController::Update() {
  if (const sl::GameObject* t = target.Get()) transform.LookAt(t->transform.Position());
}

}  // namespace game
