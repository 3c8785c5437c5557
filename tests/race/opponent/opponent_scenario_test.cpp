// Opponents on a real car from the car data, on a headless road: a stuck opponent that reverses
// and is put back on its route, a rolled opponent set upright, and a jet level where the jet
// races, takes off from its zone and flies on while the player's car drives through the same zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/fly_jet.h"
#include "race/opponent/follow_ai.h"
#include "race/opponent/jet_detector.h"
#include "race/opponent/vehicle_waypoint.h"
#include "vehicle/cars/car_factory.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/global_control.h"
#include "vehicle/steering_control.h"
#include "vehicle/suspension.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"

namespace game::testing {
namespace {

using sl::Quaternion;
using sl::Vector3;

constexpr float kStep = 0.02f;

const std::vector<CarSpec>& Cars() {
  static const std::vector<CarSpec> cars = LoadCars(std::filesystem::path(SL_ASSET_DIR) / "cars.json");
  return cars;
}

/// A long flat road with the physics world, the scene's vehicle settings and the race running.
class Track : public ::testing::Test {
 protected:
  static constexpr float kRoadLength = 800;

  sl::HeadlessRuntime run{kStep};
  sl::Engine& engine = run.GetEngine();

  Track() {
    sl::debug::SetEchoToStderr(false);
    engine.AddSystem<sl::PhysicsWorld>(engine);
    sl::GameObject* road = engine.CreateObject("Road");
    road->tag = "Road";
    road->AddComponent<sl::BoxCollider>()->size = {40, 1, kRoadLength};
    road->transform.SetPosition({0, -0.5f, kRoadLength * 0.5f - 50});
    engine.CreateObject("Global Control")->AddComponent<GlobalControl>();
  }
  ~Track() override { sl::debug::SetEchoToStderr(true); }

  /// An opponent: a car from the car data tagged "AI", shifting by itself and backing up on the
  /// brake (as the spawner sets up an auto-shift car), with its driver and recorder. `setUp` runs
  /// inside the build scope, before anything wakes up.
  template <class SetUp>
  sl::GameObject* AddOpponent(int carIndex, Vector3 at, Quaternion facing, SetUp setUp) {
    const sl::Factory build = CarTemplate(Cars().at(static_cast<std::size_t>(carIndex)), "AI");
    return engine.Instantiate(
        [&](sl::Engine& e) {
          sl::GameObject* car = build(e);
          car->GetComponentInChildren<GearboxTransmission>(true)->automatic = true;
          car->GetComponent<VehicleParent>()->brakeIsReverse = true;
          car->AddComponent<FollowAI>();
          car->AddComponent<AI_Controller>();
          setUp(*car);
          return car;
        },
        at + Vector3(0, 0.02f, 0), facing);
  }

  /// A straight route along +z through the given distances, at road level in the lane at `x`.
  std::vector<VehicleWaypoint*> Route(const std::vector<float>& zs, float x = 0, float radius = 4) {
    std::vector<VehicleWaypoint*> points;
    for (float z : zs) {
      sl::GameObject* o = engine.CreateObject("Waypoint " + std::to_string(static_cast<int>(z)));
      o->transform.SetPosition({x, 0.05f, z});
      auto* w = o->AddComponent<VehicleWaypoint>();
      w->radius = radius;
      if (!points.empty()) points.back()->nextPoint = w;
      points.push_back(w);
    }
    return points;
  }

  sl::GameObject* Wall(Vector3 at, Vector3 size) {
    sl::GameObject* wall = engine.CreateObject("Wall");
    wall->transform.SetPosition(at);
    wall->AddComponent<sl::BoxCollider>()->size = size;
    return wall;
  }
};

// ---------------------------------------------------------------- stuck against a wall

TEST_F(Track, AnOpponentStuckAgainstAWallReversesThenIsPutBackOnItsRouteAndDrivesOn) {
  std::vector<VehicleWaypoint*> route = Route({30, 120, 300});
  Wall({0, 1.5f, 15}, {12, 3, 1});
  sl::GameObject* car = AddOpponent(0, {}, Quaternion::Identity(), [&](sl::GameObject& c) {
    c.GetComponent<FollowAI>()->target = &route[0]->gameObject;
  });
  auto* ai = car->GetComponent<FollowAI>();
  auto* vp = car->GetComponent<VehicleParent>();
  auto* body = car->GetComponent<sl::Rigidbody>();

  // Drives into the wall and gets stuck there: a reversing attempt on the brake (which backs the
  // car up), then forward into the wall again, stuck again, and the second attempt puts it back.
  bool reversed = false;
  bool putBack = false;
  float reverseStartedAt = -1, zAtWall = 0, backedOff = 0;
  for (int i = 0; i < 1500 && !putBack; ++i) {
    run.RunFrames(1);
    if (ai->reverseTime > 0 && !reversed) {
      reversed = true;
      reverseStartedAt = static_cast<float>(i) * kStep;
      zAtWall = car->transform.Position().z;
      EXPECT_LT(zAtWall, 15) << "stuck in front of the wall";
      EXPECT_FLOAT_EQ(vp->accelInput, 0);
      EXPECT_FLOAT_EQ(vp->brakeInput, 1);
      EXPECT_EQ(std::fabs(vp->steerInput), 1.0f);
    }
    if (reversed && ai->reverseAttempts == 1) backedOff = std::max(backedOff, zAtWall - car->transform.Position().z);
    putBack = car->transform.Position().z > 20;
  }
  ASSERT_TRUE(reversed);
  ASSERT_TRUE(putBack);
  EXPECT_GT(backedOff, 0.5f);
  EXPECT_EQ(ai->reverseAttempts, 0);

  // Right after: on the first point of the route, facing the next one, at rest.
  const Vector3 p = car->transform.Position();
  EXPECT_NEAR(p.x, 0, 1e-3f);
  EXPECT_NEAR(p.z, 30, 1e-3f);
  EXPECT_GT(car->transform.Forward().z, 0.999f);
  EXPECT_LT(body->Velocity().Magnitude(), 0.01f);

  // It then drives on along the route without backing off it.
  run.RunFrames(400);
  EXPECT_GT(car->transform.Position().z, 60);
  EXPECT_NE(ai->target.Get(), &route[0]->gameObject);
  EXPECT_EQ(ai->reverseAttempts, 0);
  // It reached the wall after about 2.5 s and stood there for more than stopTimeReverse (1 s).
  EXPECT_GT(reverseStartedAt, 3.4f);
}

// ---------------------------------------------------------------- rolled over

TEST_F(Track, ARolledOpponentIsSetUprightAfterThreeSecondsAndLandsOnItsWheels) {
  sl::GameObject* car = AddOpponent(0, {2, 1.6f, 10}, Quaternion::Euler(0, 30, 180), [](sl::GameObject& c) {
    auto* assist = c.GetComponent<VehicleAssist>();
    assist->steerRollOver = true;  // the flag only: no roll torque without steering
    assist->rollSpeedThreshold = 1;
    assist->rollCheckDistance = 2.5f;
  });
  auto* ai = car->GetComponent<FollowAI>();
  auto* va = car->GetComponent<VehicleAssist>();
  auto* vp = car->GetComponent<VehicleParent>();

  float rolledSince = -1, setUprightAt = -1;
  float yBefore = 0;
  for (int i = 0; i < 400 && setUprightAt < 0; ++i) {
    const float y = car->transform.Position().y;
    const float upBefore = car->transform.Up().y;
    run.RunFrames(1);
    const float t = static_cast<float>(i + 1) * kStep;
    // From the last time the assist began judging it overturned (it does not while falling).
    if (!va->rolledOver) rolledSince = -1;
    if (va->rolledOver && rolledSince < 0) rolledSince = t;
    if (upBefore < 0 && car->transform.Up().y > 0.999f) {
      setUprightAt = t;
      yBefore = y;
    }
  }
  ASSERT_GT(rolledSince, 0) << "the assist never judged the car overturned";
  ASSERT_GT(setUprightAt, 0);
  EXPECT_NEAR(setUprightAt - rolledSince, 3.0f, 0.05f);
  EXPECT_NEAR(car->transform.Position().y - yBefore, 1.0f, 0.05f);
  EXPECT_NEAR(car->transform.EulerAngles().y, 30, 0.5f);
  EXPECT_FLOAT_EQ(ai->rolledOverTime, 0);

  // It drops from there (its floor was up, about 1.4 m above the road) and bounces on its
  // springs, which may turn it a little.
  run.RunFrames(150);
  EXPECT_EQ(vp->groundedWheels, 4);
  EXPECT_GT(car->transform.Up().y, 0.99f);
  EXPECT_NEAR(car->transform.EulerAngles().y, 30, 5);
  EXPECT_FALSE(va->rolledOver);
}

// ---------------------------------------------------------------- a jet level

class JetLevel : public Track {
 protected:
  static constexpr float kZoneZ = 150;

  racerValues opponentRecord;
  sl::GameObject* jet = nullptr;
  sl::GameObject* jetFlames = nullptr;
  sl::GameObject* player = nullptr;
  sl::GameObject* waypoints = nullptr;
  sl::Ref<sl::GameObject> playerRoute;
  std::vector<VehicleWaypoint*> route;       // the jet's lane
  std::vector<VehicleWaypoint*> playerLane;  // the player's, along the other side

  JetLevel() {
    waypoints = engine.CreateObject("Waypoints");
    route = Route({40, 100, 200, 400, 700}, -4);
    for (VehicleWaypoint* w : route) w->transform.SetParent(&waypoints->transform, true);
    playerLane = Route({90, 130, 200, 400, 700}, 4);

    // The jet: an opponent car that FlyJet turns into a plane at the zone.
    jet = AddOpponent(2, {-4, 0, 0}, Quaternion::Identity(), [&](sl::GameObject& c) {
      c.GetComponent<FollowAI>()->target = &route[0]->gameObject;
      c.GetComponent<FollowAI>()->speed = 0.8f;
      c.GetComponent<AI_Controller>()->aiValues = &opponentRecord;
      jetFlames = engine.CreateObject("Jet Flames", &c);
      jetFlames->SetActive(false);
      auto* fly = c.AddComponent<FlyJet>();
      fly->SetEnabled(false);
      fly->FlyUpliftSpeed = 2;
      fly->_rb = c.GetComponent<sl::Rigidbody>();
      fly->_vehicleParent = c.GetComponent<VehicleParent>();
      fly->_vehicleAssist = c.GetComponent<VehicleAssist>();
      fly->_followAI = c.GetComponent<FollowAI>();
      fly->_aicontroller = c.GetComponent<AI_Controller>();
      fly->_gasmotor = c.GetComponentInChildren<GasMotor>(true);
      fly->_steeringControl = c.GetComponentInChildren<SteeringControl>(true);
      fly->_gearboxtransmisstion = c.GetComponentInChildren<GearboxTransmission>(true);
      std::vector<Suspension*> corners = c.GetComponentsInChildren<Suspension>(true);
      EXPECT_EQ(corners.size(), 4u);
      fly->_suspension_1 = corners.at(0);
      fly->_suspension_2 = corners.at(1);
      fly->_suspension_3 = corners.at(2);
      fly->_suspension_4 = corners.at(3);
      for (Suspension* s : corners) fly->_objectsToBeOff.emplace_back(&s->gameObject);
      fly->_objectsToBeOn = {jetFlames};
    });

    // The player's car, ahead, driven along the same route by the shared route target.
    playerRoute = &playerLane[0]->gameObject;
    player = engine.Instantiate(
        [&](sl::Engine& e) {
          sl::GameObject* car = CarTemplate(Cars().at(0), "Player")(e);
          car->GetComponentInChildren<GearboxTransmission>(true)->automatic = true;
          car->AddComponent<CustomFollowAI>()->route = &playerRoute;
          return car;
        },
        {4, 0.02f, 70}, Quaternion::Identity());

    sl::GameObject* zone = engine.CreateObject("Take-off Zone");
    zone->transform.SetPosition({0, 1, kZoneZ});
    auto* trigger = zone->AddComponent<sl::BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {30, 4, 6};
    zone->AddComponent<JetDetector>()->_go_Waypoints = waypoints;
  }
};

TEST_F(JetLevel, TheJetRacesTakesOffClimbsLevelsAndFliesOnWhileThePlayerDrivesThrough) {
  auto* fly = jet->GetComponent<FlyJet>();
  auto* jetBody = jet->GetComponent<sl::Rigidbody>();
  auto* recorder = jet->GetComponent<AI_Controller>();
  sl::debug::LogCapture log;
  run.RunFrames(25);  // settle on the suspension
  recorder->raceCompleted = false;

  // The player's car reaches the zone first; that sets nothing off.
  const bool playerThrough = run.RunUntil([&] { return player->transform.Position().z > kZoneZ + 5; }, 1500);
  ASSERT_TRUE(playerThrough);
  EXPECT_FALSE(fly->IsEnabled());
  EXPECT_TRUE(waypoints->ActiveSelf());
  EXPECT_LT(jet->transform.Position().z, kZoneZ);

  // The jet arrives and takes off.
  const bool tookOff = run.RunUntil([&] { return fly->IsEnabled(); }, 1500);
  ASSERT_TRUE(tookOff);
  const float takeOffSpeed = fly->_velocity.z;
  const float raceTimeAtTakeOff = opponentRecord.race_Time;
  const float topAtTakeOff = opponentRecord.top_Speed;
  EXPECT_GT(takeOffSpeed, 10);
  EXPECT_GT(raceTimeAtTakeOff, 1);
  EXPECT_NEAR(topAtTakeOff, jetBody->Velocity().Magnitude() * AI_Controller::kReadoutPerMetrePerSecond,
              0.05f * topAtTakeOff);
  EXPECT_FALSE(waypoints->ActiveSelf());
  EXPECT_FALSE(jet->GetComponent<FollowAI>()->IsEnabled());
  EXPECT_FALSE(jet->GetComponent<VehicleParent>()->IsEnabled());
  EXPECT_FALSE(jetBody->useGravity);
  for (Suspension* s : jet->GetComponentsInChildren<Suspension>(true)) {
    EXPECT_FALSE(s->IsEnabled());
    EXPECT_FALSE(s->gameObject.ActiveSelf());
  }
  EXPECT_TRUE(log.ContainsFragment("start target pos in air : "));
  const float groundY = jet->transform.Position().y;

  // Levelled off within 0.5 s, back at its take-off speed.
  run.RunFrames(26);
  ASSERT_TRUE(log.Contains("Reached to its height"));
  EXPECT_TRUE(jetFlames->ActiveSelf());
  EXPECT_NEAR(jetBody->Velocity().z, takeOffSpeed, 0.4f);
  const float cruiseY = jet->transform.Position().y;
  EXPECT_GT(cruiseY, groundY + 2);
  EXPECT_LT(cruiseY, groundY + 8.8f + 0.01f);

  // Cruising: level, gaining 3.1 m/s every second; the opponent's record stays as at take-off.
  const float speedAtLevel = jetBody->Velocity().z;
  run.RunFrames(150);
  EXPECT_NEAR(jetBody->Velocity().z - speedAtLevel, 3 * 3.1f, 0.4f);
  EXPECT_NEAR(jet->transform.Position().y, cruiseY, 1e-2f);
  EXPECT_LT(Quaternion::Angle(jet->transform.Rotation(), Quaternion::Identity()), 1);
  EXPECT_FLOAT_EQ(opponentRecord.race_Time, raceTimeAtTakeOff);
  EXPECT_FLOAT_EQ(opponentRecord.top_Speed, topAtTakeOff);

  // The player's car is still driven along the route it moved on.
  EXPECT_NE(playerRoute.Get(), &playerLane[0]->gameObject);
  EXPECT_GT(player->transform.Position().z, kZoneZ + 20);
}

}  // namespace
}  // namespace game::testing
