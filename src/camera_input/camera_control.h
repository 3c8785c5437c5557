#pragma once
// The race's chase camera rig and its two small companions.
//
// CameraControl sits on the rig object (the main camera's grandparent; the drift object between
// them carries RandomLerp). It runs in the physics step: an orientation object, "Camera Looker",
// follows the car's position and smoothly follows its ground-aligned heading and the ground's up
// direction; the rig is placed behind and above it at `distance` + a speed pull-back of up to 2 m,
// swung out by the car's yaw rate, pulled in front of anything in `castMask`, and turned to look
// along the swung direction. The race enables the component at the race start; while disabled the
// rig keeps its last pose. The spawner hands it the car (SetTarget, Initialize); the camera button
// cycles the camera's local pose through `CamPos` (ChangeCamera). While the engine is unwatched
// the rig does not move (nothing but the picture reads its pose) and picks up from there when
// watched again.
//
// BasicCameraInput feeds the rig's look input from two named input axes every physics step.
// CameraController turns its object towards a target every frame (a look-at orbit outside races).
//
// World units: metres; angles in degrees except `smoothYRot` (rad/s).

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/layers.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"
#include "race/race_links.h"

namespace sl {
class Rigidbody;
}

namespace game {

class VehicleParent;

class CameraControl : public sl::Component, public links::ChaseCamera {
 public:
  // ---- authored per scene
  sl::Ref<sl::Camera> cam;                      ///< on a child of the rig; found below the rig when unset
  std::vector<sl::Ref<sl::GameObject>> CamPos;  ///< local poses (position, angles) for the camera button
  int CurrentActiveCamera = 0;
  float height = 2;        ///< m above the orientation object (+ the car's cameraHeightChange)
  float distance = 5;      ///< m behind it (+ the car's cameraDistanceChange)
  bool stayFlat = false;   ///< keep the camera level with the world (the spawner copies its toggle)
  sl::LayerMask castMask;  ///< layers the camera may not pass through

  // ---- look input, −1..1
  float xInput = 0, yInput = 0;

  // ---- computed
  sl::Transform* tr = nullptr;     ///< the rig (this object)
  sl::Ref<sl::GameObject> target;  ///< the followed car; its transform is followed
  sl::Ref<VehicleParent> vp;
  sl::Ref<sl::Rigidbody> targetBody;
  sl::Vector3 lookDir = sl::Vector3::Forward();  ///< smoothed, in the orientation object's frame
  float smoothYRot = 0;                          ///< smoothed yaw rate of the car, rad/s
  sl::Ref<sl::GameObject> lookObj;               ///< "Camera Looker"
  sl::Vector3 forwardLook, upLook;
  sl::Vector3 targetForward = sl::Vector3::Forward(), targetUp = sl::Vector3::Up();

  // ---- links::ChaseCamera
  void SetTarget(sl::Transform* car) override;
  /// Makes the orientation object if needed and takes the car's root, body and camera offsets.
  /// Each call adds the car's offsets again.
  void Initialize() override;
  void SetStayFlat(bool flat) override { stayFlat = flat; }

  void SetInput(float x, float y) {
    xInput = x;
    yInput = y;
  }
  /// The camera button: the next pose of CamPos (wrapping), applied to the camera's local pose.
  void ChangeCamera();

  void Start() override;
  void FixedUpdate() override;
};

class BasicCameraInput : public sl::Component {
 public:
  sl::Ref<CameraControl> cam;
  std::string xInputAxis, yInputAxis;

  void FixedUpdate() override;
};

class CameraController : public sl::Component {
 public:
  sl::Ref<sl::GameObject> cameraOrbit;
  sl::Ref<sl::GameObject> target;

  void Start() override;
  void Update() override;
};

}  // namespace game
