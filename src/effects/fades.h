#pragma once
// Fades and typed text: the scene-authored presentation behaviours that show, hide and fade
// interface objects on a schedule, and type a story line by line.
//
// Waits are scaled game time (they stall while the game is paused). Every object, list, text and
// tween is set per scene; missing ones are skipped.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class Image;
class PanelTween;
class Text;
}  // namespace sl

namespace game {

/// When enabled: shows `FadeIn` alone; 2 s later hides it, applies the two lists and shows
/// `FadeOut`; 2 s after that switches its own object off.
class Fade : public sl::Component {
 public:
  sl::Ref<sl::GameObject> FadeIn, FadeOut;
  std::vector<sl::Ref<sl::GameObject>> ObjectsToActivate, ObjectsToDeactivate;

  void OnEnable() override;

 private:
  sl::Sequence Run();
};

/// When enabled: toggles `FadePanel`; 1 s later invokes `fadeEvent` and toggles it back.
class Fade_Call : public sl::Component {
 public:
  sl::Ref<sl::PanelTween> FadePanel;
  sl::Event<> fadeEvent;

  void OnEnable() override;

 private:
  sl::Sequence Run();
};

/// Lerps the alpha of the image on its object over `durationOfLerp` s.
class FadeImage : public sl::Component {
 public:
  float initialAlpha = 0, finalAlpha = 1;
  float durationOfLerp = 1;  ///< s
  float currentTime = 0;
  bool isLerping = false;

  void fadeIn();   ///< alpha 0 → 1
  void fadeOut();  ///< alpha 1 → 0

  void Update() override;

 private:
  void Begin(float from, float to);
};

/// Types `story` into `txt` at start: one character every `Text_Speed` s; after each line waits
/// `Next_Line_Wait` s and clears the text. At the end a story marked `WinTrigger` completes the
/// level at once, and `Fade_Obj` is switched on.
class AutoType : public sl::Component {
 public:
  sl::Ref<sl::GameObject> Fade_Obj;
  sl::Ref<sl::Text> txt;
  std::vector<std::string> story;
  bool WinTrigger = false;
  float Text_Speed = 0.03f;  ///< s per character
  float Next_Line_Wait = 1;  ///< s a finished line stays up

  void Start() override;

 private:
  sl::Sequence Type();
};

/// Clears the text label on its object when enabled and again when disabled. It does not type.
class AutoType_Org : public sl::Component {
 public:
  sl::Ref<sl::Text> txt;
  std::vector<std::string> story;  ///< carried

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace game
