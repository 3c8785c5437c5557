/*
 * Holds what engines share: boost fuel and state, engine and boost sounds, damage effects and
 * boost flames. The physics step decides whether the engine is boosting, and the frame update
 * turns that state, `targetPitch` and `actualInput` into sound and particles. A derived engine
 * should therefore set those two values before calling Update here.
 */
#include "vehicle/motor.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "vehicle/vehicle_parent.h"

namespace game {

namespace mathf = sl::mathf;

void Motor::Start() {
  vp = transform.Root().gameObject.GetComponent<VehicleParent>();
  snd = gameObject.GetComponent<sl::AudioSource>();
  if (sl::AudioSource* s = snd.Get()) s->pitch = minPitch;

  if (sl::AudioSource* loop = boostLoopSnd.Get()) {
    // One-shots get their own source, because the loop source is stopped on every step without
    // boost.
    sl::GameObject* copy = GetEngine().CreateObject(loop->gameObject.name, &loop->gameObject);
    auto* one = copy->AddComponent<sl::AudioSource>();
    one->clip = loop->clip;
    one->volume = loop->volume;
    one->pitch = loop->pitch;
    one->loop = false;
    boostSnd = one;
  }
  if (const sl::ParticleSystem* s = smoke.Get()) initialSmokeEmission = s->emissionRate;
}

void Motor::FixedUpdate() {
  const VehicleParent* car = vp.Get();
  const float timeScale = GetEngine().TimeScale();
  health = mathf::Clamp(health, 0.0f, 1.0f);

  // Burns for the state decided last step: a rate of 1 costs 0.05 per step at time scale 1.
  if (boosting) boost -= boostBurnRate * timeScale * 0.05f;
  boost = mathf::Clamp(boost, 0.0f, maxBoost);
  // Saved before `boosting` changes, so that the sounds below can detect the start and the end.
  boostPrev = boosting;

  bool moving = false;
  if (car) {
    // A hovering car may boost in either direction, a wheeled one only forwards.
    moving = car->hover ? (car->accelInput != 0 || std::fabs(car->localVelocity.z) > 1)
                        : (car->accelInput > 0 || car->localVelocity.z > 1);
  }
  // Once a boost ends, the button must be let go before another can start, so holding it down does
  // not restart the boost when fuel returns.
  const bool wantBoost = car && canBoost && ignition && health > 0 && !car->crashing && boost > 0 && moving &&
                         (boostReleased || boosting) && car->boostButton;
  if (wantBoost) {
    boosting = true;
    boostReleased = false;
  } else {
    boosting = false;
  }
  if (!car || !car->boostButton) boostReleased = true;

  sl::AudioSource* loop = boostLoopSnd.Get();
  sl::AudioSource* one = boostSnd.Get();
  if (loop && one) {
    if (boosting) {
      if (!loop->IsPlaying()) loop->Play();
      if (!boostPrev) one->PlayOneShot(boostStart);
    } else {
      loop->Stop();
      if (boostPrev) one->PlayOneShot(boostEnd);
    }
  }
}

void Motor::Update() {
  const sl::TimeState& time = GetEngine().Time();
  if (sl::AudioSource* s = snd.Get()) {
    if (!ignition || health <= 0) {
      s->SetEnabled(false);
    } else {
      if (!s->IsEnabled()) {
        s->SetEnabled(true);
        if (s->playOnAwake && !s->IsPlaying()) s->Play();  // a switched-on engine sound starts again
      }
      // Damage makes the pitch waver: nothing at full health, up to 0.05 × damagePitchWiggle at
      // health 0.5.
      const float wobble =
          damagePitchWiggle * std::sin(static_cast<float>(time.time) * 200 * (1 - health)) * (1 - health) * 0.1f;
      s->pitch = mathf::Lerp(s->pitch, mathf::Lerp(minPitch, maxPitch, targetPitch), time.deltaTime * 20) + wobble;
      // Volume aims for 0.3 at a target pitch of 0 and 1.0 at a target pitch of 1.
      s->volume = mathf::Lerp(s->volume, targetPitch * 0.7f + 0.3f, time.deltaTime * 20);
    }
  }
  if (sl::AudioSource* layer = loadSnd.Get()) {
    // Throttle brightens the tone: the layer plays the tone's upper harmonics at the tone's pitch.
    const sl::AudioSource* s = snd.Get();
    const bool on = s && s->IsEnabled();
    if (layer->IsEnabled() != on) layer->SetEnabled(on);
    // Smoothed even while the tone is off, so the layer comes back at the current throttle.
    load = mathf::Lerp(load, std::fabs(actualInput), mathf::Clamp01(time.deltaTime * 8));
    if (on) {
      layer->pitch = s->pitch;
      layer->volume = s->volume * load;
    }
  }

  // Flames follow the boost on the player's car only; opponents fire them on gear changes.
  const sl::Transform* parent = transform.Parent();
  if (!boostParticles.empty() && !(parent && parent->gameObject.CompareTag("AI"))) {
    for (const auto& ref : boostParticles) {
      sl::ParticleSystem* p = ref.Get();
      if (!p) continue;
      if (boosting && !p->IsPlaying()) p->Play();
      if (!boosting && p->IsPlaying()) p->Stop();
    }
  }

  // Smoke starts below 0.7 health; at 0.5 it emits half the authored rate.
  if (sl::ParticleSystem* s = smoke.Get()) s->emissionRate = health < 0.7f ? (1 - health) * initialSmokeEmission : 0;
}

}  // namespace game
