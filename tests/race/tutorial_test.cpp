// The tutorial's hint steps (freeze, hint, lift, resume) and its gear hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "race/race_fixture.h"
#include "race/tutorial.h"
#include "vehicle/gearbox_transmission.h"

namespace game {
namespace {

using testing::RaceFixture;

// An empty reference counts as not active, so EXPECT_FALSE(Active(x)) also passes when the object
// is missing altogether.
bool Active(const sl::Ref<sl::GameObject>& o) { return o && o->ActiveSelf(); }

/// A hint step on its own (switched off) object: a text it shows, a next step it arms, and the
/// controls it lifts.
struct Hint {
  Toturial_Events* events = nullptr;
  sl::GameObject* text = nullptr;
  sl::GameObject* next = nullptr;

  Hint(RaceFixture& f, float wait, const std::vector<sl::GameObject*>& lifted) {
    sl::Engine& e = f.engine;
    text = e.CreateObject("Hint Text");
    text->SetActive(false);
    next = e.CreateObject("Next Hint");
    next->SetActive(false);
    sl::GameObject* carrier = e.CreateObject("Hint");
    // Switched off before the component goes on, so the wait, the panels and the lists are all in
    // place by the time Enable() starts the step.
    carrier->SetActive(false);
    events = carrier->AddComponent<Toturial_Events>();
    events->WaitTime = wait;
    events->FocusPanel = f.ui->FocusPanel;
    events->InGame = f.ui->InGame;
    events->ObjectsToActivate.emplace_back(text);
    // Read this list by its effect, not its name: hiding the hint switches its objects on, which
    // is how one step arms the next.
    events->ObjectsToDeactivate.emplace_back(next);
    for (sl::GameObject* o : lifted) events->Focus_Obj.emplace_back(o);
  }
  void Enable() { events->gameObject.SetActive(true); }
};

// A freeze is a time scale of exactly 0. Frames still run then, so RunSeconds() goes on counting
// while Time().time stands still.
bool Frozen(RaceFixture& f) { return f.engine.TimeScale() == 0; }

TEST(TutorialHint, FreezesAfterItsWaitShowsAboveTheDimmingAndPutsEverythingBack) {
  RaceFixture f;
  f.Build({.level = 1, .tutorial = true});
  f.RunSeconds(1);  // past the check's 0.75 s, as any hint after the scene's first second is
  sl::GameObject* inGameChild = f.engine.CreateObject("Gas", f.ui->InGame.Get());
  sl::GameObject* gauge = f.ui->Acceleromter_Meter.Get();
  // Noted before the hint lifts the gauge, because its parent has to be compared with this one
  // after the hint is hidden.
  sl::Transform* gaugeHome = gauge->transform.Parent();
  sl::GameObject* loose = f.engine.CreateObject("Loose");  // lifted from the scene root
  Hint hint(f, 1, {inGameChild, gauge, loose});
  hint.Enable();
  EXPECT_FLOAT_EQ(hint.events->timeTakenDuringLerp, 0.75f);

  // Two 0.05 s frames short of the 1 s wait, so a freeze that came clearly early would show here.
  f.RunSeconds(0.9);
  EXPECT_FALSE(Frozen(f)) << "the freeze waits WaitTime of game time";
  EXPECT_FALSE(hint.text->ActiveSelf());
  ASSERT_TRUE(f.run.RunUntil([&] { return Frozen(f); }, 10));

  EXPECT_TRUE(hint.events->shown);
  EXPECT_FALSE(hint.events->_isLerping);
  EXPECT_TRUE(hint.text->ActiveSelf());
  EXPECT_TRUE(Active(f.ui->FocusPanel));
  for (sl::GameObject* o : {inGameChild, gauge, loose})
    EXPECT_EQ(o->transform.Parent(), &f.ui->FocusPanel->transform) << o->name;
  // The clock is compared exactly over 2 s of frames: a hint that let even one frame of game time
  // through would fail.
  const double frozenAt = f.engine.Time().time;
  f.RunSeconds(2);
  EXPECT_TRUE(Frozen(f)) << "the hint holds the game until its button";
  EXPECT_DOUBLE_EQ(f.engine.Time().time, frozenAt);

  hint.events->HideHint();
  EXPECT_EQ(f.engine.TimeScale(), 1);
  EXPECT_FALSE(hint.text->ActiveSelf());
  EXPECT_FALSE(Active(f.ui->FocusPanel));
  EXPECT_TRUE(hint.next->ActiveSelf()) << "hiding switches the next step on";
  EXPECT_EQ(inGameChild->transform.Parent(), &f.ui->InGame->transform);
  EXPECT_EQ(gauge->transform.Parent(), gaugeHome) << "each control goes back where it came from";
  // This one had no parent to return to, so it ends under InGame rather than back at the scene
  // root.
  EXPECT_EQ(loose->transform.Parent(), &f.ui->InGame->transform);
  // Twice the hint's WaitTime, long enough for a second freeze to show if the step had armed
  // itself again.
  f.RunSeconds(2);
  EXPECT_FALSE(Frozen(f)) << "a shown hint does not freeze again";
}

// Re-armed before 2 s of game time, the freezing step's check fails: the game must not stay
// frozen without its hint.
TEST(TutorialHint, AFreezeWhoseCheckFailsStillShowsItsHint) {
  RaceFixture f;
  f.Build({.level = 1, .tutorial = true});
  Hint hint(f, 0.2f, {f.ui->gear_btn.Get()});
  hint.Enable();
  // Re-arming stamps the start as 2 s of game time. With the 0.75 s lerp the check can pass only
  // from 2.75 s on, while the 0.2 s wait freezes the game well before that.
  hint.events->StartTheGear();
  EXPECT_FLOAT_EQ(hint.events->_timeStartedLerping, 2);
  ASSERT_TRUE(f.run.RunUntil([&] { return Frozen(f); }, 20));
  const double frozenAt = f.engine.Time().time;
  ASSERT_LT(frozenAt, 2.75) << "the check fails on the freezing step";
  EXPECT_FALSE(hint.events->shown);

  // The game clock is stopped, so what is left of the 2.75 s has to run out in real time. A freeze
  // at 0.3 s, for instance, would leave 2.45 s; the extra 0.2 s is a margin of four frames.
  f.RunSeconds(2.75 - frozenAt + 0.2);
  EXPECT_TRUE(hint.events->shown);
  EXPECT_TRUE(hint.text->ActiveSelf());
  EXPECT_TRUE(Active(f.ui->FocusPanel));
  EXPECT_TRUE(Frozen(f));
  EXPECT_DOUBLE_EQ(f.engine.Time().time, frozenAt) << "the game stayed frozen while the check ran out";
}

// A pause while that check runs out holds the hint back: it does not come up over the pause panel,
// and the pause's real time does not count towards it.
TEST(TutorialHint, APauseHoldsAPendingHintUntilTheResume) {
  RaceFixture f;
  f.Build({.level = 1, .tutorial = true});
  Hint hint(f, 0.2f, {f.ui->gear_btn.Get()});
  hint.Enable();
  hint.events->StartTheGear();
  ASSERT_TRUE(f.run.RunUntil([&] { return Frozen(f); }, 20));
  const double frozenAt = f.engine.Time().time;
  ASSERT_FALSE(hint.events->shown);

  f.ui->Pause_Btn();
  // Longer than the whole 2.75 s, so the hint would be due already if paused time counted towards
  // it.
  f.RunSeconds(4);
  EXPECT_FALSE(hint.events->shown);
  EXPECT_FALSE(Active(f.ui->FocusPanel));
  f.ui->Btn_Resume();
  f.RunSeconds(0.1);
  EXPECT_FALSE(Active(f.ui->Level_Pause));
  EXPECT_FALSE(hint.events->shown) << "the check resumes where the pause found it";
  EXPECT_TRUE(Frozen(f)) << "the resume gives the freeze back";
  // The full remainder is run again after the resume, since none of the 4 s pause was used up.
  f.RunSeconds(2.75 - frozenAt + 0.2);
  EXPECT_TRUE(hint.events->shown);
  EXPECT_TRUE(Active(f.ui->FocusPanel));
}

TEST(TutorialHint, AGearUpDuringAFrozenHintResumesWithTheHintStillShown) {
  RaceFixture f;
  f.Build({.level = 1, .tutorial = true});
  f.StartRace();
  f.RunSeconds(1);
  Hint hint(f, 0.1f, {f.ui->gear_btn.Get()});
  hint.Enable();
  ASSERT_TRUE(f.run.RunUntil([&] { return hint.events->shown; }, 20));
  ASSERT_TRUE(Frozen(f));

  // The gear-up restores the time scale without going through HideHint(), so the text, the dimming
  // and the lifted button all stay as the hint left them.
  f.gm->GearUp();
  EXPECT_EQ(f.engine.TimeScale(), 1);
  EXPECT_EQ(f.gm->CurrentGear, 2);
  f.RunSeconds(1);
  EXPECT_FALSE(Frozen(f));
  EXPECT_TRUE(hint.events->shown);
  EXPECT_TRUE(hint.text->ActiveSelf());
  EXPECT_TRUE(Active(f.ui->FocusPanel));
  EXPECT_EQ(f.ui->gear_btn->transform.Parent(), &f.ui->FocusPanel->transform);
  EXPECT_FALSE(hint.next->ActiveSelf()) << "only the hint's button arms the next step";
}

TEST(TutorialGearHint, ShowsItsPictureOnlyInGearThreeHalfASecondOfRealTimeLater) {
  struct Case {
    const char* name;
    int gearAtEnable;
    // Set halfway through the wait. The picture depends on this gear, not on the one at enabling:
    // 2 then 3 shows it, 3 then 4 does not.
    int gearAtQuarterSecond;
    float timeScale;
    // Has to be below the number of pictures. The test adds one, so 0 shows it and 1 shows
    // nothing, even in gear 3.
    int temp;
    bool shown;
  };
  const Case cases[] = {
      {"in gear 3", 3, 3, 1, 0, true},
      {"in gear 2", 2, 2, 1, 0, false},
      {"in gear 4", 4, 4, 1, 0, false},
      {"into gear 3 after enabling", 2, 3, 1, 0, true},
      {"out of gear 3 after enabling", 3, 4, 1, 0, false},
      {"frozen game, real time runs", 3, 3, 0, 0, true},
      {"temp not below the picture count", 3, 3, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaceFixture f;
    f.Build({.level = 1, .tutorial = true});
    sl::debug::LogCapture log;
    // A bare gearbox put in the spawner's place lets the test set the gear by hand, without
    // driving a car.
    auto* box = f.engine.CreateObject("Gearbox")->AddComponent<GearboxTransmission>();
    f.spawner->gearbox = box;
    sl::GameObject* picture = f.engine.CreateObject("Gear Picture");
    picture->SetActive(false);
    sl::GameObject* carrier = f.engine.CreateObject("Gear Hint");
    carrier->SetActive(false);
    auto* hint = carrier->AddComponent<TutorialTime>();
    hint->Vm = f.spawner;
    hint->temp = c.temp;
    hint->gears.emplace_back(picture);

    box->currentGear = c.gearAtEnable;
    f.engine.SetTimeScale(c.timeScale);
    carrier->SetActive(true);
    EXPECT_TRUE(log.Contains("current Gear = " + std::to_string(c.gearAtEnable)));
    f.RunSeconds(0.25);
    EXPECT_FALSE(picture->ActiveSelf()) << "not before half a second";
    box->currentGear = c.gearAtQuarterSecond;
    // Brings the total to 0.6 s, two frames past the half second at which the gear is looked at.
    f.RunSeconds(0.35);
    EXPECT_EQ(picture->ActiveSelf(), c.shown);
  }
}

TEST(TutorialGearHint, ChecksOncePerEnabling) {
  RaceFixture f;
  f.Build({.level = 1, .tutorial = true});
  auto* box = f.engine.CreateObject("Gearbox")->AddComponent<GearboxTransmission>();
  f.spawner->gearbox = box;
  sl::GameObject* picture = f.engine.CreateObject("Gear Picture");
  picture->SetActive(false);
  sl::GameObject* carrier = f.engine.CreateObject("Gear Hint");
  carrier->SetActive(false);
  auto* hint = carrier->AddComponent<TutorialTime>();
  hint->Vm = f.spawner;
  hint->gears.emplace_back(picture);

  box->currentGear = 2;
  carrier->SetActive(true);
  f.RunSeconds(1);
  box->currentGear = 3;
  // In third gear for far longer than the half-second wait: a hint that kept polling the gear
  // would show its picture here.
  f.RunSeconds(2);
  EXPECT_FALSE(picture->ActiveSelf()) << "second gear came after the check";
  // Off and on again with no frame in between is enough to start a new half-second wait, this time
  // with the gearbox already in third.
  carrier->SetActive(false);
  carrier->SetActive(true);
  f.RunSeconds(0.6);
  EXPECT_TRUE(picture->ActiveSelf()) << "enabled again, it checks again";
}

}  // namespace
}  // namespace game
