#pragma once
// Motion behaviours: lerps of a pose or a fill, the camera's random drift, the interface shaker,
// random and steady rotation, and a steady mover that a trigger can slow down.
//
// Positions and angles are local to the parent (metres or canvas units, degrees); times are scaled
// game time.

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"
#include "race/race_links.h"

namespace sl {
class Image;
}

namespace game {

/// Lerps the local position and local angles from the initial to the final pose over
/// `lerpDuration` s, then invokes `lerpEndEvent`.
class LerpPosition : public sl::Component {
 public:
  sl::Vector3 initialEulerAngles, initialPosition;
  sl::Vector3 finalEulerAngles, finalPosition;
  float lerpDuration = 5;    ///< s
  double lerpStartTime = 0;  ///< game time the running lerp began
  float elapsed = 0;         ///< s into the running lerp
  bool isLerping = false;
  bool startOnEnable = false;
  sl::Event<> lerpEndEvent;

  void StartLerp();
  /// Capture the current local pose, each angle wrapped into −180..180.
  void SetInitialTransform();
  void SetFinalTransform();

  void OnEnable() override;
  void Update() override;

  /// An angle taken modulo 360, minus 360 when above 180.
  static float WrapAngle(float degrees);
};

/// Empties its bar when enabled and fills it by 0.3 a second (about 3.3 s to full).
class LerpFillUp : public sl::Component {
 public:
  sl::Ref<sl::Image> LoadFilling;

  void OnEnable() override;
  void Update() override;
};

/// The camera's random drift: from where it is, the object moves to a random local point
/// (x ±0.2, y −0.1..0.7, z ±0.5) in 2.5 s, then picks the next from there, for ever.
class RandomLerp : public sl::Component, public links::RandomDrift {
 public:
  double startTime = 0;  ///< game time the current leg began
  sl::Vector3 initialPosition, finalPosition;
  bool isLerping = false;
  float duration = 2.5f;  ///< carried: every leg takes 2.5 s

  void startLerp() override;

  void Update() override;
};

/// Shakes an interface element about its rest position with an amplitude that falls by
/// frame time × `shakeStrength` × 0.5 until it is 0; then the element rests.
class UI_Shaker : public sl::Component {
 public:
  float shakeStrength = 0;
  float shake = 3;
  sl::Vector3 originalPosition;  ///< the element's local position when it awoke
  sl::Transform* _thisRect = nullptr;

  void Awake() override;
  void LateUpdate() override;
};

/// When enabled, sets each flagged local angle (x, then y, then z) to a random 1..360 degrees.
class ObjectRotateOnEnable : public sl::Component {
 public:
  bool RotateX = false, RotateY = false, RotateZ = false;

  void OnEnable() override;
};

/// Moves its object along its own axes at `_MovePerUnitPerSec` every frame; a trigger slows it.
class CustomAutoMoveRotate : public sl::Component, public links::SlowableMover {
 public:
  sl::Vector3 _MovePerUnitPerSec;
  sl::Vector3 _DecreaseFactor;

  /// Speed −= `_DecreaseFactor`; logs "Speed decreased : " and the new speed.
  void DecreaseValues() override;

  void Update() override;
};

/// Spins a loading icon about its z axis by `speed` / 75 degrees every frame.
class RotateLoading : public sl::Component {
 public:
  float speed = 0;

  void Update() override;
};

}  // namespace game
