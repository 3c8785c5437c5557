#include "race/tutorial.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "race/vehicle_menu.h"
#include "vehicle/gearbox_transmission.h"

namespace game {

namespace {

void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------- hint step

void Toturial_Events::OnEnable() {
  timeTakenDuringLerp = 0.75f;
  StartSequence("_WaitTime", _WaitTime());
}

void Toturial_Events::StartTheGear() {
  _timeStartedLerping = 2;
  timeTakenDuringLerp = 0.75f;
  StartSequence("_WaitTime", _WaitTime());
}

sl::Sequence Toturial_Events::_WaitTime() {
  co_await sl::Wait(WaitTime);
  _isLerping = true;
  froze_ = false;
  frozenFor_ = 0;
}

void Toturial_Events::FixedUpdate() {
  if (!_isLerping) return;
  GetEngine().SetTimeScale(0);
  froze_ = true;
  frozenFor_ = 0;
  Check(GetEngine().Time().time);
}

void Toturial_Events::Update() {
  // Only a freeze of this hint's own: a pause before the freezing step is not one.
  if (!_isLerping || !froze_) return;
  // A pause hides the race's interface: the hint waits for the resume rather than coming up over
  // the pause panel, and the pause's real time does not count towards it.
  if (const sl::GameObject* hud = InGame.Get(); hud && !hud->ActiveSelf()) return;
  const sl::TimeState& t = GetEngine().Time();
  if (t.timeScale == 0) frozenFor_ += t.unscaledDeltaTime;
  Check(t.time + frozenFor_);
}

void Toturial_Events::Check(double gameTime) {
  if ((gameTime - _timeStartedLerping) / timeTakenDuringLerp < 1) return;
  Show_Hints();
  _isLerping = false;
  froze_ = false;
}

void Toturial_Events::Show_Hints() {
  for (const auto& o : ObjectsToActivate) SetActive(o, true);
  for (const auto& o : ObjectsToDeactivate) SetActive(o, false);
  sl::GameObject* panel = FocusPanel.Get();
  if (panel) panel->SetActive(true);
  liftedFrom_.clear();
  for (const auto& ref : Focus_Obj) {
    sl::GameObject* o = ref.Get();
    sl::Transform* parent = o ? o->transform.Parent() : nullptr;
    liftedFrom_.emplace_back(parent ? &parent->gameObject : nullptr);
    // The last child is drawn last: above the dimming and the hint's own texts.
    if (o && panel) o->transform.SetParent(&panel->transform, true);
  }
  shown = true;
}

void Toturial_Events::HideHint() {
  for (const auto& o : ObjectsToActivate) SetActive(o, false);
  for (const auto& o : ObjectsToDeactivate) SetActive(o, true);
  // The controls go back before the panel goes: switched off with it, a held GAS would let go.
  for (std::size_t i = 0; i < Focus_Obj.size(); ++i) {
    sl::GameObject* o = Focus_Obj[i].Get();
    if (!o) continue;
    sl::GameObject* back = i < liftedFrom_.size() && liftedFrom_[i] ? liftedFrom_[i].Get() : InGame.Get();
    if (!back) back = InGame.Get();
    o->transform.SetParent(back ? &back->transform : nullptr, true);
  }
  liftedFrom_.clear();
  SetActive(FocusPanel, false);
  shown = false;
  GetEngine().SetTimeScale(1);
}

// ---------------------------------------------------------------- gear hint

void TutorialTime::OnEnable() {
  const VehicleMenu* vm = Vm.Get();
  const GearboxTransmission* box = vm ? vm->gearbox.Get() : nullptr;
  sl::debug::Log("current Gear = " + (box ? std::to_string(box->currentGear) : std::string("none")));
  StartSequence("CheckGear", CheckGear());
}

sl::Sequence TutorialTime::CheckGear() {
  co_await sl::WaitRealtime(0.5f);
  const VehicleMenu* vm = Vm.Get();
  const GearboxTransmission* box = vm ? vm->gearbox.Get() : nullptr;
  if (temp < static_cast<int>(gears.size()) && box && box->currentGear == kShownInGear) SetActive(gears[0], true);
}

}  // namespace game
