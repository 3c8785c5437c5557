/*
 * Builds two looping sources from one voice description, so that the tone and its load layer
 * match.
 */
#include "vehicle/engine_sound.h"

#include "platform/core/engine.h"
#include "platform/core/engine_voice.h"
#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "vehicle/motor.h"

namespace game {

namespace {
constexpr float kLoopSeconds = 2;
}

void AddEngineSound(sl::Engine& engine, sl::GameObject& engineObject, Motor& motor, const EngineSoundSpec& sound) {
  const sl::EngineVoice voice{
      .cylinders = sound.cylinders, .note = sound.note, .roughness = sound.roughness, .bite = sound.bite};
  auto* tone = engineObject.AddComponent<sl::AudioSource>();
  tone->clip = sl::MakeClip(sl::EngineClipName(voice), kLoopSeconds);
  tone->loop = true;
  tone->playOnAwake = true;

  // The layer sits on a child because Motor::Start takes the AudioSource it finds on its own
  // object as the tone.
  auto* layer = engine.CreateObject("Load Sound", &engineObject)->AddComponent<sl::AudioSource>();
  layer->clip = sl::MakeClip(sl::EngineClipName(voice, true), kLoopSeconds);
  layer->loop = true;
  layer->playOnAwake = true;
  // Silent until Motor::Update sets it from the tone's volume and the smoothed throttle.
  layer->volume = 0;
  motor.loadSnd = layer;
}

}  // namespace game
