// The jet set piece: the take-off zone, and the take-off, climb, levelling and speed-up of a jet
// on a plain rigid body.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "opponent_fixture.h"
#include "platform/core/log.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/fly_jet.h"
#include "race/opponent/jet_detector.h"
#include "vehicle/steering_control.h"

namespace game::testing {
namespace {

using sl::Quaternion;
using sl::Vector3;

// Stands in for the air-control extra, which the jet switches off like the rest.
class AirControl : public sl::Component {};

// Builds a jet with its ground-vehicle components and follows it from the trigger zone to level
// flight, reading its state, its rigid body and the captured log. Enabling FlyJet is the take-off:
// it switches the ground components off at once and starts the climb. Levelling is reached either
// when the climb gets to its height or through a call scheduled 0.5 s after take-off, and
// whichever comes first starts the speed-up. The log line counted here tells how often levelling
// took effect, which must be once per take-off.
int CountLines(const sl::debug::LogCapture& log, const std::string& line) {
  return static_cast<int>(std::count(log.Lines().begin(), log.Lines().end(), line));
}

struct Jet {
  sl::GameObject* root = nullptr;
  sl::Rigidbody* rb = nullptr;
  sl::GameObject* hull = nullptr;  // child collider tagged "AI"
  sl::GameObject* wheels = nullptr;
  sl::GameObject* flames = nullptr;
  VehicleParent* vp = nullptr;
  VehicleAssist* va = nullptr;
  FollowAI* ai = nullptr;
  AI_Controller* rec = nullptr;
  SteeringControl* steering = nullptr;
  AirControl* air = nullptr;
  FlyJet* fly = nullptr;
};

class JetTest : public OpponentTest {
 protected:
  sl::debug::LogCapture log;
  racerValues record;

  // The echo setting isn't tied to one test, so the destructor turns it back on for whatever runs
  // afterwards.
  JetTest() { sl::debug::SetEchoToStderr(false); }
  ~JetTest() override { sl::debug::SetEchoToStderr(true); }

  // FlyJet is left disabled so that the jet begins as a ground vehicle and the test chooses the
  // moment of take-off. Its references are filled in by hand and have to be set before it is
  // enabled, since enabling already uses them.
  Jet MakeJet(Vector3 position, float upliftSpeed) {
    Jet j;
    sl::Engine::BuildScope scope(engine);
    j.root = engine.CreateObject("Jet");
    j.root->tag = "AI";
    j.root->transform.SetPosition(position);
    j.rb = j.root->AddComponent<sl::Rigidbody>();
    j.rb->mass = 1200;
    j.hull = engine.CreateObject("Hull", j.root);
    j.hull->tag = "AI";
    j.hull->AddComponent<sl::BoxCollider>()->size = {3, 1, 8};
    j.wheels = engine.CreateObject("Wheels", j.root);
    j.flames = engine.CreateObject("Flames", j.root);
    // The flames start inactive so that a test can see them being lit when the jet levels off.
    j.flames->SetActive(false);
    j.vp = j.root->AddComponent<VehicleParent>();
    j.va = j.root->AddComponent<VehicleAssist>();
    j.ai = j.root->AddComponent<FollowAI>();
    j.rec = j.root->AddComponent<AI_Controller>();
    j.rec->aiValues = &record;
    j.steering = j.root->AddComponent<SteeringControl>();
    j.air = j.root->AddComponent<AirControl>();
    j.fly = j.root->AddComponent<FlyJet>();
    j.fly->SetEnabled(false);
    j.fly->FlyUpliftSpeed = upliftSpeed;
    j.fly->_rb = j.rb;
    j.fly->_vehicleParent = j.vp;
    j.fly->_vehicleAssist = j.va;
    j.fly->_FlipControl = j.air;
    j.fly->_followAI = j.ai;
    j.fly->_aicontroller = j.rec;
    j.fly->_steeringControl = j.steering;
    j.fly->_objectsToBeOff = {j.wheels};
    j.fly->_objectsToBeOn = {j.flames};
    return j;
  }
};

// ---------------------------------------------------------------- take-off zone

struct ZoneCase {
  const char* name;
  const char* tag;
  bool takesOff;
};

class TakeOffZone : public JetTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(TakeOffZone, OnlyAnOpponentColliderSetsOffTheJet) {
  const ZoneCase c = GetParam();
  Jet jet = MakeJet({0, 0, 0}, 2);
  // The root keeps its "AI" tag in all three cases and only the hull's changes, so the result
  // shows that the zone looks at the tag of the collider that entered.
  jet.hull->tag = c.tag;
  sl::GameObject* waypoints = MakeMarker("Waypoints", {0, 0, 0});
  sl::GameObject* zone = MakeMarker("TakeOff", {0, 0, 50});
  auto* detector = zone->AddComponent<JetDetector>();
  detector->_go_Waypoints = waypoints;

  // The handler is called directly, so the tag check is tested without a physics world or any
  // movement.
  detector->OnTriggerEnter(*jet.hull->GetComponent<sl::Collider>());

  EXPECT_EQ(jet.fly->IsEnabled(), c.takesOff);
  EXPECT_EQ(waypoints->ActiveSelf(), !c.takesOff);
  // The collider belongs to a child, but the object remembered is the root, where FlyJet and the
  // driver sit.
  EXPECT_EQ(detector->parentGO.Get(), c.takesOff ? jet.root : nullptr);
  EXPECT_EQ(jet.ai->IsEnabled(), !c.takesOff);
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeOffZone,
                         ::testing::Values(ZoneCase{"Opponent", "AI", true}, ZoneCase{"Player", "Player", false},
                                           ZoneCase{"Untagged", "Untagged", false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(JetTest, AJetDrivingIntoTheZoneTakesOff) {
  // There is no ground here, so zero gravity is what keeps the jet at height 1 until it gets to
  // the zone.
  AddPhysics(Vector3::Zero());
  Jet jet = MakeJet({0, 1, 0}, 2);
  sl::GameObject* waypoints = MakeMarker("Waypoints", {0, 0, 0});
  sl::GameObject* zone = MakeMarker("TakeOff", {0, 1, 30});
  auto* trigger = zone->AddComponent<sl::BoxCollider>();
  trigger->isTrigger = true;
  trigger->size = {20, 6, 4};
  zone->AddComponent<JetDetector>()->_go_Waypoints = waypoints;
  jet.rb->SetVelocity({0, 0, 40});

  const bool tookOff = run.RunUntil([&] { return jet.fly->IsEnabled(); }, 100);
  ASSERT_TRUE(tookOff);
  // The hull's nose (4 m ahead) reaches the zone's near edge (28 m) after about 0.6 s.
  EXPECT_NEAR(run.Frame() * 0.02, 0.6, 0.06);
  EXPECT_FALSE(waypoints->ActiveSelf());
  // FlyJet stores the velocity the body had when it was enabled.
  EXPECT_NEAR(jet.fly->_velocity.z, 40, 1e-3f);
}

// ---------------------------------------------------------------- take-off, climb, levelling

TEST_F(JetTest, TakeOffSwitchesOffTheGroundVehicleAndAimsTheClimb) {
  AddPhysics();
  Jet jet = MakeJet({0, 0.5f, 100}, 2);
  jet.rb->SetVelocity({0, 0, 40});
  jet.fly->SetEnabled(true);

  // No frame has run since enabling, so these checks show that the switching happens within
  // SetEnabled itself. Had it waited for a step, the driver could still have given one more set of
  // inputs.
  for (sl::Component* c : std::initializer_list<sl::Component*>{jet.vp, jet.va, jet.ai, jet.rec, jet.steering, jet.air})
    EXPECT_FALSE(c->IsEnabled());
  EXPECT_FALSE(jet.wheels->ActiveSelf());
  EXPECT_FALSE(jet.flames->ActiveSelf());
  EXPECT_FALSE(jet.rb->useGravity);
  EXPECT_TRUE(jet.fly->_b_rotateMeToFlyAngle);
  EXPECT_TRUE(jet.fly->_b_liftMeToFly);
  EXPECT_TRUE(log.Contains("jet velocity at take-off : (0.00, 0.00, 40.00)"));
  // The climb aims 8.8 above the take-off height: 0.5 + 8.8 = 9.3, with x and z unchanged.
  EXPECT_TRUE(log.Contains("start target pos in air : (0.00, 9.30, 100.00)"));
  EXPECT_TRUE(Quaternion::Approximately(jet.fly->_targetRotation, Quaternion::Euler(-20, 0, 0), 1e-5f));
}

TEST_F(JetTest, TheJetClimbsLevelsOffAndResumesItsTakeOffSpeed) {
  AddPhysics();
  Jet jet = MakeJet({0, 0.5f, 100}, 2);
  jet.rb->SetVelocity({0, 0, 40});
  jet.fly->SetEnabled(true);

  run.RunFrames(10);  // 0.2 s: pitching up, climbing, not yet level
  EXPECT_GT(jet.root->transform.Position().y, 1.5f);
  EXPECT_LT(jet.root->transform.Position().y, 9.3f);
  // Nose up: the forward axis points above the horizon, close to the 20° attitude.
  const Vector3 nose = jet.root->transform.Forward();
  EXPECT_NEAR(std::asin(nose.y) * sl::mathf::kRad2Deg, 20, 0.5f);
  EXPECT_FALSE(log.Contains("Reached to its height"));

  // 26 frames are 0.52 s, just past the scheduled call. At a climb rate of 2 the jet is still
  // below 9.3 then, so it is this call that levels it off.
  run.RunFrames(16);  // past 0.5 s
  EXPECT_EQ(CountLines(log, "Reached to its height"), 1);
  EXPECT_FALSE(jet.fly->_b_rotateMeToFlyAngle);
  EXPECT_FALSE(jet.fly->_b_liftMeToFly);
  EXPECT_TRUE(jet.fly->_b_neutralizeAngleAgain);
  // Freezing the vertical position is what holds the height from here on, and the check after the
  // next 100 frames depends on it.
  EXPECT_EQ(jet.rb->constraints, static_cast<std::uint32_t>(sl::FreezePositionY | sl::FreezeRotation));
  EXPECT_TRUE(jet.flames->ActiveSelf());
  EXPECT_NEAR(jet.rb->Velocity().z, 40, 0.35f);  // at most one speed-up since levelling

  // Level flight at a fixed height; the nose eases back to the horizon for 2 s.
  const float height = jet.root->transform.Position().y;
  run.RunFrames(100);
  EXPECT_FALSE(jet.fly->_b_neutralizeAngleAgain);
  EXPECT_NEAR(jet.root->transform.Position().y, height, 1e-3f);
  EXPECT_LT(Quaternion::Angle(jet.root->transform.Rotation(), Quaternion::Identity()), 0.5f);
  EXPECT_EQ(CountLines(log, "Reached to its height"), 1);
}

struct SpeedUpCase {
  const char* name;
  float upliftSpeed;  // fast enough reaches the height before the scheduled call
};

// Both ways of levelling must start one speed-up and no more. With a climb rate of 100 the height
// is reached before the scheduled call, which then comes as a second one; if it started another
// loop, the gain would be twice the expected 6.2 over 2 s.
class SpeedUp : public JetTest, public ::testing::WithParamInterface<SpeedUpCase> {};

TEST_P(SpeedUp, AfterLevellingTheJetGainsThreePointOneMetresPerSecondEverySecond) {
  AddPhysics();
  Jet jet = MakeJet({0, 0.5f, 100}, GetParam().upliftSpeed);
  jet.rb->SetVelocity({0, 0, 40});
  jet.fly->SetEnabled(true);
  run.RunFrames(30);  // levelled either way
  ASSERT_EQ(CountLines(log, "Reached to its height"), 1);

  const float before = jet.rb->Velocity().z;
  run.RunFrames(100);  // 2 s
  // The speed rises in small jumps, so the tolerance leaves room for one more or one fewer falling
  // within the two seconds.
  EXPECT_NEAR(jet.rb->Velocity().z - before, 6.2f, 0.35f);
  EXPECT_NEAR(jet.rb->Velocity().x, 0, 1e-4f);
  EXPECT_EQ(CountLines(log, "Reached to its height"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedUp,
                         ::testing::Values(SpeedUpCase{"LevelledByTheScheduledCall", 2},
                                           SpeedUpCase{"ReachedTheHeightFirst", 100}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(JetTest, AClimbThatReachesItsHeightLevelsOffAtOnce) {
  AddPhysics();
  Jet jet = MakeJet({0, 0.5f, 100}, 100);
  jet.rb->SetVelocity({0, 0, 40});
  jet.fly->SetEnabled(true);
  run.RunFrames(1);
  EXPECT_EQ(CountLines(log, "Reached to its height"), 1);
  EXPECT_NEAR(jet.root->transform.Position().y, 9.3f, 1e-3f);
  EXPECT_TRUE(jet.flames->ActiveSelf());

  // Later calls of the same take-off change nothing: no second speed-up loop, no speed reset.
  run.RunFrames(20);
  const float speed = jet.rb->Velocity().z;
  ASSERT_GT(speed, 40.5f);
  jet.fly->ReachedToItsHeight();
  EXPECT_FLOAT_EQ(jet.rb->Velocity().z, speed);
  EXPECT_EQ(CountLines(log, "Reached to its height"), 1);
}

TEST_F(JetTest, ThePauseHoldsTheSpeedUp) {
  AddPhysics();
  Jet jet = MakeJet({0, 0.5f, 100}, 2);
  jet.rb->SetVelocity({0, 0, 40});
  jet.fly->SetEnabled(true);
  run.RunFrames(30);
  const float before = jet.rb->Velocity().z;
  const Vector3 where = jet.root->transform.Position();
  // At scale 0 frames go by but game time stands still. A speed-up timed by real time would add
  // about 3.1 m/s during this second.
  engine.SetTimeScale(0);
  run.RunFrames(50);  // 1 s of real time
  EXPECT_FLOAT_EQ(jet.rb->Velocity().z, before);
  EXPECT_EQ(jet.root->transform.Position(), where);
  // Once time runs again the speed-up picks up where it stopped.
  engine.SetTimeScale(1);
  run.RunFrames(50);
  EXPECT_NEAR(jet.rb->Velocity().z - before, 3.1f, 0.35f);
}

TEST_F(JetTest, TheOpponentsRaceTimeIsItsTimeAtTakeOff) {
  AddPhysics(Vector3::Zero());
  Jet jet = MakeJet({0, 0.5f, 0}, 2);
  jet.rb->SetVelocity({0, 0, 40});
  jet.rec->raceCompleted = false;
  // With no ground in the scene, the zero gravity chosen above stops the jet from falling during
  // this stretch.
  run.RunFrames(75);  // 1.5 s on the ground
  jet.fly->SetEnabled(true);
  const float atTakeOff = record.race_Time;
  EXPECT_NEAR(atTakeOff, 1.5f, 1e-4f);
  run.RunFrames(200);
  EXPECT_FLOAT_EQ(record.race_Time, atTakeOff);
  EXPECT_FALSE(jet.rec->raceCompleted);  // frozen by switching the recorder off, not by the finish
}

TEST_F(JetTest, WithoutAClimbRateTheJetStaysAtItsTakeOffHeight) {
  AddPhysics();
  Jet jet = MakeJet({0, 0.5f, 100}, 0);
  jet.rb->SetVelocity({0, 0, 40});
  jet.fly->SetEnabled(true);
  run.RunFrames(40);
  EXPECT_EQ(CountLines(log, "Reached to its height"), 1);
  EXPECT_NEAR(jet.root->transform.Position().y, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace game::testing
