/*
 * Plays the crowd, the tyre noise and the perfect-shift chime as the race moves from waiting to
 * released. Start sets the crowd looping, and Launch records the volume and the driven wheels that
 * Update then reads each frame to fade both loops. Until Launch has run, Update does nothing.
 */
#include "race/race_sounds.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "vehicle/suspension.h"
#include "vehicle/wheel.h"

namespace game {

namespace mathf = sl::mathf;

void RaceSounds::Start() {
  if (sl::AudioSource* c = crowd.Get()) {
    c->loop = true;
    c->volume = crowdVolume;
    if (!c->IsPlaying()) c->Play();
  }
}

void RaceSounds::PerfectShift() {
  ++perfectCues;
  if (sl::AudioSource* c = cues.Get(); c && perfectCue) c->PlayOneShot(perfectCue, cueVolume);
}

void RaceSounds::Launch(sl::GameObject* playerCar, bool perfect) {
  launched = true;
  sinceLaunch = 0;
  launchVolume = tyreVolume * (perfect ? 1 : plainLaunch);
  drivenWheels_.clear();
  // Without a car the crowd still fades, since `launched` is already set, but the tyre loop is not
  // started.
  if (!playerCar) return;
  // A wheel with no suspension parent counts as driven.
  for (Wheel* w : playerCar->GetComponentsInChildren<Wheel>(true))
    if (const Suspension* axle = w->suspensionParent.Get(); !axle || axle->driveEnabled) drivenWheels_.emplace_back(w);
  if (sl::AudioSource* t = tyres.Get()) {
    t->loop = true;
    t->volume = 0;
    t->Play();
  }
}

void RaceSounds::Update() {
  if (!launched) return;
  const float dt = GetEngine().Time().deltaTime;
  sinceLaunch += dt;
  if (sl::AudioSource* c = crowd.Get()) {
    c->volume = crowdVolume * mathf::Clamp01(1 - sinceLaunch / std::max(crowdFade, 1e-3f));
    if (c->volume <= 0 && c->IsPlaying()) c->Stop();
  }
  // Starts from zero each frame, so with no driven wheel on the ground the tyres fall silent.
  spin = 0;
  for (const auto& ref : drivenWheels_)
    if (const Wheel* w = ref.Get(); w && w->grounded) spin = std::max(spin, std::fabs(w->forwardSlip));
  if (sl::AudioSource* t = tyres.Get(); t && t->IsPlaying()) {
    const float left = mathf::Clamp01(1 - sinceLaunch / std::max(launchSeconds, 1e-3f));
    // Squaring `left` makes the noise drop quickly at first: halfway through `launchSeconds` it is
    // down to a quarter, before the slip factor.
    t->volume = launchVolume * left * left * mathf::Clamp01(spin / std::max(pullingSlip, 1e-3f));
    if (left <= 0) t->Stop();
  }
}

RaceSounds* BuildRaceSounds(sl::Engine& engine) {
  sl::GameObject* root = engine.CreateObject("Race Sounds");
  auto* sounds = root->AddComponent<RaceSounds>();
  const auto source = [&](const char* name) {
    return engine.CreateObject(name, root)->AddComponent<sl::AudioSource>();
  };
  sounds->cues = source("Cues");
  sounds->crowd = source("Crowd");
  sounds->crowd->clip = sl::MakeClip("crowd", 3);
  sounds->tyres = source("Tyres");
  sounds->tyres->clip = sl::MakeClip("screech", 1.2f);
  sounds->perfectCue = sl::MakeClip("perfect", 0.5f);
  return sounds;
}

}  // namespace game
