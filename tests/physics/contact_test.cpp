// Contact reports: trigger enter/exit, collision enter/stay with their data, who receives them,
// and changes made from inside the callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "test_car.h"

namespace sl {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Logs the contact callbacks its object receives so that a test can check them after the run.
// Colliders are kept as plain pointers in order of arrival, so comparing a whole vector checks
// count, order and partner at once.
class Recorder : public Component {
 public:
  // The frame number is stored with each report so that a test can prove the stays follow the
  // enter frame by frame, without gaps or repeats.
  struct Hit {
    Collision collision;
    std::int64_t frame;
  };
  std::vector<Collider*> enters, exits;
  std::vector<Hit> collisionEnters, stays;
  // Lets a test change the scene from inside the callback; left empty, it is skipped.
  std::function<void()> onCollisionEnter;
  int* heard = nullptr;  // outlives the recorder, for recorders that get destroyed
  // Overwritten by every trigger enter, so it holds the pose seen in the latest one.
  Vector3 positionAtEnter;

  void OnTriggerEnter(Collider& other) override {
    enters.push_back(&other);
    positionAtEnter = transform.Position();
  }
  void OnTriggerExit(Collider& other) override { exits.push_back(&other); }
  void OnCollisionEnter(const Collision& c) override {
    collisionEnters.push_back({c, GetEngine().Time().frameCount});
    if (heard) ++*heard;
    // Runs last, after the hit is logged and counted: the callback may destroy or disable objects,
    // and no member is touched once it returns.
    if (onCollisionEnter) onCollisionEnter();
  }
  void OnCollisionStay(const Collision& c) override {
    stays.push_back({c, GetEngine().Time().frameCount});
    if (heard) ++*heard;
  }
};

// One engine with physics per test, stepped 0.02 s a frame, so 100 frames are 2 s. The members
// depend on their order: the engine reference comes from the runtime, and the physics world is
// added to that engine.
struct Scene {
  HeadlessRuntime run{0.02f};
  Engine& engine = run.GetEngine();
  PhysicsWorld& physics = engine.AddSystem<PhysicsWorld>(engine);

  // No Rigidbody is added, which is what makes the collider static. The size is the full extent: a
  // ground of height 1 centred at y = −0.5 has its top at y = 0.
  BoxCollider* StaticBox(Vector3 position, Vector3 size, bool trigger = false) {
    GameObject* o = engine.CreateObject(trigger ? "trigger" : "ground");
    o->transform.SetPosition(position);
    auto* c = o->AddComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  // Gravity is off, so the ball keeps its velocity and its path can be worked out as velocity
  // times 0.02 s per frame.
  SphereCollider* Ball(Vector3 position, Vector3 velocity, float radius = 0.5f) {
    GameObject* o = engine.CreateObject("ball");
    o->transform.SetPosition(position);
    auto* c = o->AddComponent<SphereCollider>();
    c->radius = radius;
    auto* rb = o->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity(velocity);
    return c;
  }
  // Keeps the collider's default size and the body's gravity. The tests count on a 1 m cube: it
  // rests on y = 0 with its centre at y = 0.5.
  BoxCollider* Box(Vector3 position) {
    GameObject* o = engine.CreateObject("box");
    o->transform.SetPosition(position);
    auto* c = o->AddComponent<BoxCollider>();
    o->AddComponent<Rigidbody>();
    return c;
  }
};

// Puts a recorder on the collider's own object, not on the object of its body. Each call adds
// another one, so calling it twice gives two listeners on the same object.
template <class C>
Recorder* Record(C* c) {
  return c->gameObject.template AddComponent<Recorder>();
}

TEST(Trigger, EnterAndExitOnceOnBothSides) {
  Scene s;
  BoxCollider* gate = s.StaticBox({0, 0, 0}, {2, 2, 2}, true);
  // At 0.1 m a frame the ball goes from z = −5 to z = 5 in 100 frames. With radius 0.5 it overlaps
  // the gate from z = −1.5 to z = 1.5, so both the enter and the exit fall inside the run.
  SphereCollider* ball = s.Ball({0, 0, -5}, {0, 0, 5});
  Recorder* gateLog = Record(gate);
  Recorder* ballLog = Record(ball);
  s.run.RunFrames(100);  // straight through, 10 m
  EXPECT_EQ(gateLog->enters, std::vector<Collider*>{ball});
  EXPECT_EQ(gateLog->exits, std::vector<Collider*>{ball});
  EXPECT_EQ(ballLog->enters, std::vector<Collider*>{gate});
  EXPECT_EQ(ballLog->exits, std::vector<Collider*>{gate});
  // First touch at z = −1.5; reported after the step that starts overlapping (0.1 m steps).
  EXPECT_GT(ballLog->positionAtEnter.z, -1.5f + 0.1f - 1e-3f);
  // The first overlapping pose lies between −1.5 and −1.4; one more 0.1 m step puts the pose seen
  // by the callback between −1.4 and −1.3, with 1 mm of slack for rounding.
  EXPECT_LE(ballLog->positionAtEnter.z, -1.5f + 0.2f + 1e-3f);
  EXPECT_TRUE(gateLog->collisionEnters.empty());
  EXPECT_EQ(ball->AttachedRigidbody()->Velocity(), Vector3(0, 0, 5)) << "triggers don't push";
}

TEST(Trigger, PassingNearACornerCountsOnlyARealOverlap) {
  // The ball's path passes the box's corner (1, 1, 1) at radius + gap; its bounds overlap the box's
  // bounds either way.
  for (const float gap : {0.05f, 0.01f, -0.01f, -0.05f}) {
    SCOPED_TRACE(gap);
    Scene s;
    BoxCollider* gate = s.StaticBox({0, 0, 0}, {2, 2, 2}, true);
    const Vector3 out = Vector3(1, 1, 1).Normalized();
    // Perpendicular to the diagonal (1·1 − 1·1 + 0 = 0), so the corner is the point of the box
    // nearest to the path, and the ball's centre passes it at exactly 0.5 + gap.
    const Vector3 along = Vector3(1, -1, 0).Normalized();
    const Vector3 closest = Vector3(1, 1, 1) + out * (0.5f + gap);
    // Starts 3 m before the closest point at 1 m/s; the 300 frames cover 6 m and end 3 m beyond
    // it, clear of the box on both sides.
    SphereCollider* ball = s.Ball(closest - along * 3, along);
    Recorder* log = Record(gate);
    s.run.RunFrames(300);
    const std::size_t expected = gap < 0 ? 1 : 0;
    EXPECT_EQ(log->enters.size(), expected);
    EXPECT_EQ(log->exits.size(), expected);
    if (expected) {
      EXPECT_EQ(log->enters[0], ball);
    }
  }
}

using Car = sl::testing::TestCar;
Car MakeCar(Engine& e, Vector3 position, bool gravity) { return sl::testing::MakeTestCar(e, position, gravity); }

TEST(Trigger, CarThroughTheFinishReachesTheTriggerTheCollidersAndTheBody) {
  Scene s;
  BoxCollider* finish = s.StaticBox({0, 1, 50}, {20, 4, 1}, true);
  Car car = MakeCar(s.engine, {0, 0, 0}, false);
  // 0.4 m a frame, 80 m in the run, so the whole car passes the finish at z = 50.
  car.body->SetVelocity({0, 0, 20});
  Recorder* finishLog = Record(finish);
  Recorder* rootLog = car.body->gameObject.AddComponent<Recorder>();
  Recorder* chassisLog = Record(car.chassis);
  Recorder* cabinLog = Record(car.cabin);
  s.run.RunFrames(200);
  // One pair per collider: the body's object hears about both.
  EXPECT_EQ(finishLog->enters, (std::vector<Collider*>{car.chassis, car.cabin}));
  EXPECT_EQ(finishLog->exits.size(), 2u);
  EXPECT_EQ(rootLog->enters, (std::vector<Collider*>{finish, finish}));
  EXPECT_EQ(chassisLog->enters, std::vector<Collider*>{finish});
  EXPECT_EQ(cabinLog->enters, std::vector<Collider*>{finish});
  EXPECT_EQ(cabinLog->exits, std::vector<Collider*>{finish});
  // The colliders sit on untagged child objects; a handler finds the "Player" tag by going through
  // the attached body to the root.
  EXPECT_EQ(finishLog->enters[0]->AttachedRigidbody()->gameObject.tag, "Player");
}

TEST(Trigger, KinematicBodyPlacedInsideEntersAndDisablingLeavesWithoutExit) {
  Scene s;
  BoxCollider* zone = s.StaticBox({0, 0, 30}, {10, 10, 10}, true);
  Car car = MakeCar(s.engine, {0, 0, 0}, true);
  // Held, the car ignores its gravity and stays where it is placed, until it is released below.
  car.body->SetKinematic(true);
  Recorder* zoneLog = Record(zone);
  s.run.RunFrames(5);
  EXPECT_TRUE(zoneLog->enters.empty());
  car.body->transform.SetPosition({0, 0, 30});  // race start: placed while held
  s.run.RunFrames(2);
  // One enter for the chassis and one for the cabin.
  EXPECT_EQ(zoneLog->enters.size(), 2u);
  zone->SetEnabled(false);
  s.run.RunFrames(2);
  // Disabling a trigger drops its pairs silently: the listener gets no exit, so it can't rely on
  // every enter being matched by one.
  EXPECT_TRUE(zoneLog->exits.empty());
  zone->SetEnabled(true);
  s.run.RunFrames(2);
  EXPECT_EQ(zoneLog->enters.size(), 4u) << "entered again";
  car.body->SetKinematic(false);  // released: falls out of the zone
  // In 2 s the car falls about 19.6 m. The cabin's top, 1.4 m up, needs 6.4 m to pass the zone's
  // floor at y = −5, so both colliders leave.
  s.run.RunFrames(100);
  EXPECT_EQ(zoneLog->exits.size(), 2u);
}

TEST(Trigger, SensorOnAMovingBodyMeetsStaticColliders) {
  Scene s;
  BoxCollider* wall = s.StaticBox({0, 0, 20}, {4, 4, 1});
  GameObject* root = s.engine.CreateObject("probe");
  GameObject* child = s.engine.CreateObject("sensor", root);
  child->transform.SetLocalPosition({0, 0, 2});
  auto* sensor = child->AddComponent<SphereCollider>();
  sensor->isTrigger = true;
  // The body is on the root and the trigger on its child, so the root's recorder hears of contacts
  // made by a collider that isn't on its own object.
  auto* rb = root->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetVelocity({0, 0, 10});
  Recorder* wallLog = Record(wall);
  Recorder* rootLog = root->AddComponent<Recorder>();
  s.run.RunFrames(100);  // the sensor sweeps z 2 → 22, the wall spans 19.5 → 20.5
  EXPECT_EQ(wallLog->enters, std::vector<Collider*>{sensor});
  EXPECT_EQ(wallLog->exits, std::vector<Collider*>{sensor});
  EXPECT_EQ(rootLog->enters, std::vector<Collider*>{wall});
  // The sensor (not the body's origin, 2 m behind) touches the wall from z = 19 on. The step that
  // starts overlapping finds it; the callback then sees the pose one 0.2 m step later.
  const float sensorZ = rootLog->positionAtEnter.z + 2;
  // 19 is the wall's near face at 19.5 less the sensor's radius of 0.5, which is left at its
  // default.
  EXPECT_GT(sensorZ, 19.0f + 0.2f - 1e-3f);
  EXPECT_LE(sensorZ, 19.0f + 0.4f + 1e-3f);
  EXPECT_NEAR(rb->Velocity().z, 10, 1e-5f);
}

TEST(Collision, EnterOnceThenStayWhileRestingWithPointNormalAndImpactSpeed) {
  Scene s;
  BoxCollider* ground = s.StaticBox({0, -0.5f, 0}, {20, 1, 20});
  BoxCollider* box = s.Box({0, 1.5f, 0});  // drops 1 m
  Recorder* boxLog = Record(box);
  Recorder* groundLog = Record(ground);
  s.run.RunFrames(100);

  // Fatal on failure, because the first element is read next.
  ASSERT_EQ(boxLog->collisionEnters.size(), 1u);
  const Recorder::Hit& hit = boxLog->collisionEnters[0];
  const std::int64_t enterFrame = hit.frame;
  // One stay for each frame after the enter, up to frame 100: an enter in frame 24 would leave 76
  // stays, in frames 25 to 100.
  EXPECT_EQ(static_cast<std::int64_t>(boxLog->stays.size()), 100 - enterFrame);
  for (std::size_t i = 0; i < boxLog->stays.size(); ++i) EXPECT_EQ(boxLog->stays[i].frame, enterFrame + 1 + i);

  const Collision& c = hit.collision;
  // A report describes the other side: the box is told of the ground, whose rigidbody is null
  // because it is static.
  EXPECT_EQ(c.collider, ground);
  EXPECT_EQ(c.gameObject, &ground->gameObject);
  EXPECT_EQ(c.transform, &ground->transform);
  EXPECT_EQ(c.rigidbody, nullptr);
  // Impact at √(2 g h) downwards, within a step's worth of gravity.
  EXPECT_NEAR(c.relativeVelocity.y, -std::sqrt(2 * 9.81f * 1), 9.81f * 0.02f * 1.5f);
  EXPECT_NEAR(c.relativeVelocity.x, 0, 1e-4f);
  ASSERT_FALSE(c.contacts.empty());
  for (const ContactPoint& p : c.contacts) {
    // The normal points from the other collider towards the receiver: up for the box, down in the
    // ground's report below.
    ExpectNear(p.normal, Vector3::Up(), 1e-3f);
    EXPECT_NEAR(p.point.y, 0, 0.05f);
    EXPECT_LE(std::fabs(p.point.x), 0.5f + 1e-3f);
    EXPECT_LE(std::fabs(p.point.z), 0.5f + 1e-3f);
    EXPECT_LE(p.separation, 0.01f);
    EXPECT_EQ(p.thisCollider, box);
    EXPECT_EQ(p.otherCollider, ground);
  }

  ASSERT_EQ(groundLog->collisionEnters.size(), 1u);
  const Collision& g = groundLog->collisionEnters[0].collision;
  EXPECT_EQ(g.collider, box);
  EXPECT_EQ(g.rigidbody, box->AttachedRigidbody());
  // Both sides get the same impact, mirrored: the relative velocity changes sign along with the
  // normal.
  EXPECT_NEAR(g.relativeVelocity.y, -c.relativeVelocity.y, 1e-5f);
  for (const ContactPoint& p : g.contacts) {
    ExpectNear(p.normal, Vector3::Down(), 1e-3f);
    EXPECT_EQ(p.thisCollider, ground);
  }

  const Collision& resting = boxLog->stays.back().collision;
  EXPECT_LT(resting.relativeVelocity.Magnitude(), 0.05f);
  EXPECT_GE(resting.contacts.size(), 3u) << "a face rests on at least three points";
}

TEST(Collision, ChildColliderContactsReachTheBodyWithTheirOwnCollider) {
  Scene s;
  BoxCollider* ground = s.StaticBox({0, -0.5f, 0}, {20, 1, 20});
  // The chassis's underside is 0.2 m above the ground and the cabin's 0.8 m, so the car drops a
  // little and lands on the chassis alone.
  Car car = MakeCar(s.engine, {0, 0, 0}, true);
  Recorder* rootLog = car.body->gameObject.AddComponent<Recorder>();
  Recorder* chassisLog = Record(car.chassis);
  Recorder* cabinLog = Record(car.cabin);
  s.run.RunFrames(60);
  ASSERT_EQ(rootLog->collisionEnters.size(), 1u);
  ASSERT_EQ(chassisLog->collisionEnters.size(), 1u);
  EXPECT_TRUE(cabinLog->collisionEnters.empty());
  const Collision& c = rootLog->collisionEnters[0].collision;
  EXPECT_EQ(c.collider, ground);
  for (const ContactPoint& p : c.contacts) EXPECT_EQ(p.thisCollider, car.chassis);
  EXPECT_FALSE(rootLog->stays.empty());
}

// Each action gets a fresh scene in which the box falls 0.2 m and its first recorder acts on the
// enter. Apart from the case that destroys the ground, the second recorder must then hear nothing,
// neither that enter nor later stays.
TEST(Collision, ChangesMadeInsideACallbackAreRespectedAndSafe) {
  enum class Action { DestroySibling, DisableSibling, DeactivateObject, DestroyObject, DestroyGroundFromBox };
  for (const Action action : {Action::DestroySibling, Action::DisableSibling, Action::DeactivateObject,
                              Action::DestroyObject, Action::DestroyGroundFromBox}) {
    SCOPED_TRACE(static_cast<int>(action));
    Scene s;
    BoxCollider* ground = s.StaticBox({0, -0.5f, 0}, {20, 1, 20});
    BoxCollider* box = s.Box({0, 0.7f, 0});
    Recorder* actor = Record(box);  // first on the object: acts before the sibling hears anything
    Recorder* sibling = Record(box);
    int siblingHeard = 0;
    sibling->heard = &siblingHeard;
    Engine& e = s.engine;
    int acted = 0;  // the actor itself may be gone by the end
    // The action is copied; the rest is captured by reference and lives until the end of this pass
    // of the loop.
    actor->onCollisionEnter = [&, action] {
      ++acted;
      switch (action) {
        case Action::DestroySibling:
          e.Destroy(sibling);
          break;
        case Action::DisableSibling:
          sibling->SetEnabled(false);
          break;
        case Action::DeactivateObject:
          box->gameObject.SetActive(false);
          break;
        case Action::DestroyObject:
          e.Destroy(&box->gameObject);
          break;
        case Action::DestroyGroundFromBox:
          e.Destroy(&ground->gameObject);
          break;
      }
    };
    s.run.RunFrames(30);
    ASSERT_EQ(acted, 1);
    RaycastHit hit;
    const bool boxGone = action == Action::DeactivateObject || action == Action::DestroyObject;
    if (action == Action::DestroyGroundFromBox) {
      EXPECT_GT(siblingHeard, 0);
      EXPECT_LT(box->transform.Position().y, 0) << "falls once the ground is gone";
    } else {
      EXPECT_EQ(siblingHeard, 0);
      // The ray comes down on top of the box, so it must hit the box exactly when the box is still
      // active. Comparing with !boxGone checks both outcomes, and the hit is read only if the ray
      // found something.
      EXPECT_EQ(s.physics.Raycast({0, 5, 0}, Vector3::Down(), hit, 10) && hit.collider == box, !boxGone);
    }
  }
}

TEST(Collision, DisablingTheGroundDropsTheContactAndTheBox) {
  Scene s;
  BoxCollider* ground = s.StaticBox({0, -0.5f, 0}, {20, 1, 20});
  BoxCollider* box = s.Box({0, 0.5f, 0});
  Recorder* log = Record(box);
  s.run.RunFrames(20);
  ASSERT_EQ(log->collisionEnters.size(), 1u);
  // Taken before the ground goes: an unchanged count afterwards shows that no stay was reported
  // for the lost contact.
  const std::size_t stays = log->stays.size();
  ground->SetEnabled(false);
  s.run.RunFrames(30);
  EXPECT_EQ(log->stays.size(), stays);
  // 0.6 s of falling is about 1.8 m, which takes the centre from 0.5 to roughly −1.3.
  EXPECT_LT(box->transform.Position().y, -0.5f);
  ground->SetEnabled(true);
  box->AttachedRigidbody()->SetPosition({0, 0.5f, 0});
  // Moving the body doesn't stop it; without this it would arrive with the speed gained in the
  // fall.
  box->AttachedRigidbody()->SetVelocity(Vector3::Zero());
  s.run.RunFrames(5);
  EXPECT_EQ(log->collisionEnters.size(), 2u) << "touching again is a new enter";
}

TEST(Collision, CollidersOfARemovedBodyStayAsStaticColliders) {
  Scene s;
  BoxCollider* box = s.Box({0, 10, 0});
  s.run.RunFrames(5);
  // Destroys only the body; the object and its collider remain.
  s.engine.Destroy(box->AttachedRigidbody());
  s.run.RunFrames(1);  // gone at the end of this frame
  // Read after the frame in which the body goes, since it may still fall during that one. A body
  // still at work would move the box in the ten frames that follow.
  const Vector3 where = box->transform.Position();
  s.run.RunFrames(10);
  EXPECT_EQ(box->transform.Position(), where);
  RaycastHit hit;
  ASSERT_TRUE(s.physics.Raycast({0, 20, 0}, Vector3::Down(), hit, 20));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.rigidbody, nullptr);
}

}  // namespace
}  // namespace sl
