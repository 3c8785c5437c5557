/*
 * Runs timed presentation steps in two ways: sequences that suspend between steps, and a per-frame
 * alpha lerp that an explicit call starts. The sequences start when their component is enabled or
 * started, and look up their object references again after each wait, since a target may have gone
 * meanwhile.
 */
#include "effects/fades.h"

#include "effects/object_lists.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/graphic.h"
#include "race/game_manager.h"

namespace game {

// ---------------------------------------------------------------- Fade

namespace {
constexpr float kFadeStepSeconds = 2;
constexpr float kFadeCallSeconds = 1;
}  // namespace

void Fade::OnEnable() { StartSequence("Fade", Run()); }

sl::Sequence Fade::Run() {
  // FadeIn goes off before it goes on, so an object the scene left active still passes from off to
  // on.
  effects::SetActive(FadeIn, false);
  effects::SetActive(FadeOut, false);
  effects::SetActive(FadeIn, true);
  co_await sl::Wait(kFadeStepSeconds);
  effects::SetActive(FadeIn, false);
  // The lists change after FadeIn is hidden and before FadeOut shows. An object in both lists ends
  // up off, because the second call wins.
  effects::SetAllActive(ObjectsToActivate, true);
  effects::SetAllActive(ObjectsToDeactivate, false);
  effects::SetActive(FadeOut, true);
  co_await sl::Wait(kFadeStepSeconds);
  gameObject.SetActive(false);
}

// ---------------------------------------------------------------- Fade_Call

void Fade_Call::OnEnable() {
  if (sl::PanelTween* p = FadePanel.Get()) p->Play();
  StartSequence("Fade_Call", Run());
}

sl::Sequence Fade_Call::Run() {
  co_await sl::Wait(kFadeCallSeconds);
  fadeEvent.Invoke();
  // Play() toggles, so this call undoes the one in OnEnable. The event's listeners have already
  // run by now.
  if (sl::PanelTween* p = FadePanel.Get()) p->Play();
}

// ---------------------------------------------------------------- FadeImage

void FadeImage::fadeIn() { Begin(0, 1); }
void FadeImage::fadeOut() { Begin(1, 0); }

// Restarts from the beginning even during a running fade, so the alpha jumps to `from` on the next
// update.
void FadeImage::Begin(float from, float to) {
  initialAlpha = from;
  finalAlpha = to;
  currentTime = 0;
  isLerping = true;
}

void FadeImage::Update() {
  if (!isLerping) return;
  currentTime += GetEngine().Time().deltaTime;
  // A duration of zero or less finishes on the first update. With 2 s, 0.5 s of elapsed time gives
  // t = 0.25.
  const float t = durationOfLerp > 0 ? currentTime / durationOfLerp : 1.0f;
  if (auto* image = gameObject.GetComponent<sl::Image>()) image->color.a = sl::mathf::Lerp(initialAlpha, finalAlpha, t);
  if (t >= 1) isLerping = false;
}

// ---------------------------------------------------------------- AutoType

void AutoType::Start() {
  if (sl::Text* t = txt.Get()) t->text.clear();
  StartSequence("Type", Type());
}

sl::Sequence AutoType::Type() {
  for (const std::string& line : story) {
    for (const char letter : line) {
      if (sl::Text* t = txt.Get()) t->text += letter;
      co_await sl::Wait(Text_Speed);
    }
    // This adds to the wait after the last letter: at the default speeds a 10-character line takes
    // 10 × 0.03 + 1 = 1.3 s before it is cleared.
    co_await sl::Wait(Next_Line_Wait);
    if (sl::Text* t = txt.Get()) t->text.clear();
  }
  if (WinTrigger)
    if (GameManager* gm = GameManager::GM.Get()) gm->levelComplete();
  effects::SetActive(Fade_Obj, true);
}

// ---------------------------------------------------------------- AutoType_Org

void AutoType_Org::OnEnable() {
  // Replaces whatever label the scene set in `txt`; OnDisable then clears this same label.
  txt = gameObject.GetComponent<sl::Text>();
  if (sl::Text* t = txt.Get()) t->text.clear();
}

void AutoType_Org::OnDisable() {
  if (sl::Text* t = txt.Get()) t->text.clear();
}

}  // namespace game
