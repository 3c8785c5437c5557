/*
 * Delays an action after an object is enabled or started, mostly by launching a sequence that
 * waits once and then acts. The wait type matters: scaled waits stall while the game is paused,
 * real-time ones run on. One class has no delay and switches its lists directly as it is enabled
 * and disabled.
 */
#include "effects/timed_objects.h"

#include "effects/object_lists.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/tween/panel_tween.h"
#include "race/race_links.h"

namespace game {

// ---------------------------------------------------------------- AutoObject

void AutoObject::OnEnable() { StartSequence("AutoObject", Run()); }

sl::Sequence AutoObject::Run() {
  co_await sl::Wait(Time);
  // Either flag switches the object on; only with both off is it switched off.
  effects::SetActive(Object, Active || DeActivate);
  // Comes after `Object` is switched, so it wins when `Object` is this very object: it ends up
  // off.
  if (Deactivate_This) gameObject.SetActive(false);
}

// ---------------------------------------------------------------- ActivateOnEnable

void ActivateOnEnable::OnEnable() { StartSequence("ActivateOnEnable", Run()); }

sl::Sequence ActivateOnEnable::Run() {
  co_await sl::EndOfFrame();
  if (sl::PanelTween* t = tween.Get()) t->Play();
}

// ---------------------------------------------------------------- DestroyMe

namespace {
constexpr float kDestroyMeRealSeconds = 1;
constexpr float kDisableSeconds = 0.5f;
}  // namespace

void DestroyMe::Start() { StartSequence("DestroyMe", Run()); }

sl::Sequence DestroyMe::Run() {
  // Real time, so the object goes away on schedule even while the game is paused.
  co_await sl::WaitRealtime(kDestroyMeRealSeconds);
  GetEngine().Destroy(&gameObject);
}

// ---------------------------------------------------------------- disable

void disable::Start() { StartSequence("disable", Run()); }

sl::Sequence disable::Run() {
  co_await sl::Wait(kDisableSeconds);
  // Only the rig component is disabled; its object stays active. When no rig is found, nothing
  // happens.
  if (sl::Component* rig = links::AsComponent(links::Find<links::ChaseCamera>(&gameObject))) rig->SetEnabled(false);
}

// ---------------------------------------------------------------- EventsInWait

void EventsInWait::OnEnable() {
  // Runs at once, before either timer starts. Both waits then count from here, so with `_time_1` 3
  // and `_time_2` 1, `_OnWait_1` fires first.
  _OnEnabl.Invoke();
  StartSequence("Wait_0", After(_time_1, &_OnWait_0));
  StartSequence("Wait_1", After(_time_2, &_OnWait_1));
}

// Holds only the event's address across the wait. Both callers pass members of this component, so
// the component must outlive the wait.
sl::Sequence EventsInWait::After(float seconds, const sl::Event<>* event) {
  co_await sl::WaitRealtime(seconds);
  event->Invoke();
}

// ---------------------------------------------------------------- Enable_Disable

void Enable_Disable::OnEnable() {
  // The deactivate list comes second, so an object in both lists ends up off; OnDisable keeps the
  // same order.
  effects::SetAllActive(Activate_On_Enable, true);
  effects::SetAllActive(Deactivate_On_Enable, false);
}

void Enable_Disable::OnDisable() {
  effects::SetAllActive(Activate_On_Disable, true);
  effects::SetAllActive(Deactivate_On_Disable, false);
}

// ---------------------------------------------------------------- EnableObjectAfterThisTime

void EnableObjectAfterThisTime::OnEnable() {
  // The callback captures `this`, so the component must still exist when the delay runs out.
  Invoke("TurnOnThese", _f_EnableInnerObjectAfterThisTime, [this] { TurnOnThese(); });
}

// Only switches on; disabling this component does not turn the object off again here.
void EnableObjectAfterThisTime::TurnOnThese() { effects::SetActive(_go_ToBeTurnOn, true); }

}  // namespace game
