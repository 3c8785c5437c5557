#pragma once
// Timed switching: objects and events that fire a set time after their object is enabled or
// started, and lists switched when an object is enabled or disabled.
//
// Waits are scaled game time unless a comment says real time (those run on while paused).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class PanelTween;
}

namespace game {

/// `Time` s after being enabled: `Object` is switched on when `Active` or `DeActivate` is set and
/// off when neither is; then, with `Deactivate_This`, the own object is switched off.
class AutoObject : public sl::Component {
 public:
  float Time = 0;
  sl::Ref<sl::GameObject> Object;
  bool Deactivate_This = false;
  bool Active = false;
  bool DeActivate = false;

  void OnEnable() override;

 private:
  sl::Sequence Run();
};

/// Toggles its tween at the end of the frame it is enabled in.
class ActivateOnEnable : public sl::Component {
 public:
  sl::Ref<sl::PanelTween> tween;

  void OnEnable() override;

 private:
  sl::Sequence Run();
};

/// Destroys its object 1 s of real time after it starts.
class DestroyMe : public sl::Component {
 public:
  void Start() override;

 private:
  sl::Sequence Run();
};

/// Switches off the chase camera rig on its object 0.5 s after it starts.
class disable : public sl::Component {
 public:
  void Start() override;

 private:
  sl::Sequence Run();
};

/// When enabled: invokes `_OnEnabl`, then `_OnWait_0` after `_time_1` s and, independently,
/// `_OnWait_1` after `_time_2` s, both in real time.
class EventsInWait : public sl::Component {
 public:
  sl::Event<> _OnEnabl, _OnWait_0, _OnWait_1;
  float _time_1 = 0, _time_2 = 0;

  void OnEnable() override;

 private:
  sl::Sequence After(float seconds, const sl::Event<>* event);
};

/// Lists switched when the object is enabled and when it is disabled; missing entries are skipped.
class Enable_Disable : public sl::Component {
 public:
  std::vector<sl::Ref<sl::GameObject>> Activate_On_Enable, Deactivate_On_Enable;
  std::vector<sl::Ref<sl::GameObject>> Activate_On_Disable, Deactivate_On_Disable;

  void OnEnable() override;
  void OnDisable() override;
};

/// Switches `_go_ToBeTurnOn` on `_f_EnableInnerObjectAfterThisTime` s after being enabled, by a
/// delayed call named "TurnOnThese".
class EnableObjectAfterThisTime : public sl::Component {
 public:
  float _f_EnableInnerObjectAfterThisTime = 0;
  sl::Ref<sl::GameObject> _go_ToBeTurnOn;

  void OnEnable() override;
  void TurnOnThese();
};

}  // namespace game
