#pragma once
// Motor: the engine base of every car (boost, health, engine sound, flames, smoke).
//
// A concrete engine (GasMotor) derives from it. Per physics step the base part runs first
// (health, boost reserve and boost state, boost sounds), then the engine's own drive part. Per
// frame the engine's own part runs first (targetPitch), then the base part (sound pitch and
// volume, boost flames, smoke).
//
// `targetPitch` is the normalised engine speed (fed-back rpm / rev limit × pitch factor), about
// 0 at idle and 1 at the rev limit; the tachometer and the shift judgement read it. `power` is
// written by the race logic (boost, launch) and never by the engine.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/curve.h"

namespace game {

class VehicleParent;

class Motor : public sl::Component {
 public:
  // ---- authored per car
  sl::Ref<VehicleParent> vp;  ///< found on the root object at start
  bool ignition = false;
  float power = 1;                                          ///< torque scale the engine converges to under throttle
  sl::Curve inputCurve = sl::Curve::EaseInOut(0, 0, 1, 1);  ///< shapes |accelerator|
  sl::Ref<sl::AudioSource> snd;                             ///< engine sound, on the engine object
  float minPitch = 0, maxPitch = 0;                         ///< sound pitch at zero and full engine speed
  sl::Ref<sl::AudioSource> loadSnd;  ///< optional: the tone's load layer, at its pitch, opened by the throttle
  bool canBoost = true;
  float boost = 1;  ///< boost reserve, 0..maxBoost; never refilled by the engine
  sl::Curve boostPowerCurve = sl::Curve::EaseInOut(0, 0.1f, 50, 0.2f);  ///< extra power by forward speed (m/s)
  float maxBoost = 1;
  float boostBurnRate = 0.01f;
  sl::Ref<sl::AudioSource> boostLoopSnd;
  sl::AudioClipRef boostStart, boostEnd;
  std::vector<sl::Ref<sl::ParticleSystem>> boostParticles;  ///< exhaust flames
  float health = 1;                                         ///< 0..1, scales torque and sound
  float damagePitchWiggle = 0;
  sl::Ref<sl::ParticleSystem> smoke;

  // ---- computed
  float actualInput = 0;  ///< shaped, signed accelerator
  float targetPitch = 0;
  float pitchFactor = 1;
  float airPitch = 1;
  float load = 0;  ///< smoothed |actualInput|: the load layer's share of the engine sound
  bool boosting = false;
  bool boostReleased = false;
  bool boostPrev = false;
  sl::Ref<sl::AudioSource> boostSnd;  ///< one-shot source made from boostLoopSnd at start
  float initialSmokeEmission = 0;

  void Start() override;
  void FixedUpdate() override;  ///< the base part
  void Update() override;       ///< the base part
};

}  // namespace game
