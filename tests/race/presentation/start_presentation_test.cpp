// The race start's presentation: the countdown's start requests, the cut-scene placement, the
// boost overlay, the spectators and the road glow.
#include <set>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"
#include "race/game_manager.h"
#include "race/presentation/start_presentation.h"
#include "race/vehicle_menu.h"
#include "support/expect_near.h"

namespace game {
namespace {

using sl::Quaternion;
using sl::Vector3;
using sl::testing::ExpectNear;

// Keeps the countdown on an inactive object until a test switches it on, so its enable hook runs
// at a moment the test chooses. `ended` counts how often the countdown's event fired. GameStart is
// static and outlives the engine, so it is cleared on both sides of a test; a request left set
// would spoil the checks of the next one.
struct Countdown : ::testing::Test {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* object = e.CreateObject("321");
  _321* countdown = nullptr;
  int ended = 0;

  void SetUp() override {
    GameManager::GameStart = false;
    // Switching the object off comes first: on an active object the new component would start at
    // once, before the listener below is registered, and `ended` would miss that event.
    object->SetActive(false);
    countdown = object->AddComponent<_321>();
    countdown->_On321End.AddListener([this] { ++ended; });
  }
  void TearDown() override { GameManager::GameStart = false; }
};

TEST_F(Countdown, SwitchingItOnInvokesItsEventAndLogsAndTheAnimationsEndRequestsTheStart) {
  sl::debug::LogCapture log;
  object->SetActive(true);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(log.Contains("321 ka start"));
  // 30 frames are 0.6 s: waiting alone does not request the start.
  run.RunFrames(30);
  EXPECT_FALSE(GameManager::GameStart);
  countdown->AnimEnd();
  EXPECT_TRUE(GameManager::GameStart);
}

TEST_F(Countdown, ReturnRequestsTheStartAtOnceAndTheAnimationsEndDoesNotRequestItAgain) {
  object->SetActive(true);
  run.RunFrames(5);
  // The tap is booked for the frame after the current one, which is the frame RunFrames(1) then
  // plays.
  run.TapKey(run.Frame() + 1, sl::Key::Return);
  run.RunFrames(1);
  EXPECT_TRUE(GameManager::GameStart);

  GameManager::GameStart = false;  // the race session has consumed it
  // Both ways of requesting are tried again after the request was used up, and the flag has to be
  // still false three frames later.
  countdown->AnimEnd();
  run.TapKey(run.Frame() + 1, sl::Key::Return);
  run.RunFrames(3);
  EXPECT_FALSE(GameManager::GameStart) << "one start per countdown";

  // Going inactive and active again rearms the request and fires the event a second time, hence
  // the 2 expected below.
  object->SetActive(false);
  object->SetActive(true);
  countdown->AnimEnd();
  EXPECT_TRUE(GameManager::GameStart) << "a countdown switched on again may request again";
  EXPECT_EQ(ended, 2);
}

TEST(StartingAnimTest, PutsTheCutSceneRigWhereTheSpawnerStandsWhenEnabled) {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* spawnPoint = e.CreateObject("Spawner");
  spawnPoint->transform.SetPositionAndRotation({3, 0.02f, -40}, Quaternion::Euler(0, 15, 0));
  auto* spawner = spawnPoint->AddComponent<VehicleMenu>();
  sl::GameObject* rig = e.CreateObject("Start Cut Scene Rig");
  // Far from the spawner, so the position check can pass only if the rig was really moved.
  rig->transform.SetPosition({100, 100, 100});
  sl::GameObject* holder = e.CreateObject("Starting_Anim");
  // The fields are assigned while the holder is off, because the placement happens as it is
  // switched on; no frame is run before the checks.
  holder->SetActive(false);
  auto* anim = holder->AddComponent<Starting_Anim>();
  anim->CutScene = rig;
  anim->_VehicleMenu = spawner;
  holder->SetActive(true);
  ExpectNear(rig->transform.Position(), {3, 0.02f, -40});
  ExpectNear(rig->transform.EulerAngles(), {0, 15, 0}, 1e-3f);
}

TEST(BoostAnimTest, TheOverlayHidesTheCameraWhileItPlaysAndSwitchesItselfOffAtItsEnd) {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  sl::GameObject* cameraObject = e.CreateObject("Overlay Camera Holder");
  auto* camera = cameraObject->AddComponent<sl::Camera>();
  sl::GameObject* overlay = e.CreateObject("Boost Overlay");
  overlay->SetActive(false);
  auto* animator = overlay->AddComponent<sl::Animator>();
  // Zero speed at the outset lets the later check for 1 show that enabling the overlay is what
  // sets the clip going.
  animator->speed = 0;
  auto* boost = overlay->AddComponent<Boost_Anim>();
  boost->ParentCamera = cameraObject;
  // The clip lasts 1 s and calls AnimEnd at 1 s. At 0.02 s a frame, 45 frames reach 0.9 s with the
  // overlay still up, and 10 more reach 1.1 s, past the event.
  animator->AddClip({"Boost", 1, false, {{1, [boost] { boost->AnimEnd(); }}}});
  animator->Play("Boost");

  overlay->SetActive(true);
  EXPECT_FLOAT_EQ(animator->speed, 1);
  EXPECT_FALSE(camera->IsEnabled());
  run.RunFrames(45);
  EXPECT_TRUE(overlay->ActiveSelf());
  run.RunFrames(10);
  EXPECT_FALSE(overlay->ActiveSelf());
  EXPECT_FLOAT_EQ(animator->speed, 0);
  EXPECT_TRUE(camera->IsEnabled());
}

TEST(AudienceTest, EverySpectatorPicksItsOwnAnimationAndSizeAndFacesThePlayersCar) {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  auto* gm = e.CreateObject("Race")->AddComponent<GameManager>();
  sl::GameObject* car = e.CreateObject("Player Car");
  car->transform.SetPosition({10, 0, 10});
  gm->Current_Car = car;

  std::set<int> picks;
  std::set<float> sizes;
  std::vector<sl::GameObject*> crowd;
  for (int i = 0; i < 60; ++i) {
    sl::GameObject* s = e.CreateObject("Spectator");
    s->transform.SetPosition({0, 2, static_cast<float>(i)});
    auto* a = s->AddComponent<sl::Animator>();
    s->AddComponent<Audience>();
    // Read before any frame has run: the pick and the size are made as the component is added to
    // an active object.
    const int pick = a->GetInteger("i");
    EXPECT_GE(pick, 1);
    EXPECT_LE(pick, 6);
    picks.insert(pick);
    const Vector3 scale = s->transform.LocalScale();
    EXPECT_GE(scale.x, 0.7f);
    EXPECT_LE(scale.x, 0.85f);
    EXPECT_EQ(scale.y, scale.x);
    EXPECT_EQ(scale.z, scale.x);
    sizes.insert(scale.x);
    crowd.push_back(s);
  }
  // Sixty draws are enough to expect all six values: if they are even and independent, the chance
  // of missing one is about 6 * (5/6)^60, or 1 in 9,000. The sizes get some slack because two
  // draws may coincide.
  EXPECT_EQ(picks.size(), 6u);
  EXPECT_GT(sizes.size(), 50u);

  run.RunFrames(1);
  // The first spectator is at (0, 2, 0). With the car at (10, 0, 10) the level direction is about
  // (0.707, 0, 0.707); with the car at (-10, 5, 0) the height difference of 3 drops out and leaves
  // (-1, 0, 0).
  const sl::Transform& first = crowd.front()->transform;
  ExpectNear(first.Forward(), Vector3(10, 0, 10).Normalized(), 1e-5f);  // level: the car's height is ignored
  car->transform.SetPosition({-10, 5, 0});
  run.RunFrames(1);
  ExpectNear(first.Forward(), Vector3(-1, 0, 0), 1e-5f);
  // GM is static, so it is cleared here; otherwise a later test could find the manager of this
  // one.
  GameManager::GM = nullptr;
}

TEST(AudienceTest, UnwatchedSpectatorsStandStillAndTurnAndCheerTheFrameTheEngineIsWatched) {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  e.SetWatched(false);
  auto* gm = e.CreateObject("Race")->AddComponent<GameManager>();
  sl::GameObject* car = e.CreateObject("Player Car");
  car->transform.SetPosition({10, 0, 0});
  gm->Current_Car = car;
  sl::GameObject* fan = e.CreateObject("Spectator");
  auto* animator = fan->AddComponent<sl::Animator>();
  fan->AddComponent<Audience>();
  run.RunFrames(3);
  EXPECT_FALSE(animator->IsEnabled());
  // The car is at +x while the spectator still faces +z, so this shows that the turn was skipped
  // and not that it was already done.
  ExpectNear(fan->transform.Forward(), Vector3::Forward(), 1e-6f);
  e.SetWatched(true);
  run.RunFrames(1);
  EXPECT_TRUE(animator->IsEnabled());
  ExpectNear(fan->transform.Forward(), Vector3(1, 0, 0), 1e-5f);
  e.SetWatched(false);
  run.RunFrames(1);
  EXPECT_FALSE(animator->IsEnabled());
  GameManager::GM = nullptr;
}

TEST(CarGlowTest, TheGlowHugsRoadSurfacesAndStaysPutOverAnythingElse) {
  sl::HeadlessRuntime run{0.02f};
  sl::Engine& e = run.GetEngine();
  e.AddSystem<sl::PhysicsWorld>(e);
  sl::GameObject* road = e.CreateObject("Road");
  road->tag = "Road";
  // The 10 degree tilt makes the road's normal differ from straight up, so the glow's orientation
  // is really put to the test. Directly above the pivot the top face lies at -0.5 + 0.5 /
  // cos(10°), about y = 0.008.
  road->transform.SetPositionAndRotation({0, -0.5f, 0}, Quaternion::Euler(-10, 0, 0));
  road->AddComponent<sl::BoxCollider>()->size = {10, 1, 20};
  // The same slab size as the road but without the "Road" tag, which is the difference that keeps
  // the glow off it.
  sl::GameObject* kerb = e.CreateObject("Kerb");
  kerb->transform.SetPosition({30, -0.3f, 0});
  kerb->AddComponent<sl::BoxCollider>()->size = {10, 1, 20};

  sl::GameObject* car = e.CreateObject("Car");
  car->transform.SetPosition({0, 3, 0});
  sl::GameObject* glowObject = e.CreateObject("Glow");
  auto* glow = glowObject->AddComponent<CarGlow>();
  glow->RaycatOrigin = car;
  glow->offset = {0, -1, 0};
  glow->tempOffset = {0, 0.05f, 0};
  run.RunFrames(1);

  const Vector3 normal = Quaternion::Euler(-10, 0, 0) * Vector3::Up();
  ExpectNear(glow->hit.normal, normal, 1e-4f);
  // The lift of 0.05 goes along world up, not along the tilted normal.
  ExpectNear(glowObject->transform.Position(), glow->hit.point + Vector3(0, 0.05f, 0), 1e-5f);
  EXPECT_NEAR(glow->hit.point.x, 0, 1e-4);
  EXPECT_NEAR(glow->hit.point.z, 0, 1e-4);
  ExpectNear(glowObject->transform.Up(), normal, 1e-4f);
  const Vector3 onRoad = glowObject->transform.Position();
  const Quaternion lying = glowObject->transform.LocalRotation();

  car->transform.SetPosition({30, 3, 0});  // over the kerb
  run.RunFrames(1);
  // The kerb is still recorded in `hit`; the glow just does not follow it. The rotation is
  // compared exactly, since it should not have been written at all.
  EXPECT_EQ(glow->hit.transform, &kerb->transform);
  ExpectNear(glowObject->transform.Position(), onRoad);
  EXPECT_EQ(glowObject->transform.LocalRotation(), lying);

  car->transform.SetPosition({200, 3, 0});  // over nothing
  run.RunFrames(1);
  ExpectNear(glowObject->transform.Position(), onRoad);
}

}  // namespace
}  // namespace game
