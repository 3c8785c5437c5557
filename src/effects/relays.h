#pragma once
// Relays for interface events and animation events, and the sound helpers.
//
// These are called by buttons, animation events and loading screens wired in the scenes; they
// only trigger the platform's tweens, event lists, animators and audio sources.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"

namespace sl {
class PanelTween;
}

namespace game {

/// PlayAnim() toggles the open/close tween on its object (the loading screens call it).
class PlayUIAnim : public sl::Component {
 public:
  float delay = 0;  ///< carried

  void PlayAnim();
};

/// Animation-event relays.
class Anim_Event : public sl::Component {
 public:
  sl::Event<> AnimEvent;

  void CallAnimEvent() { AnimEvent.Invoke(); }
  /// Hides the object's canvas group (if any) and stops its animator.
  void PauseAnim();
  void ResumeAnim();

 private:
  void SetPlaying(float value);
};

/// Resets a row of hint arrows: logs "Change To default", invokes `_OnResetting`, plays each
/// arrow's tween back to its closed state and applies the two lists.
class ArrowRepeat : public sl::Component {
 public:
  std::vector<sl::Ref<sl::GameObject>> ObjectTobeOn, ObjectsTobeoff;
  sl::Event<> _OnResetting;
  std::vector<sl::Ref<sl::PanelTween>> Arrows;

  void ChangeToDefaultSetting();
};

/// A button's tap sound. (The button calls PlayTap(); a member cannot share the class's name.)
class PlayTapSound : public sl::Component {
 public:
  sl::Ref<sl::AudioSource> TapAudioSrc;

  void PlayTap();
};

class SoundManager : public sl::Component {
 public:
  sl::Ref<sl::AudioSource> Fire, Click, Spray, AK47;

  void FireSound(float volume);
  void AKSound(float volume);
  void ClickSound();
  /// Starts the spray sound, or stops it when it is playing.
  void SpraySound();
};

/// When enabled, fades the audio source on its object from full volume to silence over 2 s of
/// game time, stepped with physics.
class Audio_SoundLerp : public sl::Component {
 public:
  float timeTakenDuringLerp = 2;  ///< s
  bool _isLerping = false;
  double _timeStartedLerping = 0;              ///< game time
  float _startPosition = 1, _endPosition = 0;  ///< volume
  sl::Ref<sl::AudioSource> A_Source;

  void OnEnable() override;
  void FixedUpdate() override;
};

}  // namespace game
