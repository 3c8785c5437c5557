#pragma once
// The race's camera behaviours besides the chase rig: the boost field-of-view effect, the camera
// shake, a Perlin noise shaker, the countdown camera, the pre-race camera placement, the finish
// rotation and the level-end orbit about the player's car.
//
// BoostCamera, VUV_CameraShake and the motion/radial blur (ScreenEffects) sit on the main camera
// itself. Camera_321 sits on the intro camera, Level1CutScene on the win cut-scene camera, whose
// parent is the pivot it orbits with. Times are scaled game time; angles are degrees.

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "platform/math/vector.h"
#include "race/race_links.h"

namespace sl {
class Random;
}

namespace game {

class VUV_CameraShake;

/// Widens the view for a boost and narrows it back: 60° → 70° over 0.75 s with the radial blur
/// rising, a 0.1 shake, then 1 s after the start 70° → 60° over 1 s with the blur falling.
class BoostCamera : public sl::Component, public links::BoostCameraEffect {
 public:
  // ---- found on the own object at start
  sl::Ref<sl::ScreenEffects> _MotionBlur;
  sl::Ref<sl::ScreenEffects> blur_Radial;
  sl::Ref<sl::Camera> Cam;
  sl::Ref<VUV_CameraShake> _CameraShake;

  // ---- the running lerp
  float timeTakenDuringLerp = 1;  ///< s
  bool _isLerping = false;
  double _timeStartedLerping = 0;                ///< game time
  float distanceToMove = 10;                     ///< degrees of field of view the boost adds
  float _startPosition = 60, _endPosition = 60;  ///< field of view, degrees
  float BlurToMove = 0.2f;                       ///< carried; the sequence uses its own blur values
  float _startBlur = 0, _endBlur = 0;

  /// Starts the boost sequence `_Wait`. A second boost starts a second sequence.
  void StartBoost() override;
  /// Starts a lerp with the current settings, replacing a running one.
  void StartLerping();

  void Start() override;
  void FixedUpdate() override;

 private:
  void Lerp(float seconds, float fovFrom, float fovTo, float blurFrom, float blurTo);
  sl::Sequence _Wait();
};

/// Jitters its object about `originalPosition` (local) while `shake` > 0, shrinking the amount by
/// frame time × `decreaseFactor`; then rests there. The launch gauge writes `shake` each frame.
class VUV_CameraShake : public sl::Component, public links::CameraShake {
 public:
  float shakeStrength = 0;
  float shake = 0;
  sl::Vector3 originalPosition;   ///< local rest position, set per scene
  sl::Ref<sl::Camera> cam;        ///< the camera on the same object
  bool continousShake = false;    ///< carried, not acted on
  float continousShakeValue = 0;  ///< carried, not acted on
  float decreaseFactor = 1;

  void Shake(float value) {
    shakeStrength = value;
    shake = value;
  }
  float GetShake() const override { return shake; }
  void SetShake(float amount) override { shake = amount; }

  void Start() override;
  void LateUpdate() override;
};

/// One channel of smooth noise in −1..1: a seed that drifts by (1, 1) × speed × frame time per
/// sample through the platform's 2-D Perlin noise.
struct NoiseGenerator {
  sl::Vector2 seed;
  float speed = 1;

  /// A generator with a random seed in 0..1 on both axes.
  NoiseGenerator(sl::Random& random, float speedValue);
  NoiseGenerator(sl::Vector2 seedValue, float speedValue) : seed(seedValue), speed(speedValue) {}
  float Sample(float frameTime);
};

/// While `ToShake` is set, moves its object each frame by a big slow and a small fast noise offset
/// in x and y. The offsets add up from frame to frame, since each frame starts from where the last
/// left it. Set in the scene or by an animation.
class CameraShaker : public sl::Component {
 public:
  sl::Transform* myTransform = nullptr;
  sl::Vector3 initPos;
  float bigRadius = 3, bigSpeed = 0.5f;
  float smallRadius = 0.5f, smallSpeed = 2;
  float waitTime = 0, ShakeTime = 0;  ///< carried
  bool ToShake = false;

  void Awake() override;
  void Update() override;
};

/// The countdown's intro camera: 0.5 s after it starts it leaves its parent (keeping its world
/// pose); `secondWaitTime` s later it hands over to `mainCamera`, switches itself off and starts
/// the random drift on its own object. A race started before then (the Return key during the
/// countdown) ends the intro at once (EndIntro): the race is watched from behind the car.
class Camera_321 : public sl::Component, public links::IntroCamera {
 public:
  sl::Ref<sl::GameObject> mainCamera;
  float initialWaitTime = 0.5f;  ///< carried: the first wait is always 0.5 s
  float secondWaitTime = 4;

  void Start() override;
  void EndIntro() override;

 private:
  sl::Sequence HandOver();
  void SwitchToMainCamera();
};

/// Puts `_MainCamera` at the pose of `_RefrenceTransform` whenever it is enabled (with the flag).
class ChangeCameraPosBeforeStartingRace : public sl::Component {
 public:
  bool SetPositionOnEnable = false;
  sl::Ref<sl::GameObject> _MainCamera;
  sl::Ref<sl::GameObject> _RefrenceTransform;

  void OnEnable() override;
};

/// Turns its object from the `from` rotation to the `to` rotation over 1 / `speed` s of game time
/// counted from the start of the game, then holds `to`.
class LevelEndRotateCam : public sl::Component {
 public:
  sl::Ref<sl::GameObject> from, to;
  float speed = 0.1f;

  void Update() override;
};

/// The level-end orbit: its parent (the pivot) is put on the player's car and keeps turning, while
/// the camera eases its aim onto the car. While the engine is unwatched neither moves: only the
/// picture reads them.
class Level1CutScene : public sl::Component, public links::CutSceneCamera {
 public:
  sl::Ref<sl::GameObject> pivot;   ///< the parent of this object
  sl::Ref<sl::GameObject> target;  ///< the player's car
  sl::Vector3 offset;              ///< carried
  float speed = 8;                 ///< aim easing, per second
  float lerpSpeed = 0.1f;          ///< yaw easing, per second
  bool isLerping = false;          ///< carried
  float lerpHeightSpeed = 0;       ///< carried
  sl::Transform* mTrans = nullptr;
  sl::Ref<sl::Camera> playerCameraMain;
  float _from = 90, _to = -90;  ///< pivot yaw, degrees
  bool isCompleted = false;     ///< the pivot has come round into 90..120 degrees

  /// The car the orbit is about; the pivot moves onto it, and keeps to it every frame.
  void SetTransform(sl::GameObject* car) override;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
};

}  // namespace game
