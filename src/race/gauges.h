#pragma once
// Race gauges: the launch gauge before the start (Needle_Rotate) and the two progress bars with
// the position read-out (Distance_Calculator). The tachometer during the race is driven by the
// race session itself (GameManager::FixedUpdate).
//
// Angles are Euler degrees of interface elements (the needle turns about z; the read-back lies
// in [0, 360)). Distances are straight-line metres to the finish point.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"

namespace sl {
class GameObject;
class Image;
}  // namespace sl

namespace game {

class GameManager;
namespace links {
class CameraShake;
}

/// The launch gauge's needle (on RaceInterface::Acceleromter_Needle). Holding the accelerator
/// winds the needle from 0 down to −75 degrees at 0.5 degrees per 1/60 s of scaled frame time
/// (read back as 285 at full revs; the same speed at every refresh rate, still while paused) and
/// releasing brings it back at the same rate; the sound, the tyre smoke and the camera
/// shake follow it. While the read-back lies strictly inside the green band the race session's
/// `Perfect_Accelerate` (and `Perfect_Prompt`) are set: releasing the car then is a perfect
/// launch. Runs each frame until the race start hides the gauge.
class Needle_Rotate : public sl::Component {
 public:
  // ---- authored per scene
  float Speed = 1;                   ///< share of the way to the target angle per frame (1 = jump)
  sl::Ref<sl::AudioSource> _AS;      ///< rev sound; its pitch follows the needle
  int Accelerate_Lower_Limit = 230;  ///< green band, read-back degrees (exclusive)
  int Accelerate_Higher_Limit = 260;
  sl::Ref<sl::Image> indicator;  ///< band indicator; shown only while it has a sprite
  std::string early_indicator, perfect_indicator, late_indicator;
  sl::Ref<sl::Image> needle;  ///< the gauge's needle picture
  std::string needleRed, needleBlue, needleGreen;

  // ---- found at start / computed
  sl::Ref<GameManager> GM;
  float CurrentValue = 0;               ///< target angle, 0 at rest down to −75
  sl::Vector3 currentAngle;             ///< the needle's Euler angles
  float Accelerate_Value = 0;           ///< the needle's z angle read back, 0..360
  sl::Ref<sl::Component> cameraFallow;  ///< the main camera's shake (links::CameraShake)
  float initialShakeValue = 0;
  std::vector<sl::Ref<sl::ParticleSystem>> smokeParticles;

  void Start() override;
  void Update() override;

 private:
  links::CameraShake* Shake() const;
};

/// Sets an object's local Euler angles unless it still holds what the same angles gave it the last
/// time through here (its transform's version unchanged since, so nothing else has turned it):
/// the dial marks are set every physics step and mostly stand still, and Quaternion::Euler is the
/// cost. The pose is then bit for bit what setting it again would give.
class HeldAngles {
 public:
  void Set(sl::GameObject& object, sl::Vector3 angles);

 private:
  sl::Ref<sl::GameObject> object_;  // the object last set; a destroyed one never matches
  sl::Vector3 angles_;
  std::uint64_t version_ = 0;
};

/// The tachometer's perfect band on its dial (on RaceInterface::PerfectPatch). The race session
/// turns the patch to where the needle stands at the band's start and calls Span each physics
/// step; the patch's children show the band from there to where the needle stands at its end.
/// The patch turns about the dial's centre; angles are Euler z degrees like the needle's
/// (negative clockwise).
class ShiftBandMark : public sl::Component {
 public:
  // ---- authored per scene
  sl::Ref<sl::Image> arc;             ///< a ring over the dial, swept clockwise from its top by a radial fill
  sl::Ref<sl::GameObject> startMark;  ///< a tick at the patch's own angle
  sl::Ref<sl::GameObject> endMark;    ///< a tick turned to the band's end

  /// Shows the band from `startDegrees` (the patch's own angle) to `endDegrees`.
  void Span(float startDegrees, float endDegrees);
  /// Shows the band from `startDegrees` to `endDegrees` with the patch left unturned (so its rect
  /// stays where it was laid out): the arc's fill is turned to the start instead of the patch.
  void Place(float startDegrees, float endDegrees);

 private:
  HeldAngles startHeld_, endHeld_;
};

/// The progress bars and the position read-out (on the race session's object). Each physics step
/// while the clock runs and the player has not finished, each bar fills with the share of its
/// car's starting distance to the finish covered so far.
class Distance_Calculator : public sl::Component {
 public:
  // ---- set by the race session's hold / found at start
  sl::Ref<GameManager> GM;
  sl::Ref<sl::GameObject> PlayerCar, EnemyCar;
  sl::Ref<sl::GameObject> Destination;
  float Player_TotalDistance = 0, Enemy_TotalDistance = 0;      ///< m, when the cars were held
  float Player_CurrentDistance = 0, Enemy_CurrentDistance = 0;  ///< m, latest
  sl::Ref<sl::Image> PlayerDistanceUI, EnemyDistanceUI;

  void Start() override;
  void FixedUpdate() override;
};

}  // namespace game
