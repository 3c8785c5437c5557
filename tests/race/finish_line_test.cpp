// The finish line (outcome, stopping the cars, the tutorial end) and the track fixtures.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "progression/saved_progress.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/follow_ai.h"
#include "race/race_fixture.h"

namespace game {
namespace {

using testing::RaceFixture;

// An unset reference counts as not shown, so expecting false also passes for an object that was
// never assigned.
bool Active(const sl::Ref<sl::GameObject>& o) { return o && o->ActiveSelf(); }

// Holds one race with its opponent and two decoration objects. Build is left to each test rather
// than done in SetUp, because the tutorial needs another level and one test builds its own races
// instead.
struct FinishFixture : ::testing::Test {
  RaceFixture f;
  sl::GameObject* enemy = nullptr;
  sl::Collider* enemyCollider = nullptr;
  sl::GameObject* activated = nullptr;
  sl::GameObject* deactivated = nullptr;

  void Build(bool tutorial = false) {
    // The tutorial has to use level 1, since the race session drops tutorial mode on other levels.
    // Level 3 races the opponent in slot 3, hence the same numbers in the lookup below.
    f.Build({.level = tutorial ? 1 : 3, .tutorial = tutorial});
    enemy = f.opponents[tutorial ? 1 : 3];
    enemyCollider = RaceFixture::ColliderOf(enemy);
    activated = f.engine.CreateObject("confetti");
    // Starts hidden while the arch starts shown, so the finish line has a visible change to make
    // to both.
    activated->SetActive(false);
    deactivated = f.engine.CreateObject("start arch");
    f.finish->ObjectsToActivate = {activated};
    f.finish->ObjectsToDeactivate = {deactivated};
    f.finish->isToturial = tutorial;
    f.StartRace();
  }
};

TEST_F(FinishFixture, OutcomeIsDecidedOnThePlayersFirstArrival) {
  struct Case {
    bool opponentFirst;
    int wins, losses;
  };
  for (const Case c : {Case{true, 0, 1}, Case{false, 1, 0}}) {
    SCOPED_TRACE(c.opponentFirst ? "opponent first" : "player first");
    // A new fixture per case, because the outcome flags are static and the first case leaves
    // GameOver set.
    RaceFixture g;
    g.Build({.level = 3});
    g.StartRace();
    sl::Collider* ai = RaceFixture::ColliderOf(g.opponents[3]);
    if (c.opponentFirst) g.finish->OnTriggerEnter(*ai);
    g.finish->OnTriggerEnter(*g.playerCollider);
    if (!c.opponentFirst) g.finish->OnTriggerEnter(*ai);
    // Must neither decide the outcome again nor start a second hand-over, or the call counts below
    // would reach 2.
    g.finish->OnTriggerEnter(*g.playerCollider);  // a second collider of the same car
    // Just past the win's twelve-second hand-over, which also covers the loss's seven seconds.
    g.RunSeconds(12.1);
    EXPECT_EQ(g.ui->levelCompleteCalls, c.wins);
    EXPECT_EQ(g.ui->levelFailCalls, c.losses);
    // True in both cases, even when the opponent came second. The outcome therefore has to be
    // fixed when the player arrives and cannot be read from this flag afterwards.
    EXPECT_TRUE(g.gm->AI_Won);
    EXPECT_TRUE(GameManager::GameOver);
  }
}

TEST_F(FinishFixture, ThePlayersArrivalStopsTheClockAndTheDriverAndHidesTheRaceDisplay) {
  Build();
  f.finish->OnTriggerEnter(*f.playerCollider);
  // This flag is what lets the race clock advance, so clearing it freezes the player's time.
  EXPECT_FALSE(TriggerSystem::Timer);
  EXPECT_TRUE(GameManager::GameOver);
  EXPECT_FALSE(Active(f.ui->InGame));
  EXPECT_FALSE(Active(f.ui->Meter));
  EXPECT_FALSE(f.car->GetComponent<CustomFollowAI>()->IsEnabled());
  EXPECT_TRUE(activated->ActiveSelf());
  EXPECT_FALSE(deactivated->ActiveSelf());
  EXPECT_EQ(f.gm->TireScreech->GetComponent<sl::AudioSource>()->PlayCount(), 1);
  EXPECT_NE(f.engine.Find("TireMark"), nullptr);
}

TEST_F(FinishFixture, TheOpponentsArrivalStopsItsDriverAndRecorderOnly) {
  Build();
  f.finish->OnTriggerEnter(*enemyCollider);
  // Only recorded for now; it turns into a loss once the player arrives.
  EXPECT_TRUE(f.gm->AI_Won);
  EXPECT_FALSE(enemy->GetComponent<FollowAI>()->IsEnabled());
  EXPECT_TRUE(enemy->GetComponent<AI_Controller>()->raceCompleted);
  EXPECT_TRUE(TriggerSystem::Timer) << "the race lasts until the player arrives";
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_TRUE(Active(f.ui->InGame));
  // The decoration reacts to whichever car arrives first, unlike the race display, which waits for
  // the player.
  EXPECT_TRUE(activated->ActiveSelf());
}

TEST_F(FinishFixture, EveryArrivingCarIsStoppedByRisingDrag) {
  Build();
  auto* enemyBody = enemy->GetComponent<sl::Rigidbody>();
  f.finish->OnTriggerEnter(*f.playerCollider);
  // The gap between the arrivals gives each car its own timing, so a drag sequence shared by both
  // cars would show up in the checks below.
  f.RunSeconds(0.4);
  f.finish->OnTriggerEnter(*enemyCollider);  // 0.4 s later
  EXPECT_FLOAT_EQ(f.body->drag, 0);
  EXPECT_FLOAT_EQ(enemyBody->drag, 0);
  f.RunSeconds(0.4);  // 0.8 s after the player
  // The first step comes more than 0.4 s and at most 0.8 s after a car's arrival, so the player
  // has taken it while the opponent, 0.4 s behind, has not.
  EXPECT_FLOAT_EQ(f.body->drag, 1);
  EXPECT_FLOAT_EQ(enemyBody->drag, 0);
  f.RunSeconds(0.4);
  EXPECT_FLOAT_EQ(enemyBody->drag, 1);
  f.RunSeconds(13.5);  // 14.3 s after the player
  EXPECT_FLOAT_EQ(f.body->drag, 19);
  // Time for the opponent's later sequence to finish as well, and for a value that kept rising to
  // pass 19.
  f.RunSeconds(5);
  EXPECT_FLOAT_EQ(f.body->drag, 19) << "stays at 19";
  EXPECT_FLOAT_EQ(enemyBody->drag, 19);
  EXPECT_EQ(f.finish->RunningSequences("IncreaseDrag"), 0);
}

TEST_F(FinishFixture, OtherTagsDoNothing) {
  Build();
  sl::GameObject* ball = f.engine.CreateObject("ball");
  // Neither car's tag, so none of the effects may follow: no decoration, no outcome and no drag
  // sequence.
  ball->tag = "Road";
  auto* col = ball->AddComponent<sl::SphereCollider>();
  f.finish->OnTriggerEnter(*col);
  EXPECT_FALSE(activated->ActiveSelf());
  EXPECT_FALSE(GameManager::GameOver);
  EXPECT_FALSE(f.gm->AI_Won);
  EXPECT_EQ(f.finish->RunningSequences("IncreaseDrag"), 0);
}

TEST_F(FinishFixture, TheTutorialLineRecordsCompletionAndShowsTheTutorialPanel) {
  // Created before Build so that it is already listening when the delayed messages are written.
  sl::debug::LogCapture log;
  Build(true);
  f.finish->OnTriggerEnter(*f.playerCollider);
  // Read through a second SavedProgress on the same store and before any time has run, so
  // completion is saved on arrival and does not depend on the delays that follow.
  EXPECT_TRUE(SavedProgress(f.store).TutorialDone());
  f.RunSeconds(1.95);
  EXPECT_FALSE(log.Contains("Complerted from here"));
  f.RunSeconds(0.1);
  EXPECT_TRUE(log.Contains("Complerted from here"));
  EXPECT_TRUE(log.Contains("just got here"));
  f.RunSeconds(2);
  EXPECT_TRUE(Active(f.gm->levelFinishShashka));
  EXPECT_EQ(f.banner->panel, f.ui->Toturial_level.Get());
  EXPECT_EQ(f.banner->picture, 0);
  // The banner was given the tutorial panel by 4.05 s, but the panel itself must still be hidden
  // at 8.95 s.
  f.RunSeconds(4.9);
  EXPECT_FALSE(Active(f.ui->Toturial_level));
  f.RunSeconds(0.1);
  EXPECT_TRUE(Active(f.ui->Toturial_level)) << "9 s after the arrival";
  // Runs to about 19 s, well past the twelve seconds of a normal win, to show that the tutorial
  // neither reports an outcome nor pays coins.
  f.RunSeconds(10);
  EXPECT_EQ(f.ui->levelCompleteCalls + f.ui->levelFailCalls, 0);
  EXPECT_EQ(SavedProgress(f.store).Coins(), 0);
}

// ---------------------------------------------------------------- track fixtures

TEST(TrackFixtures, TheTurnAroundTriggerActsOnceOnThePlayer) {
  // Catches the message the trigger writes when it acts.
  sl::debug::LogCapture log;
  RaceFixture f;
  f.Build({.level = 3});
  sl::GameObject* zone = f.engine.CreateObject("turn");
  auto* turn = zone->AddComponent<retuen>();
  turn->_return = true;
  sl::GameObject* spawned = f.engine.CreateObject("spawned");
  spawned->SetActive(false);
  turn->SpawnOnReturn = {spawned};
  int calls = 0;
  turn->_OnreturningFun.AddListener([&] { ++calls; });

  turn->OnTriggerEnter(*RaceFixture::ColliderOf(f.opponents[3]));
  // The removal of a trigger object shows only after a frame, so without this the check that it
  // stayed would prove nothing.
  f.RunFrames(1);
  ASSERT_NE(f.engine.Find("turn"), nullptr) << "the opponent leaves it in place";
  EXPECT_EQ(calls, 0);

  sl::Transform& collider = f.playerCollider->transform;
  turn->OnTriggerEnter(*f.playerCollider);
  // A second contact before the frame that removes the object. Turning twice would bring the angle
  // back to 0 instead of 180, and the listener would count 2.
  turn->OnTriggerEnter(*f.playerCollider);
  EXPECT_NEAR(collider.LocalEulerAngles().y, 180, 1e-3);
  EXPECT_TRUE(spawned->ActiveSelf());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.Contains("isko ghuma do"));
  f.RunFrames(1);
  EXPECT_EQ(f.engine.Find("turn"), nullptr);
}

// Counts the calls that arrive through the SlowableMover interface. It is also a component, so it
// can be put on an engine object and assigned to the trigger.
struct FakeMover : sl::Component, links::SlowableMover {
  int slowed = 0;
  void DecreaseValues() override { ++slowed; }
};

TEST(TrackFixtures, TheSlowDownTriggerSlowsItsMoverOnce) {
  RaceFixture f;
  f.Build();
  sl::GameObject* zone = f.engine.CreateObject("slow");
  auto* trigger = zone->AddComponent<retuen>();
  trigger->_decreaseSpeed = true;
  auto* mover = f.engine.CreateObject("plane")->AddComponent<FakeMover>();
  trigger->_autoMoveRotate = mover;
  int events = 0;
  trigger->_TriggerFuns.AddListener([&] { ++events; });
  trigger->OnTriggerEnter(*f.playerCollider);
  // Comes before the next frame, while the trigger object is still there, so the trigger itself
  // has to ignore repeats.
  trigger->OnTriggerEnter(*f.playerCollider);
  EXPECT_EQ(mover->slowed, 1);
  EXPECT_EQ(events, 1);
  f.RunFrames(1);
  EXPECT_EQ(f.engine.Find("slow"), nullptr);
}

TEST(TrackFixtures, BarriersReactToThePlayerOnly) {
  RaceFixture f;
  f.Build();
  sl::GameObject* wall = f.engine.CreateObject("wall");
  auto* restrict = wall->AddComponent<RestrictTrigger>();
  auto* prompting = wall->AddComponent<OnCollision>();
  sl::GameObject* prompt = f.engine.CreateObject("prompt");
  prompt->SetActive(false);
  prompting->Prompt = prompt;

  // The opponent goes first, so a reaction to it would be seen before the player's contact could
  // hide it.
  sl::Collision byOpponent;
  byOpponent.gameObject = f.opponents[1];
  restrict->OnCollisionEnter(byOpponent);
  prompting->OnCollisionEnter(byOpponent);
  EXPECT_EQ(f.ui->restrictCalls, 0);
  EXPECT_FALSE(prompt->ActiveSelf());

  sl::Collision byPlayer;
  // The object that carries the collider, which is what the barriers have to recognise as the
  // player.
  byPlayer.gameObject = &f.playerCollider->gameObject;
  restrict->OnCollisionEnter(byPlayer);
  prompting->OnCollisionEnter(byPlayer);
  EXPECT_EQ(f.ui->restrictCalls, 1);
  EXPECT_TRUE(prompt->ActiveSelf());
}

}  // namespace
}  // namespace game
