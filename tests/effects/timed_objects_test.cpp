// Timed switching: the delays, which clock they run on, and what they switch.
#include <gtest/gtest.h>

#include "effects/timed_objects.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/ref.h"
#include "platform/tween/panel_tween.h"
#include "race/race_links.h"

namespace game {
namespace {

// Checks components that switch objects, tweens or events after a delay or at a change of state.
// The delays are bracketed: one run stops just short of the moment and a second goes just past it.
// Setting the time scale to 0 separates real-time waits from game-time ones. Holders that act on
// enable are built inactive, so their fields are in place before SetActive(true) starts them.
TEST(AutoObjectTest, EitherFlagSwitchesTheObjectOnOnlyBothOffSwitchesItOff) {
  struct Case {
    bool active, deActivate, deactivateThis;
    bool objectOn;
  };
  // The expected state is `active || deActivate`: in the third row DeActivate alone still switches
  // the object on. That row also sets the flag that switches the holder itself off; the others
  // leave the holder on.
  const Case cases[] = {
      {false, false, false, false},
      {true, false, false, true},
      {false, true, true, true},
      {true, true, false, true},
  };
  for (const Case& c : cases) {
    // Labels a failure with both flags as digits: 10 is Active alone, 1 is DeActivate alone.
    SCOPED_TRACE(c.active * 10 + c.deActivate);
    sl::HeadlessRuntime run{0.05f};
    sl::Engine& e = run.GetEngine();
    sl::GameObject* object = e.CreateObject("Object");
    object->SetActive(!c.objectOn);  // starts in the other state
    sl::GameObject* holder = e.CreateObject("AutoObject");
    holder->SetActive(false);
    auto* a = holder->AddComponent<AutoObject>();
    a->Time = 1;
    a->Object = object;
    a->Active = c.active;
    a->DeActivate = c.deActivate;
    a->Deactivate_This = c.deactivateThis;
    holder->SetActive(true);
    run.RunSeconds(0.9);
    EXPECT_EQ(object->ActiveSelf(), !c.objectOn);
    run.RunSeconds(0.15);
    EXPECT_EQ(object->ActiveSelf(), c.objectOn);
    EXPECT_EQ(holder->ActiveSelf(), !c.deactivateThis);
  }
}

/// Switches an object on during its Update and records what the tween looked like in LateUpdate.
struct Switcher : sl::Component {
  sl::Ref<sl::GameObject> toEnable;
  sl::Ref<sl::PanelTween> watched;
  bool go = false;
  bool openInLateUpdate = false;
  void Update() override {
    if (sl::GameObject* o = toEnable.Get(); o && go) o->SetActive(true);
  }
  // Both references must be set before the first frame for the record to mean anything; this one
  // is read in every LateUpdate, even before `go` is set.
  void LateUpdate() override { openInLateUpdate = watched->IsOpen(); }
};

TEST(ActivateOnEnableTest, PlaysItsTweenAtTheEndOfTheFrameItIsEnabledIn) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  auto* panel = e.CreateObject("Panel")->AddComponent<sl::PanelTween>();
  sl::GameObject* holder = e.CreateObject("Holder");
  holder->SetActive(false);
  holder->AddComponent<ActivateOnEnable>()->tween = panel;
  auto* s = e.CreateObject("Switcher")->AddComponent<Switcher>();
  s->toEnable = holder;
  s->watched = panel;
  // A frame with `go` still false gives the starting point: the holder is inactive and its tween
  // closed.
  run.RunFrames(1);
  EXPECT_FALSE(panel->IsOpen());
  s->go = true;
  // All in one frame: Update enables the holder, LateUpdate still finds the panel closed, and the
  // panel is open by the time the frame ends.
  run.RunFrames(1);
  EXPECT_FALSE(s->openInLateUpdate);
  EXPECT_TRUE(panel->IsOpen());
}

TEST(PausedTimersTest, DestroyMeWaitsInRealTimeSoItFiresUnderPause) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* o = e.CreateObject("Temporary");
  o->AddComponent<DestroyMe>();
  // A Ref turns false once its object is destroyed, which the plain pointer `o` could not show.
  const sl::Ref<sl::GameObject> ref = o;
  // Gives the component one frame to start before the clock is stopped.
  run.RunFrames(1);
  e.SetTimeScale(0);
  run.RunSeconds(0.9);
  EXPECT_TRUE(ref);
  run.RunSeconds(0.2);
  EXPECT_FALSE(ref);
}

// Component lets it be attached to an object, and ChaseCamera is the interface the rig is known
// by. The overrides are empty because the test looks only at the enabled flag.
struct FakeChaseRig : sl::Component, links::ChaseCamera {
  void SetTarget(sl::Transform*) override {}
  void Initialize() override {}
  void SetStayFlat(bool) override {}
};

TEST(DisableTest, SwitchesTheChaseRigOnItsObjectOffHalfASecondAfterItStarts) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* o = e.CreateObject("Rig");
  auto* rig = o->AddComponent<FakeChaseRig>();
  o->AddComponent<disable>();
  run.RunFrames(1);
  // The half second runs from the first frame: the rig is still on after 0.45 s and off after 0.55
  // s.
  run.RunSeconds(0.45);
  EXPECT_TRUE(rig->IsEnabled());
  run.RunSeconds(0.1);
  EXPECT_FALSE(rig->IsEnabled());
  EXPECT_TRUE(o->ActiveSelf()) << "only the rig component goes off";
}

TEST(EventsInWaitTest, InvokesAtOnceThenEachDelayedEventOnItsOwnRealTimeClock) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* o = e.CreateObject("Events");
  o->SetActive(false);
  auto* ev = o->AddComponent<EventsInWait>();
  // The first delay is the longer one, so the second event must come first. If the waits ran one
  // after the other, it would come at 0.7 s instead of 0.2 s. Note the numbering: `_time_1`
  // belongs to `_OnWait_0` and `_time_2` to `_OnWait_1`.
  ev->_time_1 = 0.5f;
  ev->_time_2 = 0.2f;
  int now = 0, first = 0, second = 0;
  ev->_OnEnabl.AddListener([&] { ++now; });
  ev->_OnWait_0.AddListener([&] { ++first; });
  ev->_OnWait_1.AddListener([&] { ++second; });
  e.SetTimeScale(0);  // real time: the pause does not hold them
  o->SetActive(true);
  // No frame has run yet, so this event must fire inside SetActive itself.
  EXPECT_EQ(now, 1);
  run.RunSeconds(0.25);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  run.RunSeconds(0.3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(EnableDisableTest, SwitchesItsListsOnEnableAndDisableSkippingMissingEntries) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* a = e.CreateObject("A");
  sl::GameObject* b = e.CreateObject("B");
  sl::GameObject* c = e.CreateObject("C");
  sl::GameObject* d = e.CreateObject("D");
  sl::GameObject* gone = e.CreateObject("Gone");
  a->SetActive(false);
  c->SetActive(false);
  sl::GameObject* holder = e.CreateObject("Enable_Disable");
  holder->SetActive(false);
  auto* ed = holder->AddComponent<Enable_Disable>();
  ed->Activate_On_Enable = {nullptr, a};
  ed->Deactivate_On_Enable = {b, nullptr};
  // Missing entries stand before the real ones here and in the next list, so stopping at the first
  // gap would leave `c` and `d` unswitched.
  ed->Activate_On_Disable = {gone, c, nullptr};
  ed->Deactivate_On_Disable = {nullptr, gone, d};
  e.Destroy(gone);
  // The frame lets the destruction take effect while the holder is still inactive, so the lists
  // later meet an object that is gone as well as plain nulls.
  run.RunFrames(1);

  holder->SetActive(true);
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_FALSE(b->ActiveSelf());
  // `c` and `d` are in the disable lists only, so enabling must leave them as they were.
  EXPECT_FALSE(c->ActiveSelf());
  EXPECT_TRUE(d->ActiveSelf());
  holder->SetActive(false);
  EXPECT_TRUE(c->ActiveSelf());
  EXPECT_FALSE(d->ActiveSelf());
}

TEST(EnableObjectAfterThisTimeTest, TurnsTheObjectOnAfterTheDelayByANamedDelayedCall) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* inner = e.CreateObject("Inner");
  inner->SetActive(false);
  sl::GameObject* holder = e.CreateObject("Holder");
  holder->SetActive(false);
  auto* c = holder->AddComponent<EnableObjectAfterThisTime>();
  c->_f_EnableInnerObjectAfterThisTime = 1.5f;
  c->_go_ToBeTurnOn = inner;
  holder->SetActive(true);
  // The wait is held under this exact name, so it can be looked up while pending. Once the call
  // has run, the name must no longer be found.
  EXPECT_TRUE(c->IsInvoking("TurnOnThese"));
  // 1.4 s is short of the 1.5 s delay, and the next 0.15 s passes it.
  run.RunSeconds(1.4);
  EXPECT_FALSE(inner->ActiveSelf());
  run.RunSeconds(0.15);
  EXPECT_TRUE(inner->ActiveSelf());
  EXPECT_FALSE(c->IsInvoking("TurnOnThese"));
}

}  // namespace
}  // namespace game
