/*
 * Turns calls from scene events into actions on tweens, animators, canvas groups and audio
 * sources, each looked up at the moment of use and skipped when absent. One class differs by
 * running over time: it fades a volume in steps from the moment it is enabled.
 */
#include "effects/relays.h"

#include "effects/object_lists.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/math/mathf.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/canvas.h"

namespace game {

// ---------------------------------------------------------------- PlayUIAnim

void PlayUIAnim::PlayAnim() {
  if (auto* t = gameObject.GetComponent<sl::PanelTween>()) t->Play();
}

// ---------------------------------------------------------------- Anim_Event

void Anim_Event::PauseAnim() { SetPlaying(0); }
void Anim_Event::ResumeAnim() { SetPlaying(1); }

// One value serves as both opacity and animator speed: 0 hides and freezes, 1 shows and runs at
// normal speed. Resuming therefore sets both to 1 and does not restore earlier values.
void Anim_Event::SetPlaying(float value) {
  if (auto* group = gameObject.GetComponent<sl::CanvasGroup>()) group->alpha = value;
  if (auto* animator = gameObject.GetComponent<sl::Animator>()) animator->speed = value;
}

// ---------------------------------------------------------------- ArrowRepeat

void ArrowRepeat::ChangeToDefaultSetting() {
  sl::debug::Log("Change To default");
  // Listeners run first, so the tweens and lists below have the last word on any object both
  // touch.
  _OnResetting.Invoke();
  // PlayClose() is used and not the toggling Play(), which would open an arrow that is already
  // closed.
  for (const auto& arrow : Arrows)
    if (sl::PanelTween* t = arrow.Get()) t->PlayClose();
  effects::SetAllActive(ObjectTobeOn, true);
  effects::SetAllActive(ObjectsTobeoff, false);
}

// ---------------------------------------------------------------- sounds

void PlayTapSound::PlayTap() {
  if (sl::AudioSource* s = TapAudioSrc.Get()) s->Play();
}

namespace {
void PlayAt(const sl::Ref<sl::AudioSource>& source, float volume) {
  if (sl::AudioSource* s = source.Get()) {
    // The volume is written to the source itself, so it stays in force for later plays until
    // something sets it again.
    s->volume = volume;
    s->Play();
  }
}
}  // namespace

void SoundManager::FireSound(float volume) { PlayAt(Fire, volume); }
void SoundManager::AKSound(float volume) { PlayAt(AK47, volume); }

void SoundManager::ClickSound() {
  if (sl::AudioSource* s = Click.Get()) s->Play();
}

void SoundManager::SpraySound() {
  // One call serves as both on and off switch, so callers must pair their calls to end in silence.
  sl::AudioSource* s = Spray.Get();
  if (!s) return;
  if (s->IsPlaying())
    s->Stop();
  else
    s->Play();
}

// ---------------------------------------------------------------- Audio_SoundLerp

void Audio_SoundLerp::OnEnable() {
  A_Source = gameObject.GetComponent<sl::AudioSource>();
  // These assignments replace any values set in the scene, so the fade always runs from 1 to 0 in
  // 2 s.
  _startPosition = 1;
  _endPosition = 0;
  timeTakenDuringLerp = 2;
  _timeStartedLerping = GetEngine().Time().time;
  _isLerping = true;
}

void Audio_SoundLerp::FixedUpdate() {
  if (!_isLerping) return;
  // Measured from the recorded start and not summed per step: 0.5 s in, t is 0.25 and the volume
  // 0.75.
  const double elapsed = GetEngine().Time().time - _timeStartedLerping;
  const float t = timeTakenDuringLerp > 0 ? static_cast<float>(elapsed / timeTakenDuringLerp) : 1.0f;
  if (sl::AudioSource* s = A_Source.Get()) s->volume = sl::mathf::Lerp(_startPosition, _endPosition, t);
  // Only the volume fades; the source is not stopped here.
  if (t >= 1) _isLerping = false;
}

}  // namespace game
