// The player car's spawner: where and what it builds, how it wires the car in, and its read-outs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/ui/selectable.h"
#include "race/race_fixture.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"

namespace game {
namespace {

using testing::RaceFixture;

// The fixture's Build has the spawner make the car, so the test only reads the result: the pose,
// and each link that other objects need to the new car.
TEST(VehicleMenu, TheCarTakesTheSpawnersPoseAndIsWiredIn) {
  RaceFixture f;
  f.Build();
  const sl::Vector3 p = f.car->transform.Position();
  EXPECT_NEAR(p.y, 0.5f, 1e-6);
  EXPECT_EQ(f.gm->Current_Car.Get(), f.car);
  EXPECT_EQ(f.chase->target, &f.car->transform);
  // The target check would also pass if the chase object were initialized twice, so the count pins
  // it to one per spawn.
  EXPECT_EQ(f.chase->initializations, 1);
  EXPECT_EQ(f.gm->tireSmoke.Get(), &f.car->transform.Find("TireSmoke")->gameObject);
  EXPECT_EQ(f.spawner->vp.Get(), f.car->GetComponent<VehicleParent>());
  EXPECT_EQ(f.spawner->engine.Get(), f.motor);
}

// No frame runs between SpawnVehicle and the checks, so pose, gearbox link and options must all be
// in place when the call returns. The options are set beforehand for that reason.
TEST(VehicleMenu, SpawnsAtTheSpawnersRotationAndAppliesItsOptions) {
  sl::HeadlessRuntime run;
  sl::Engine& e = run.GetEngine();
  sl::GameObject* spawnObj = e.CreateObject("Spawner");
  spawnObj->transform.SetPosition({1, 2, 3});
  spawnObj->transform.SetEulerAngles({0, 90, 0});
  auto* menu = spawnObj->AddComponent<VehicleMenu>();
  // This differs from the spawner's own yaw of 90 so that the check can tell them apart: using
  // spawnRot instead would give 180, and adding it would give 270.
  menu->spawnRot = {0, 180, 0};
  menu->autoShift = true;
  menu->assist = true;
  menu->vehicles = {[](sl::Engine& eng) {
    sl::GameObject* car = testing::BuildStubCar(eng);
    auto* gearbox = eng.CreateObject("Transmission", car)->AddComponent<GearboxTransmission>();
    // The order is the one GearText reads: index 0 is reverse with its negative ratio, 1 is
    // neutral, and the forward gears start at 2.
    gearbox->gears = {{-3}, {0}, {3}, {2}};
    return car;
  }};
  menu->SpawnVehicle(0);
  sl::GameObject* car = menu->newVehicle.Get();
  ASSERT_NE(car, nullptr);
  EXPECT_NEAR(car->transform.EulerAngles().y, 90, 1e-3) << "spawnRot only turns the pursuers";
  EXPECT_NEAR(car->transform.Position().z, 3, 1e-5);
  ASSERT_NE(menu->gearbox.Get(), nullptr);
  EXPECT_TRUE(menu->gearbox->automatic);
  EXPECT_TRUE(car->GetComponent<VehicleParent>()->brakeIsReverse);
  EXPECT_TRUE(car->GetComponent<VehicleAssist>()->IsEnabled());
}

TEST(VehicleMenu, AnIndexWithoutTemplateSpawnsNothing) {
  // The capture has to exist before Build, because the message is logged while the spawner runs
  // inside it.
  sl::debug::LogCapture log;
  RaceFixture f;
  // With two templates only indexes 0 and 1 are valid.
  f.Build({.carIndex = 7});  // the fixture has two templates
  EXPECT_EQ(f.car, nullptr);
  EXPECT_TRUE(log.Contains("VehicleMenu: no car template for index 7; nothing spawned"));
  f.StartRace();  // the race goes on without a car
  EXPECT_TRUE(GameManager::Update_Meter);
}

TEST(VehicleMenu, GearReadout) {
  struct Case {
    int gear;
    const char* text;
  };
  // Reverse and neutral take the first two indexes, so a forward gear shows its index less one: 6
  // reads "5".
  for (const Case c : {Case{0, "R"}, {1, "N"}, {2, "1"}, {6, "5"}}) EXPECT_EQ(VehicleMenu::GearText(c.gear), c.text);
}

// The read-out is written every frame by its own short path: it must write what the general
// "%.0f" formatting writes, ties and odd values included.
TEST(VehicleMenu, SpeedReadoutRoundsAsTheGeneralFormattingDoes) {
  // Ties go to the even neighbour: 0.5 gives "0", 1.5 and 2.5 both give "2", and 99.5 and 100.5
  // both give "100". A small negative keeps its sign as "-0", and 1e10 doesn't fit a 32-bit
  // integer.
  std::vector<float> speeds = {0,
                               0.49f,
                               0.5f,
                               1.5f,
                               2.5f,
                               99.5f,
                               100.5f,
                               329.99f,
                               -0.2f,
                               -3.7f,
                               1e10f,
                               std::numeric_limits<float>::infinity(),
                               std::nanf("")};
  // The sweep adds roughly 30,000 values between 0 and 420, with a step that falls on no regular
  // fraction.
  for (float v = 0; v < 420; v += 0.0137f) speeds.push_back(v);
  for (const float v : speeds) EXPECT_EQ(VehicleMenu::SpeedText(v), fmt::format("{:.0f}", v)) << v;
}

TEST(VehicleMenu, TopSpeedNeverFallsAndIsTheRecordedTopSpeed) {
  RaceFixture f;
  f.Build();
  auto* speed = f.engine.CreateObject("speed")->AddComponent<sl::Text>();
  f.spawner->speedText = speed;
  auto* vp = f.car->GetComponent<VehicleParent>();
  const float perMs = 2.23694f * 1.5f;
  // The last speed lies below the peak, so a top speed that merely followed the current one would
  // end at about 67.1 instead of 30 * 3.35541 = 100.66. Update is called directly, so no frame
  // runs between setting velMag and reading it.
  for (float ms : {10.0f, 30.0f, 20.0f}) {
    vp->velMag = ms;
    f.spawner->Update();
  }
  EXPECT_NEAR(f.spawner->currentSpeed, 20 * perMs, 1e-3);
  EXPECT_NEAR(f.spawner->topSpeed, 30 * perMs, 1e-3);
  EXPECT_NEAR(f.gm->playerValues.top_Speed, 30 * perMs, 1e-3);
  EXPECT_EQ(speed->text, "67");  // 67.1082 with no decimals
}

TEST(VehicleMenu, TheTogglesSetTheOptionsEveryFrame) {
  RaceFixture f;
  f.Build();
  auto* toggle = f.engine.CreateObject("cam toggle")->AddComponent<sl::Toggle>();
  auto* assist = f.engine.CreateObject("assist toggle")->AddComponent<sl::Toggle>();
  f.spawner->camToggle = toggle;
  f.spawner->assistToggle = assist;
  toggle->SetIsOn(true);
  assist->SetIsOn(true);
  // One frame is enough, since the spawner copies both toggles in its per-frame update; nothing
  // here calls it by hand.
  f.RunFrames(1);
  EXPECT_TRUE(f.chase->stayFlat);
  EXPECT_TRUE(f.spawner->assist);
}

TEST(VehicleMenu, PursuersSpawnAtMostOnceASecond) {
  RaceFixture f;
  f.Build();
  int built = 0;
  f.spawner->spawnRot = {0, 180, 0};
  f.spawner->chaseVehicle = [&](sl::Engine& e) {
    ++built;
    return e.CreateObject("pursuer");
  };
  f.spawner->SpawnChaseVehicle();
  // No time has passed since the first call, so this one is refused and the template isn't run.
  f.spawner->SpawnChaseVehicle();
  EXPECT_EQ(built, 1);
  f.RunSeconds(1.05);
  f.spawner->SpawnChaseVehicle();
  EXPECT_EQ(built, 2);
  // Both pursuers carry the same name and are expected to have the same yaw, so it doesn't matter
  // which one is found.
  sl::GameObject* pursuer = f.engine.Find("pursuer");
  ASSERT_NE(pursuer, nullptr);
  EXPECT_NEAR(pursuer->transform.EulerAngles().y, 180, 1e-3);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(VehicleMenu, MetersShowEngineSpeedAndBoostAndSkipAnEngineWithoutPitchRange) {
  struct Case {
    float minPitch, maxPitch, targetPitch;
    float rpm;  // expected slider value; the slider starts at 0.5
  };
  // The needle shows targetPitch / (maxPitch - minPitch), without subtracting minPitch: 1.0 / 2 =
  // 0.5 and 0.4 / 2 = 0.2. In the last case the range is zero, so the division is skipped and the
  // slider keeps its starting 0.5.
  for (const Case c : {Case{0.5f, 2.5f, 1.0f, 0.5f}, {0.5f, 2.5f, 0.4f, 0.2f}, {1, 1, 0.7f, 0.5f}}) {
    SCOPED_TRACE(::testing::Message() << c.minPitch << ".." << c.maxPitch);
    RaceFixture f;
    f.Build();
    auto* rpm = f.engine.CreateObject("rpm")->AddComponent<sl::Slider>();
    auto* boost = f.engine.CreateObject("boost")->AddComponent<sl::Slider>();
    rpm->SetValue(0.5f);
    f.spawner->rpmMeter = rpm;
    f.spawner->boostMeter = boost;
    f.motor->minPitch = c.minPitch;
    f.motor->maxPitch = c.maxPitch;
    f.motor->targetPitch = c.targetPitch;
    f.motor->maxBoost = 2;
    f.motor->boost = 0.5f;
    f.spawner->Update();
    EXPECT_FLOAT_EQ(rpm->Value(), c.rpm);
    // Boost is shown as a share of its maximum, 0.5 / 2, and is still written when the engine
    // speed is skipped.
    EXPECT_FLOAT_EQ(boost->Value(), 0.25f);
  }
}

}  // namespace
}  // namespace game
