// The race session controller: static state, creation (level values, opponent choice), the hold,
// the start request and race start, the per-frame requests and prompts, boosts and the opponent's
// drag decay, the clock, the tachometer, the gear relays and the win and loss hand-overs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "menu/links/menu_links.h"
#include "platform/core/log.h"
#include "platform/math/mathf.h"
#include "platform/tween/panel_tween.h"
#include "progression/saved_progress.h"
#include "race/opponent/ai_controller.h"
#include "race/race_fixture.h"
#include "services/analytics.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"
#include "vehicle/wheel.h"

namespace game {
namespace {

using testing::RaceFixture;
using testing::RaceOptions;

// False for an unset reference as well as for an inactive object, so tests can ask about optional
// interface parts directly.
bool Active(const sl::Ref<sl::GameObject>& o) { return o && o->ActiveSelf(); }

// ---------------------------------------------------------------- static state

TEST(GameManagerStatics, ResetClearsTheRaceFlagsButNotTheRecomputedSignals) {
  RaceFixture f;  // resets everything first
  // The list includes the finish line's Timer, which belongs to another class but is cleared by
  // the same Reset.
  bool* cleared[] = {&GameManager::GameOver,   &GameManager::Give_Boost,     &GameManager::Update_Meter,
                     &GameManager::GameStart,  &GameManager::Early_Shift,    &GameManager::Perfect_Shift,
                     &GameManager::Late_Shift, &GameManager::Perfect_Prompt, &GameManager::Late_Prompt,
                     &GameManager::ChangeGear, &TriggerSystem::Timer};
  for (bool* flag : cleared) *flag = true;
  GameManager::Early_Prompt = true;
  GameManager::Get_Ready = true;
  GameManager::Reset();
  for (bool* flag : cleared) EXPECT_FALSE(*flag);
  // These two survive Reset, unlike the perfect and late prompts. Creating the next race has to
  // deal with them, which a later test checks.
  EXPECT_TRUE(GameManager::Early_Prompt);
  EXPECT_TRUE(GameManager::Get_Ready);
}

TEST(GameManagerStatics, TheWheelsTakeGroundOnlyOnceTheRaceHasStarted) {
  // groundContact is static, one value for the wheels of all cars, so it must go back to false
  // between races.
  RaceFixture f;
  f.Build({.level = 9});
  EXPECT_FALSE(Wheel::groundContact) << "held off from the race's creation";
  f.EndHold();
  f.StartRace();
  EXPECT_TRUE(Wheel::groundContact);
  GameManager::Reset();
  EXPECT_FALSE(Wheel::groundContact) << "a restart holds the wheels off again";
}

// ---------------------------------------------------------------- creation

TEST(GameManagerCreation, TakesTheLevelsValuesAndTexts) {
  RaceFixture f;
  f.Build({.level = 21});
  // Level 21 is used because 0.30 and 0.15 both differ from the default of 0.25, so the values can
  // only have come from the table.
  EXPECT_FLOAT_EQ(f.gm->Drag_Value, 0.30f);
  EXPECT_FLOAT_EQ(f.gm->Boost_Value, 0.15f);
  const LevelInfo* level = f.table->Level(21);
  EXPECT_EQ(f.ui->Txt_Task->text, level->task);
  EXPECT_EQ(f.ui->Txt_Chapter->text, level->chapter);
  EXPECT_EQ(f.ui->Txt_LvlDescription->text, level->description);
  // The static references must point at this race's objects, as the static helpers reach the
  // session and its interface through them.
  EXPECT_EQ(GameManager::GM.Get(), f.gm);
  EXPECT_EQ(GameManager::UC.Get(), f.ui);
  EXPECT_EQ(GameManager::_target.Get(), f.gm->target.Get());
  EXPECT_FALSE(GameManager::Update_Meter);
  EXPECT_FALSE(GameManager::GameOver);
  // The car is spawned and wired in.
  ASSERT_NE(f.car, nullptr);
  EXPECT_EQ(f.spawner->newVehicle.Get(), f.car);
}

TEST(GameManagerCreation, WithoutALevelTableEveryLevelKeepsTheDefaults) {
  RaceFixture f;
  // With no table, drag and boost both stay at 0.25.
  f.Build({.level = 2, .levelTable = false});
  EXPECT_FLOAT_EQ(f.gm->Drag_Value, 0.25f);
  EXPECT_FLOAT_EQ(f.gm->Boost_Value, 0.25f);
}

TEST(GameManagerCreation, ChoosesTheOpponentSlotOfTheLevel) {
  struct Case {
    int level, slot;
  };
  // Levels up to 10 use the slot of their own number, higher ones the slot ten below: 11 takes
  // slot 1, 20 takes 10 and 30 takes 20. Levels 10 and 11 test the two sides of that limit, and 0
  // the lowest slot.
  for (const Case c : {Case{10, 10}, {20, 10}, {30, 20}, {11, 1}, {21, 11}, {6, 6}, {7, 7}, {0, 0}}) {
    SCOPED_TRACE(c.level);
    // One capture per case, so a slot message from an earlier case cannot satisfy this one.
    sl::debug::LogCapture log;
    RaceFixture f;
    f.Build({.level = c.level});
    ASSERT_EQ(f.gm->Enemy_Car.Get(), f.opponents[static_cast<std::size_t>(c.slot)]);
    // Exactly one slot may be active; an extra car left on would stand on the track unmanaged.
    for (std::size_t s = 0; s < f.opponents.size(); ++s)
      EXPECT_EQ(f.opponents[s]->ActiveSelf(), static_cast<int>(s) == c.slot) << "slot " << s;
    EXPECT_EQ(f.gm->Enemy_Car->transform.Parent(), nullptr) << "detached so that it moves on its own";
    EXPECT_EQ(f.gm->_Rigidbody_Enemy.Get(), f.gm->Enemy_Car->GetComponent<sl::Rigidbody>());
    EXPECT_TRUE(log.Contains("Opening This jet : " + std::to_string(c.slot)));
  }
}

TEST(GameManagerCreation, TheTutorialLeavesTheOpponentsOn) {
  RaceFixture f;
  f.Build({.level = 1, .tutorial = true});
  // No slot is chosen in the tutorial, so none of the others is switched off.
  for (sl::GameObject* o : f.opponents) EXPECT_TRUE(o->ActiveSelf()) << o->name;
  EXPECT_TRUE(f.gm->isToturial) << "level 1 keeps tutorial mode";
}

TEST(GameManagerCreation, TutorialModeIsDroppedAtStartOnOtherLevels) {
  RaceFixture f;
  // Tutorial mode is asked for on level 4, and the start-up turns it off again; the test above
  // shows level 1 keeping it.
  f.Build({.level = 4, .tutorial = true});
  EXPECT_FALSE(f.gm->isToturial);
}

TEST(GameManagerCreation, TheTrainingSceneSwitchesNoOpponentOn) {
  RaceFixture f;
  f.Build({.level = 3, .scene = "Scene_0_Training"});
  for (sl::GameObject* o : f.opponents) EXPECT_FALSE(o->ActiveSelf()) << o->name;
  // Nothing is chosen here, so code that touches the opponent has to cope with an empty reference.
  EXPECT_EQ(f.gm->Enemy_Car.Get(), nullptr);
}

TEST(GameManagerCreation, AMissingOpponentSlotRacesWithoutOpponent) {
  sl::debug::LogCapture log;
  RaceFixture f;
  // Level 28 maps to slot 28 - 10 = 18, beyond the five that exist.
  f.Build({.level = 28, .opponentSlots = 5});  // slot 18 does not exist
  EXPECT_EQ(f.gm->Enemy_Car.Get(), nullptr);
  EXPECT_EQ(f.gm->_Rigidbody_Enemy.Get(), nullptr);
  EXPECT_TRUE(log.Contains("No opponent in slot 18 for level 28: racing without one"));
  EXPECT_FALSE(log.ContainsFragment("Opening This jet"));

  f.StartRace();
  // Requests a boost together with the opponent's drag, the combination that would write to the
  // opponent's body, to show that a missing one is tolerated.
  GameManager::Give_Boost = true;
  f.gm->GiveEnemyDrag = true;
  f.RunSeconds(1);
  // The clock has counted nearly the whole second, so the session's updates kept running.
  EXPECT_GT(f.gm->startTime, 0.9f);
  f.finish->OnTriggerEnter(*f.playerCollider);
  f.RunSeconds(12.1);
  EXPECT_EQ(f.ui->levelCompleteCalls, 1) << "alone on the track, the player wins";
}

TEST(GameManagerCreation, ClearsTheLastRacesGetSetPromptSoTheCountdownStartsClean) {
  RaceFixture f;
  // A restart: Reset() leaves the signals the controls recompute every race frame.
  GameManager::Early_Prompt = true;
  GameManager::Get_Ready = true;
  GameManager::Reset();
  // Reset left both signals true, so it is creation that has to clear them; otherwise the prompts
  // would appear during the countdown, before the controls publish new values.
  f.Build();
  EXPECT_FALSE(GameManager::Early_Prompt);
  // One second lies within the 0.5 s hold plus 3 s countdown, so the race has not begun.
  f.RunSeconds(1);
  EXPECT_FALSE(TriggerSystem::Timer) << "still counting down";
  EXPECT_FALSE(Active(f.ui->Shift_Early_Prompt));
  EXPECT_FALSE(Active(f.ui->Get_Ready));
}

TEST(GameManagerCreation, ClearsAClockLeftRunningByAnAbandonedRace) {
  RaceFixture f;
  // Set after the fixture is constructed, because the constructor resets the static flags.
  TriggerSystem::Timer = true;  // the previous race was left for the menu mid-race
  f.Build();
  EXPECT_FALSE(TriggerSystem::Timer);
  f.EndHold();
  f.RunSeconds(2);  // inside the countdown
  // With the flag left on, the clock would show about 2 s here and the text would not be empty.
  EXPECT_FLOAT_EQ(f.gm->startTime, 0);
  EXPECT_EQ(f.ui->Txt_TimerText->text, "");
}

// ---------------------------------------------------------------- hold and start

TEST(GameManagerHold, HoldsBothCarsFromSpawnAndMeasuresTheirDistancesAfterHalfASecond) {
  RaceFixture f;
  f.Build({.level = 3});
  EXPECT_EQ(f.startAnimator->speed, 0);
  EXPECT_TRUE(f.body->IsKinematic()) << "held from spawn: the wheels take no ground before the start";
  EXPECT_TRUE(f.gm->_Rigidbody_Enemy->IsKinematic());
  // Just short of the half second; the next step passes it at 0.55 s. Only the animation is let go
  // then, while both bodies stay kinematic until the race starts.
  f.RunSeconds(0.35);
  EXPECT_EQ(f.startAnimator->speed, 0);
  EXPECT_TRUE(f.body->IsKinematic());
  f.RunSeconds(0.2);
  EXPECT_EQ(f.startAnimator->speed, 1);
  EXPECT_TRUE(f.body->IsKinematic());
  EXPECT_TRUE(f.gm->_Rigidbody_Enemy->IsKinematic());
  EXPECT_EQ(f.distances->PlayerCar.Get(), f.car);
  EXPECT_EQ(f.distances->EnemyCar.Get(), f.opponents[3]);
  EXPECT_NEAR(f.distances->Player_TotalDistance, 400, 0.01);
  // The opponent stands 4 to the side, so its distance is the root of 400² + 4², about 400.02. The
  // tolerance of 0.01 is tight enough to tell that from the player's 400.
  EXPECT_NEAR(f.distances->Enemy_TotalDistance, std::sqrt(400.0 * 400.0 + 16.0), 0.01);
}

TEST(GameManagerHold, TheTutorialMeasuresNoOpponent) {
  RaceFixture f;
  f.Build({.level = 1, .tutorial = true});
  // Assigned by hand so that there is an opponent to measure; the empty result then comes from
  // tutorial mode and not from a missing car.
  f.gm->Enemy_Car = f.opponents[2];
  f.EndHold();
  EXPECT_TRUE(f.opponents[2]->GetComponent<sl::Rigidbody>()->IsKinematic()) << "still held";
  EXPECT_EQ(f.distances->EnemyCar.Get(), nullptr);
  EXPECT_FLOAT_EQ(f.distances->Enemy_TotalDistance, 0);
}

TEST(GameManagerStart, AsksForTheReferenceScreenFullScreen) {
  RaceFixture f;
  // Nothing is pending before Build, so the request taken afterwards was made by the race's
  // start-up.
  EXPECT_FALSE(f.engine.TakeScreenRequest());
  f.Build({.level = 2});
  EXPECT_TRUE(f.engine.TakeScreenRequest());
  const sl::Engine::ScreenRequest& r = f.engine.LastScreenRequest();
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.height, 576);
  EXPECT_TRUE(r.fullscreen);
}

TEST(GameManagerStart, TheCountdownRequestsTheStartAfterItsDelay) {
  RaceFixture f;
  f.Build({.level = 2});
  const double built = f.engine.Time().time;
  f.StartRace();
  const double startedAfter = f.engine.Time().time - built;
  // Half a second of hold plus three of countdown. The margin of 1e-6 allows for rounding in the
  // summed frame times, and the upper limit allows three frames of 0.05 s.
  EXPECT_GE(startedAfter, 0.5 + 3.0 - 1e-6);
  EXPECT_LT(startedAfter, 0.5 + 3.0 + 0.15);
  // Left set, the request would start the race again on a later frame.
  EXPECT_FALSE(GameManager::GameStart) << "the request is consumed";
}

TEST(GameManagerStart, ReturnRequestsTheStartAtOnceDuringTheCountdown) {
  RaceFixture f;
  f.Build();
  // Taps are scheduled for a frame ahead; this one falls inside the hold and must not be
  // remembered once the hold ends.
  f.run.TapKey(f.run.Frame() + 2, sl::Key::Return);  // still in the hold: ignored
  f.EndHold();
  EXPECT_FALSE(TriggerSystem::Timer);
  f.RunSeconds(1);
  EXPECT_FALSE(TriggerSystem::Timer);
  f.run.TapKey(f.run.Frame() + 1, sl::Key::Return);
  // About 1.1 s after the hold, far from the countdown's 3 s, so the start can only come from the
  // key.
  f.RunFrames(2);
  EXPECT_TRUE(TriggerSystem::Timer);
}

TEST(GameManagerStart, StartReleasesTheCarsAndShowsTheRaceInterface) {
  RaceFixture f;
  f.Build({.level = 9});
  f.EndHold();
  // Given after the hold, so that the start has a drag to reset to 0.
  f.body->drag = 3;
  f.StartRace();
  sl::GameObject* enemy = f.opponents[9];
  EXPECT_TRUE(GameManager::Update_Meter);
  EXPECT_FALSE(f.body->IsKinematic());
  EXPECT_FLOAT_EQ(f.body->drag, 0);
  EXPECT_FALSE(enemy->GetComponent<sl::Rigidbody>()->IsKinematic());
  EXPECT_FALSE(enemy->GetComponent<AI_Controller>()->raceCompleted);
  EXPECT_EQ(f.gm->_Inputs.Get(), f.inputs);
  EXPECT_EQ(f.gm->_Motor.Get(), f.motor);
  for (auto* shown : {&f.ui->Rpm_Meter, &f.ui->gear_btn, &f.ui->camChange_btn, &f.ui->gearUpText})
    EXPECT_TRUE(Active(*shown)) << (*shown)->name;
  // The launch gauge gives way to the tachometer, which is among the parts shown above.
  EXPECT_FALSE(Active(f.ui->Acceleromter_Meter));
  EXPECT_FALSE(Active(f.ui->Start_Bar));
  EXPECT_FALSE(Active(f.gm->Engine));
  EXPECT_TRUE(Active(f.gm->TireScreech));
  EXPECT_TRUE(f.chase->IsEnabled());
  EXPECT_EQ(f.drift->starts, 1);
  EXPECT_EQ(f.ui->needle->sprite, "needle_blue");
  EXPECT_TRUE(f.car->GetComponent<VehicleAssist>()->IsEnabled());
  // The trigger child is switched off on both cars at the start.
  EXPECT_FALSE(f.car->transform.Find("TireTrigger")->gameObject.ActiveSelf());
  EXPECT_FALSE(enemy->transform.Find("TireTrigger")->gameObject.ActiveSelf());
  // The power at the start is remembered here, and each boost later returns the engine to it.
  EXPECT_FLOAT_EQ(f.gm->initialEnginePower, f.motor->power);
}

TEST(GameManagerStart, TheTachometerStartsWhereTheLaunchGaugeStopped) {
  RaceFixture f;
  f.Build();
  f.EndHold();
  f.gm->Accelerate_Pressed = true;
  f.RunFrames(20);  // 1 s: the launch needle winds 30 degrees down
  // Released so that the needle stops before its angle is read; 30 degrees down from 0 reads as
  // 330.
  f.gm->Accelerate_Pressed = false;
  const sl::Vector3 launch = f.ui->Acceleromter_Needle->transform.LocalEulerAngles();
  f.gm->Start_Input();
  EXPECT_NEAR(f.ui->Rpm_Needle->transform.LocalEulerAngles().z, launch.z, 1e-3);
  // The needle eases on from currentAngle at each physics step, so this must match too or the
  // needle would jump right after the start.
  EXPECT_NEAR(f.gm->currentAngle.z, launch.z, 1e-3);
  EXPECT_NEAR(launch.z, 330, 1e-3);
}

// ---------------------------------------------------------------- launch and boosts

TEST(GameManagerBoost, APerfectLaunchGivesFullPowerThenTheBoost) {
  // The two switches are independent, so all four combinations are run: one decides whether a
  // boost changes the player's power, the other whether it puts drag on the opponent.
  for (bool enemyDrag : {false, true})
    for (bool playerBoost : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "enemy drag " << enemyDrag << ", player boost " << playerBoost);
      RaceFixture f;
      f.Build({.level = 5});
      f.gm->GiveEnemyDrag = enemyDrag;
      f.gm->GivePlayerBoost = playerBoost;
      // Neither 1 nor 0.25, so the remembered power can be told apart from the launch power and
      // from the boost power.
      f.motor->power = 0.6f;
      f.EndHold();
      f.RunSeconds(1);
      // Set by hand in place of a well-timed launch; Start_Input uses it up.
      f.gm->Perfect_Accelerate = true;
      f.gm->Start_Input();
      EXPECT_FLOAT_EQ(f.motor->power, 1);
      // The power must be remembered before it is raised to 1, or every boost would end at full
      // power instead of 0.6.
      EXPECT_FLOAT_EQ(f.gm->initialEnginePower, 0.6f);
      EXPECT_TRUE(GameManager::Give_Boost);
      EXPECT_FALSE(f.gm->Perfect_Accelerate);
      EXPECT_NE(f.engine.Find("TireMark"), nullptr) << "the launch lays a tyre mark";

      f.RunFrames(1);
      const auto* vp = f.car->GetComponent<VehicleParent>();
      // The request raised by the launch is handled on the first frame after it and cleared, so it
      // gives one boost.
      EXPECT_FALSE(GameManager::Give_Boost);
      EXPECT_FLOAT_EQ(f.motor->power, playerBoost ? 0.25f : 1.0f);
      EXPECT_FLOAT_EQ(f.gm->_Rigidbody_Enemy->drag, enemyDrag ? 0.12f : 0.0f);
      EXPECT_TRUE(vp->boostButton);
      EXPECT_EQ(f.boostCamera->boosts, 1);

      // Just past the boost's length of one second.
      f.RunSeconds(1.05);
      EXPECT_FALSE(vp->boostButton);
      EXPECT_FLOAT_EQ(f.motor->power, 0.6f) << "every boost ends at the power of the race start";
    }
}

TEST(GameManagerBoost, WithoutAPerfectLaunchTheEngineKeepsItsPower) {
  RaceFixture f;
  f.Build();
  f.motor->power = 0.7f;
  f.StartRace();
  // Without a perfect launch the start neither raises the power nor requests a boost, so the boost
  // camera stays idle.
  EXPECT_FLOAT_EQ(f.motor->power, 0.7f);
  EXPECT_EQ(f.boostCamera->boosts, 0);
}

// Drag of the opponent's body sampled every frame (0.05 s) after a boost.
std::vector<float> DragAfterBoosts(RaceFixture& f, const std::vector<int>& boostFrames, int frames) {
  std::vector<float> drag;
  // The request is raised before the frame that handles it, so with a boost on frame 0, drag[0] is
  // the level's full value and drag[5] the value 0.25 s later.
  for (int i = 0; i < frames; ++i) {
    for (int b : boostFrames)
      if (b == i) GameManager::Give_Boost = true;
    f.RunFrames(1);
    drag.push_back(f.gm->_Rigidbody_Enemy->drag);
  }
  return drag;
}

TEST(GameManagerBoost, TheOpponentsDragFallsBackInStepsOfAFifth) {
  RaceFixture f;
  f.Build({.level = 5});  // drag 0.12
  f.gm->GiveEnemyDrag = true;
  f.StartRace();
  // Each step takes 0.05 off: 0.12, 0.07, 0.02, then 0, because the last step stops at zero
  // instead of going to -0.03. The 25 frames leave time for the link after that, which ends the
  // chain.
  const std::vector<float> drag = DragAfterBoosts(f, {0}, 25);
  EXPECT_NEAR(drag[0], 0.12f, 1e-6);
  EXPECT_NEAR(drag[4], 0.12f, 1e-6);
  EXPECT_NEAR(drag[5], 0.07f, 1e-6);   // 0.25 s
  EXPECT_NEAR(drag[10], 0.02f, 1e-6);  // 0.5 s
  EXPECT_FLOAT_EQ(drag[15], 0);        // 0.75 s
  EXPECT_EQ(f.gm->RunningSequences("Boost_Func"), 0) << "the link that finds 0 ends the chain";
}

TEST(GameManagerBoost, EachBoostResetsTheDragAndAddsAChain) {
  RaceFixture f;
  f.Build({.level = 8});  // drag 0.22
  f.gm->GiveEnemyDrag = true;
  f.StartRace();
  // The second boost comes 0.1 s after the first. The first chain steps at frames 5, 10 and 15,
  // the second at 7 and 12, so the drag falls about twice as fast: 0.22, 0.17, 0.12, 0.07, 0.02,
  // 0.
  const std::vector<float> drag = DragAfterBoosts(f, {0, 2}, 30);
  EXPECT_NEAR(drag[2], 0.22f, 1e-6);
  EXPECT_NEAR(drag[5], 0.17f, 1e-6);  // first chain
  EXPECT_NEAR(drag[7], 0.12f, 1e-6);  // second chain
  EXPECT_NEAR(drag[10], 0.07f, 1e-6);
  EXPECT_NEAR(drag[12], 0.02f, 1e-6);
  EXPECT_FLOAT_EQ(drag[15], 0);
  EXPECT_EQ(f.gm->RunningSequences("Boost_Func"), 0);
}

// ---------------------------------------------------------------- clock

TEST(GameManagerClock, TextShowsSecondsAndHundredths) {
  struct Case {
    float t;
    const char* text;
  };
  // Whole minutes are dropped, so 65.5 reads 05 : 50. Hundredths are rounded without carrying into
  // the seconds: 9.996 has 99.6 of them, which round to 100 and show as 00 beside 09. A negative
  // time keeps its sign in both parts.
  for (const Case c : {Case{5.257f, "05 : 26"},
                       {65.5f, "05 : 50"},
                       {9.996f, "09 : 00"},
                       {0, "00 : 00"},
                       {12.004f, "12 : 00"},
                       {59.5f, "59 : 50"},
                       {30.985f, "30 : 99"},
                       {-1.5f, "-1 : -50"}})
    EXPECT_EQ(GameManager::ClockText(c.t), c.text) << c.t;
}

TEST(GameManagerClock, RunsWhileTheFinishLinesFlagIsSetAndRecordsThePlayersTime) {
  RaceFixture f;
  f.Build();
  f.StartRace();
  // StartRace may already have let the clock run a little, so the test measures the difference.
  const float atStart = f.gm->startTime;
  f.RunFrames(40);
  // 40 frames of 0.05 s make 2 s.
  EXPECT_NEAR(f.gm->startTime - atStart, 2.0f, 1e-4);
  EXPECT_FLOAT_EQ(f.gm->playerValues.race_Time, f.gm->startTime);
  EXPECT_EQ(f.ui->Txt_TimerText->text, GameManager::ClockText(f.gm->startTime));
  // Clearing the flag by hand does what the player's arrival does, and the following frames must
  // add nothing.
  TriggerSystem::Timer = false;
  const float stopped = f.gm->startTime;
  f.RunFrames(10);
  EXPECT_FLOAT_EQ(f.gm->startTime, stopped);
}

TEST(GameManagerClock, StallsWhilePaused) {
  RaceFixture f;
  f.Build();
  f.StartRace();
  const float before = f.gm->startTime;
  // Frames still run at time scale 0, but they carry no game time, so the clock stays where it is
  // even though its flag is set.
  f.engine.SetTimeScale(0);
  f.RunFrames(20);
  EXPECT_FLOAT_EQ(f.gm->startTime, before);
}

// ---------------------------------------------------------------- gears and prompts

TEST(GameManagerGears, AcceptsGearUpsUntilTheLastGearAndCountsNoGearDown) {
  sl::debug::LogCapture log;
  RaceFixture f;
  f.Build();
  f.StartRace();
  f.gm->GearDown();
  EXPECT_EQ(f.gm->CurrentGear, 1);
  // From gear 1 only four of the six calls can be accepted before gear 5. The other two must be
  // refused without a judgement, which is why the log holds four lines.
  for (int i = 0; i < 6; ++i) f.gm->GearUp();
  EXPECT_EQ(f.gm->CurrentGear, 5);
  int judged = 0;
  for (const std::string& line : log.Lines()) judged += line == "Shift Check";
  EXPECT_EQ(judged, 4);

  // At the last gear no shift prompt is newly shown.
  f.SetPitch(0.8f);
  f.RunFrames(2);
  // The controls still publish the signal at the last gear; it is the session that holds the
  // prompt back.
  EXPECT_TRUE(GameManager::Perfect_Prompt);
  EXPECT_FALSE(Active(f.ui->Shift_Perfect_Prompt));
}

TEST(GameManagerGears, GearUpResumesAFrozenGameAndBluesTheNeedle) {
  RaceFixture f;
  f.Build();
  f.StartRace();
  // Another colour first, so the change to blue can be seen; the red below does the same for
  // GearDown.
  f.ui->needle->sprite = "needle_green";
  f.engine.SetTimeScale(0);
  f.gm->GearUp();
  EXPECT_FLOAT_EQ(f.engine.TimeScale(), 1);
  EXPECT_EQ(f.ui->needle->sprite, "needle_blue");
  f.ui->needle->sprite = "needle_red";
  f.gm->GearDown();
  EXPECT_EQ(f.ui->needle->sprite, "needle_blue");
}

TEST(GameManagerGears, BeforeTheStartAGearUpIsNotCounted) {
  RaceFixture f;
  f.Build();
  f.gm->GearUp();
  // The race was built but not started, so the gear stays at 1.
  EXPECT_EQ(f.gm->CurrentGear, 1);
}

TEST(GameManagerPrompts, FollowTheEnginesPlaceAgainstThePerfectBand) {
  RaceFixture f;
  f.Build();
  f.StartRace();
  struct Case {
    float pitch;
    bool early, perfect, late;
    const char* needle;  // the picture the prompt shown sets; nullptr: unchanged
  };
  const Case cases[] = {{0.67f, true, false, false, "needle_blue"},
                        {0.80f, false, true, false, "needle_green"},
                        {0.90f, false, false, true, "needle_red"},
                        {0.60f, false, false, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    // Every case begins below the bands, so a prompt from the case before cannot be mistaken for a
    // new one.
    f.SetPitch(0.6f);  // below every band: all prompts go
    f.RunFrames(2);
    // A name no prompt uses; if it is still there afterwards, no prompt has set the needle
    // picture, as expected for 0.60.
    f.ui->needle->sprite = "unchanged";
    f.SetPitch(c.pitch);
    f.RunFrames(2);  // the controls publish, then the race session shows
    EXPECT_EQ(Active(f.ui->Shift_Early_Prompt), c.early);
    EXPECT_EQ(Active(f.ui->Shift_Perfect_Prompt), c.perfect);
    // The blinker goes with the perfect prompt only.
    EXPECT_EQ(Active(f.gm->shiftBlinker), c.perfect);
    EXPECT_EQ(Active(f.ui->Shift_Late_Prompt), c.late);
    EXPECT_EQ(f.ui->needle->sprite, c.needle ? c.needle : "unchanged");
  }
}

TEST(GameManagerPrompts, TheTutorialShowsTheGearPromptOnceAndLeavesTutorialMode) {
  RaceFixture f;
  f.Build({.level = 1, .tutorial = true});
  f.StartRace();
  f.SetPitch(0.8f);
  f.RunFrames(2);
  EXPECT_TRUE(Active(f.ui->Gear_Prompt));
  // Showing the prompt ends tutorial mode, which is what keeps it from being shown again below.
  EXPECT_FALSE(f.gm->isToturial);
  // Hidden by hand, then the engine leaves the band and returns, so a second showing would be
  // noticed. ChangeGear stays set throughout and cannot be what limits it.
  f.ui->Gear_Prompt->SetActive(false);
  f.SetPitch(0.6f);
  f.RunFrames(2);
  f.SetPitch(0.8f);
  f.RunFrames(2);
  EXPECT_TRUE(GameManager::ChangeGear);
  EXPECT_FALSE(Active(f.ui->Gear_Prompt)) << "once only";
}

TEST(GameManagerFeedback, OneJudgementIsShownPerFrameInPriorityOrderEachReplacingTheLast) {
  RaceFixture f;
  f.Build();
  f.StartRace();
  // All three are raised at once, which shows that one frame handles a single flag and leaves the
  // others waiting.
  GameManager::Early_Shift = GameManager::Perfect_Shift = GameManager::Late_Shift = true;
  const sl::Ref<sl::GameObject>* judgements[] = {&f.ui->Early_Obj, &f.ui->Perfect_Obj, &f.ui->Late_Obj};
  // The frame number is also the index of the judgement expected: early, then perfect, then late,
  // with the previous one hidden each time.
  for (std::size_t frame = 0; frame < 3; ++frame) {
    f.RunFrames(1);
    for (std::size_t j = 0; j < 3; ++j)
      EXPECT_EQ(Active(*judgements[j]), j == frame) << "frame " << frame << ", judgement " << j;
  }
  EXPECT_FALSE(GameManager::Early_Shift || GameManager::Perfect_Shift || GameManager::Late_Shift);
}

TEST(GameManagerFeedback, GetReadyIsNotShownOverTheEarlyFeedback) {
  for (bool earlyShowing : {false, true}) {
    SCOPED_TRACE(earlyShowing);
    RaceFixture f;
    f.Build();
    f.ui->Early_Obj->SetActive(earlyShowing);
    GameManager::Get_Ready = true;
    // Called directly instead of running a frame, in which the controls would recompute Get_Ready
    // first.
    f.gm->Update();
    EXPECT_EQ(Active(f.ui->Get_Ready), !earlyShowing);
    // Used up in both cases, so a request suppressed by the early feedback is dropped and does not
    // appear later.
    EXPECT_FALSE(GameManager::Get_Ready);
  }
}

// ---------------------------------------------------------------- each physics step

TEST(GameManagerTachometer, TheNeedleMovesATenthOfTheWayEachStep) {
  RaceFixture f;
  f.Build();
  f.StartRace();
  // Starts from 0, so the expected angle depends on nothing but the number of steps.
  f.gm->currentAngle = {};
  f.SetPitch(0.5f);  // target −40 degrees
  const double before = f.engine.Time().fixedTime;
  f.RunFrames(10);
  // Counted from the fixed clock because a 0.05 s frame is not a whole number of 0.02 s steps.
  const int steps = static_cast<int>(std::lround((f.engine.Time().fixedTime - before) / 0.02));
  ASSERT_GT(steps, 0);
  // Each step leaves nine tenths of the remaining distance. After 25 steps about 0.072 of it is
  // left, so the needle stands near -37.1 on its way to -40.
  const float expected = -40.0f * (1.0f - std::pow(0.9f, static_cast<float>(steps)));
  EXPECT_NEAR(f.gm->currentAngle.z, expected, 1e-3);
  // The transform may report the same direction as a positive angle, such as 322.9 for -37.1, so
  // the two are compared by their difference around the circle.
  EXPECT_NEAR(sl::mathf::DeltaAngle(f.ui->Rpm_Needle->transform.LocalEulerAngles().z, expected), 0, 1e-3);
  // The scale is 80 degrees for a pitch of 1, so the band's start at 0.7 lies 56 degrees down, at
  // 304.
  EXPECT_NEAR(f.ui->PerfectPatch->transform.LocalEulerAngles().z, 360 - 0.7f * 80, 1e-3)
      << "where the needle stands when the engine is at the band's start";
}

TEST(GameManagerAccelerator, TheButtonDrivesTheCarOnlyWithStartAcc) {
  for (bool startAcc : {false, true}) {
    SCOPED_TRACE(startAcc);
    RaceFixture f;
    f.Build();
    // Set before the start; without it the button still shrinks to 0.8 when pressed, but the car
    // gets no input.
    f.gm->Start_Acc = startAcc;
    f.StartRace();
    auto* vp = f.car->GetComponent<VehicleParent>();
    f.ui->Btn_Accelerate_Down(f.ui->gear_btn.Get());
    f.RunFrames(1);
    EXPECT_FLOAT_EQ(vp->accelInput, startAcc ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(f.ui->gear_btn->transform.LocalScale().x, 0.8f);
    f.ui->Btn_Accelerate_Up(f.ui->gear_btn.Get());
    f.RunFrames(1);
    EXPECT_FLOAT_EQ(vp->accelInput, 0);
    EXPECT_FLOAT_EQ(f.ui->gear_btn->transform.LocalScale().x, 1);
  }
}

TEST(GameManagerEffects, MotionBlurFollowsTheSpeedReadout) {
  RaceFixture f;
  f.Build();
  f.StartRace();
  // Written just before a direct Update, so the blur is worked out from exactly 150.
  f.spawner->currentSpeed = 150;
  f.gm->Update();
  EXPECT_FLOAT_EQ(f.blur->motionBlurAmount, 0.5f);
}

// ---------------------------------------------------------------- win and loss

TEST(GameManagerOutcome, TheWinHandsOverTwelveSecondsLaterAndPaysThePrize) {
  sl::debug::LogCapture log;
  RaceFixture f;
  f.Build();
  f.StartRace();
  // A balance other than 0 shows that the prize of 200 is added to it and does not replace it.
  SavedProgress(f.store).SetCoins(50);
  f.gm->levelComplete();
  // Paid at once, not at the hand-over twelve seconds later, so leaving early does not lose the
  // coins.
  EXPECT_EQ(SavedProgress(f.store).Coins(), 250);
  EXPECT_TRUE(log.Contains("ab cut scene chala do"));
  EXPECT_EQ(f.cutscene->subject, f.car);
  EXPECT_TRUE(Active(f.gm->_FinalShashka));
  // The checks straddle each delay by 0.05 s: the banner comes between 6.95 s and 7.05 s, the
  // hand-over between 11.95 s and 12.05 s.
  f.RunSeconds(6.95);
  EXPECT_FALSE(Active(f.gm->levelFinishShashka));
  f.RunSeconds(0.1);
  EXPECT_TRUE(Active(f.gm->levelFinishShashka));
  EXPECT_EQ(f.banner->picture, 0);
  EXPECT_EQ(f.banner->panel, f.ui->Level_Complete.Get());
  f.RunSeconds(4.9);
  EXPECT_EQ(f.ui->levelCompleteCalls, 0);
  f.RunSeconds(0.1);
  EXPECT_EQ(f.ui->levelCompleteCalls, 1);
  EXPECT_EQ(f.ui->levelFailCalls, 0);
}

TEST(GameManagerOutcome, WithoutThePrizeTextAWinPaysNothing) {
  RaceFixture f;
  // The payment depends on the prize text being present; without it the balance stays at 0.
  f.Build({.coinsText = false});
  f.gm->levelComplete();
  EXPECT_EQ(SavedProgress(f.store).Coins(), 0);
}

TEST(GameManagerOutcome, ThePrizeTextShowsThePrize) {
  RaceFixture f;
  f.Build();
  // The same 200 that the win test adds to its balance.
  EXPECT_EQ(f.gm->coinsWinText->text, "200");
}

TEST(GameManagerOutcome, TheLossHandsOverSevenSecondsLater) {
  RaceFixture f;
  f.Build();
  f.StartRace();
  f.gm->levelFail();
  f.RunSeconds(1.95);
  EXPECT_FALSE(Active(f.gm->levelFinishShashka));
  f.RunSeconds(0.1);
  // The loss uses picture 1 and its own panel, where the win uses picture 0. The banner comes
  // after 2 s and the hand-over 5 s later.
  EXPECT_EQ(f.banner->picture, 1);
  EXPECT_EQ(f.banner->panel, f.ui->Level_Fail.Get());
  f.RunSeconds(4.9);
  EXPECT_EQ(f.ui->levelFailCalls, 0);
  f.RunSeconds(0.1);
  EXPECT_EQ(f.ui->levelFailCalls, 1);
  EXPECT_EQ(f.ui->levelCompleteCalls, 0);
}

// ---------------------------------------------------------------- start-up details

TEST(GameManagerStartUp, LogsTheStartEventOfItsScene) {
  struct Case {
    const char* scene;
    const char* event;
  };
  // Implements both client interfaces, so one object can be passed for either. It keeps the custom
  // events and ignores the progression events, which have three parts.
  struct Recorder : sl::analytics::CustomEventClient, sl::analytics::ProgressionClient {
    std::vector<std::string> custom;
    void LogEvent(std::string_view name) override { custom.emplace_back(name); }
    void LogEvent(std::string_view, std::string_view, std::string_view) override {}
  };
  for (const Case c : {Case{"10", "level:TutorialStarted"}, {"Gameplay", "level:GameplayStarted"}}) {
    RaceFixture f;
    Recorder clients;
    // Added before Build, because the start event is logged while the race is being set up.
    f.engine.AddSystem<Analytics>(clients, clients);
    f.Build({.scene = c.scene});
    // Comparing the whole list also proves that no second custom event was logged.
    EXPECT_EQ(clients.custom, std::vector<std::string>{c.event});
  }
}

TEST(GameManagerStartUp, TheOpponentIsNamedByTheMenuOrElseByTheLevelTable) {
  {
    RaceFixture f;
    // Set between constructing the fixture and Build, so that it is in place when the race reads
    // the name.
    MainMenuStatics::opponentName = "Menu Pick";
    f.Build({.level = 4});
    EXPECT_EQ(f.gm->opponentValues.player_Name, "Menu Pick");
  }
  {
    // The name from the block above is static, so this new fixture has to clear it; otherwise the
    // table's rival would never be used.
    RaceFixture f;
    f.Build({.level = 4});
    EXPECT_EQ(f.gm->opponentValues.player_Name, f.table->Level(4)->rival);
  }
}

TEST(GameManagerStartUp, PausesTheStartAnimationAndTogglesTheFade) {
  RaceFixture f;
  f.Build();
  // Read before the hold ends, since the animation's speed goes back to 1 after that.
  EXPECT_EQ(f.startAnimator->speed, 0);
  EXPECT_TRUE(f.ui->FadePanel->GetComponent<sl::PanelTween>()->IsOpen());
}

TEST(GameManagerFocus, TheTutorialFocusHelpersMoveElementsAboveTheOverlay) {
  RaceFixture f;
  f.Build();
  sl::GameObject* button = f.ui->gear_btn.Get();
  sl::GameObject* home = f.ui->InGame.Get();
  GameManager::ChangeFoucs(button);
  EXPECT_TRUE(Active(f.ui->FocusPanel));
  // The element is moved under the overlay, so whoever focuses it has to know its old parent and
  // hand it back when the focus is removed.
  EXPECT_EQ(button->transform.Parent(), &f.ui->FocusPanel->transform);
  GameManager::RemoveFocus(button, home);
  EXPECT_FALSE(Active(f.ui->FocusPanel));
  EXPECT_EQ(button->transform.Parent(), &home->transform);
  // Neither a null element nor a missing home may fail, and the overlay must end up hidden.
  GameManager::ChangeFoucs(nullptr);
  GameManager::RemoveFocus(button);
  EXPECT_FALSE(Active(f.ui->FocusPanel));
  // The static helpers take no session or interface; they act on the ones the current race has
  // registered.
  GameManager::Change_Task("Shift now");
  EXPECT_EQ(f.ui->Txt_Task->text, "Shift now");
  GameManager::AreaUnAvailable();
  EXPECT_EQ(f.ui->restrictCalls, 1);
}

}  // namespace
}  // namespace game
