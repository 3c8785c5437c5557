// Ray and line queries: ordering, filters, what a hit reports, and exactness on long roads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

struct Scene {
  HeadlessRuntime run{0.02f};
  Engine& engine = run.GetEngine();
  PhysicsWorld& physics = engine.AddSystem<PhysicsWorld>(engine);

  template <class C>
  C* Static(Vector3 position, Quaternion rotation = Quaternion::Identity()) {
    GameObject* o = engine.CreateObject("static");
    o->transform.SetPosition(position);
    o->transform.SetRotation(rotation);
    return o->AddComponent<C>();
  }
  BoxCollider* Wall(float x, Vector3 size = {0.2f, 4, 4}) {
    auto* c = Static<BoxCollider>({x, 0, 0});
    c->size = size;
    return c;
  }
};

TEST(Raycast, NearestHitAndAllHitsSortedByDistance) {
  Scene s;
  // Made out of order so that discovery order is not distance order.
  BoxCollider* far = s.Wall(15);
  BoxCollider* near = s.Wall(5);
  BoxCollider* middle = s.Wall(10);
  RaycastHit hit;
  ASSERT_TRUE(s.physics.Raycast({0, 0, 0}, {2, 0, 0}, hit, 100));
  EXPECT_EQ(hit.collider, near);
  EXPECT_NEAR(hit.distance, 4.9f, 1e-5f);
  ExpectNear(hit.point, {4.9f, 0, 0}, 1e-5f);
  ExpectNear(hit.normal, {-1, 0, 0}, 1e-6f);
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform, &near->transform);

  const std::vector<RaycastHit> all = s.physics.RaycastAll({0, 0, 0}, {1, 0, 0}, 100);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider, near);
  EXPECT_EQ(all[1].collider, middle);
  EXPECT_EQ(all[2].collider, far);
  EXPECT_NEAR(all[2].distance, 14.9f, 1e-5f);

  // The length limits both.
  EXPECT_EQ(s.physics.RaycastAll({0, 0, 0}, {1, 0, 0}, 9.8f).size(), 1u);
  EXPECT_FALSE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 4.8f));
}

TEST(Raycast, MasksTriggersAndStartingInsideAreSkipped) {
  Scene s;
  BoxCollider* wheelBlind = s.Wall(5);
  wheelBlind->gameObject.layer = layers::NameToLayer("Ignore Wheel Cast");
  BoxCollider* trigger = s.Wall(7);
  trigger->isTrigger = true;
  BoxCollider* solid = s.Wall(10);
  RaycastHit hit;

  ASSERT_TRUE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100));
  EXPECT_EQ(hit.collider, wheelBlind);
  ASSERT_TRUE(
      s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, LayerMask::Everything().Without(wheelBlind->gameObject.layer)));
  EXPECT_EQ(hit.collider, solid) << "neither the masked layer nor the trigger";
  EXPECT_FALSE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, LayerMask::Nothing()));
  // From inside the solid wall the ray leaves it unreported.
  EXPECT_FALSE(s.physics.Raycast({10, 0, 0}, {1, 0, 0}, hit, 100));
}

TEST(Raycast, ShapesGiveTheirClosedFormDistancesAndNormals) {
  struct Case {
    const char* name;
    Vector3 origin, direction;
    float distance;
    Vector3 normal;
  };
  Scene s;
  // Sphere r = 1 at (0, 0, 10); capsule along x (r 0.5, total 3) at (0, 0, 20); a box turned 45°
  // about y at (0, 0, 30) with half size 1 (its corner faces the ray).
  s.Static<SphereCollider>({0, 0, 10})->radius = 1;
  auto* capsule = s.Static<CapsuleCollider>({0, 0, 20});
  capsule->radius = 0.5f;
  capsule->height = 3;
  capsule->direction = 0;
  s.Static<BoxCollider>({0, 0, 30}, Quaternion::Euler(0, 45, 0))->size = {2, 2, 2};
  const float r2 = std::sqrt(2.0f);
  const Case cases[] = {
      {"sphere front", {0, 0, 0}, {0, 0, 1}, 9, {0, 0, -1}},
      {"sphere off axis", {0.6f, 0, 0}, {0, 0, 1}, 10 - 0.8f, {0.6f, 0, -0.8f}},
      {"sphere from above", {0, 5, 10}, {0, -1, 0}, 4, {0, 1, 0}},
      {"capsule side", {0, 0, 15}, {0, 0, 1}, 4.5f, {0, 0, -1}},
      {"capsule cap", {1.3f, 0, 15}, {0, 0, 1}, 5 - 0.4f, {0.6f, 0, -0.8f}},
      {"capsule end", {5, 0, 20}, {-1, 0, 0}, 3.5f, {1, 0, 0}},
      {"capsule from below", {-0.7f, -3, 20}, {0, 1, 0}, 2.5f, {0, -1, 0}},
      {"turned box edge side", {0.1f, 0, 25}, {0, 0, 1}, 5.1f - r2, {1 / r2, 0, -1 / r2}},
      {"turned box face", {-5, 0, 25}, {1, 0, 1}, 5 * r2 - 1, {-1 / r2, 0, -1 / r2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    ASSERT_TRUE(s.physics.Raycast(c.origin, c.direction, hit, 10));
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    ExpectNear(hit.normal, c.normal, 1e-4f);
    ExpectNear(hit.point, c.origin + c.direction.Normalized() * c.distance, 1e-4f);
  }
  RaycastHit miss;
  EXPECT_FALSE(s.physics.Raycast({1.01f, 0, 0}, {0, 0, 1}, miss, 15)) << "just past the sphere";
  EXPECT_FALSE(s.physics.Raycast({0, 0.51f, 15}, {0, 0, 1}, miss, 10)) << "just over the capsule";
}

TEST(Raycast, LongRoadGivesMillimetreHitsAlongItsWholeLength) {
  Scene s;
  // One box each: a kilometre from the origin, and one further out.
  for (float start : {0.0f, 2000.0f}) {
    auto* road = s.Static<BoxCollider>({0, -0.5f, start + 500});
    road->size = {12, 1, 1000};
  }
  const Vector3 tilted = Vector3(0.05f, -1, 0.1f).Normalized();
  int rays = 0;
  for (float start : {0.0f, 2000.0f})
    for (float z = start + 0.5f; z < start + 1000; z += 7.3f)
      for (float x : {-5.5f, 0.0f, 3.2f}) {
        RaycastHit hit;
        ASSERT_TRUE(s.physics.Raycast({x, 0.8f, z}, Vector3::Down(), hit, 2)) << z;
        EXPECT_NEAR(hit.distance, 0.8f, 1e-3f) << z;
        EXPECT_NEAR(hit.point.y, 0, 1e-3f) << z;
        ASSERT_TRUE(s.physics.Raycast({x, 0.8f, z}, tilted, hit, 2)) << z;
        EXPECT_NEAR(hit.distance, 0.8f / -tilted.y, 1e-3f) << z;
        EXPECT_NEAR(hit.point.y, 0, 1e-3f) << z;
        ExpectNear(hit.normal, Vector3::Up(), 1e-5f);
        ++rays;
      }
  EXPECT_GT(rays, 800);
}

using Car = sl::testing::TestCar;
Car MakeCar(Engine& e, Vector3 position) { return sl::testing::MakeTestCar(e, position, false); }

TEST(Raycast, ChildColliderReportsItsOwnObjectAndItsParentsBody) {
  Scene s;
  auto* ground = s.Static<BoxCollider>({0, -0.5f, 0});
  ground->size = {50, 1, 50};
  Car car = MakeCar(s.engine, {0, 0.3f, 0});
  s.run.RunFrames(1);

  RaycastHit hit;
  ASSERT_TRUE(s.physics.Raycast({0, 10, -0.3f}, Vector3::Down(), hit, 20));
  EXPECT_EQ(hit.collider, car.cabin);
  EXPECT_EQ(hit.transform, &car.cabin->transform);
  EXPECT_EQ(hit.rigidbody, car.body);
  EXPECT_NEAR(hit.point.y, 0.3f + 1.1f + 0.3f, 1e-4f);

  // Wheel rays start inside the car's bounds and must see the road through it.
  ASSERT_TRUE(s.physics.Raycast({0.8f, 1.0f, 1.5f}, Vector3::Down(), hit, 5, LayerMask::Everything(), car.body));
  EXPECT_EQ(hit.collider, ground);
  EXPECT_EQ(hit.rigidbody, nullptr);
  ASSERT_TRUE(s.physics.Raycast({0.8f, 3.0f, 1.5f}, Vector3::Down(), hit, 5));
  EXPECT_EQ(hit.collider, car.chassis) << "without the ignore the car is in the way";
  const std::vector<RaycastHit> all =
      s.physics.RaycastAll({0, 10, -0.3f}, Vector3::Down(), 20, LayerMask::Everything(), car.body);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].collider, ground);
}

// Brute force over every solid box (none rotated, scale 1): the hits a ray must report.
struct Expected {
  Collider* collider;
  double distance;
};
std::vector<Expected> BruteForce(const std::vector<BoxCollider*>& boxes, Vector3 o, Vector3 d, double maxT,
                                 const Rigidbody* ignore) {
  std::vector<Expected> out;
  for (BoxCollider* b : boxes) {
    if (ignore && b->AttachedRigidbody() == ignore) continue;
    const Vector3 c = b->transform.Position() + b->center;
    double enter = -1e30, exit = maxT;
    bool inside = true, miss = false;
    for (int k = 0; k < 3; ++k) {
      const double lo = c[k] - b->size[k] / 2, hi = c[k] + b->size[k] / 2;
      if (o[k] < lo || o[k] > hi) inside = false;
      if (d[k] == 0) {
        if (o[k] < lo || o[k] > hi) miss = true;
        continue;
      }
      double t1 = (lo - o[k]) / d[k], t2 = (hi - o[k]) / d[k];
      if (t1 > t2) std::swap(t1, t2);
      enter = std::max(enter, t1);
      exit = std::min(exit, t2);
    }
    if (!inside && !miss && enter <= exit && enter >= 0) out.push_back({b, enter});
  }
  return out;
}

TEST(Raycast, ManyOverlappingBoxesAndMovingBodiesGiveEveryHitAndTheNearest) {
  Scene s;
  std::vector<BoxCollider*> boxes;
  // A deterministic clutter of overlapping boxes, edges on a quarter-metre grid so that the rays
  // below (a tenth off that grid) never graze one.
  std::uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int i = 0; i < 60; ++i) {
    BoxCollider* b = s.Static<BoxCollider>({next(40) * 0.5f - 10, next(8) * 0.5f, next(40) * 0.5f - 10});
    b->size = {(1 + next(8)) * 0.5f, (1 + next(4)) * 0.5f, (1 + next(8)) * 0.5f};
    boxes.push_back(b);
  }
  std::vector<Car> cars;
  for (int i = 0; i < 3; ++i) {
    cars.push_back(MakeCar(s.engine, {i * 5.0f - 5, 4.5f, -8}));
    cars.back().body->SetVelocity({0, 0, 5.0f * static_cast<float>(i + 1)});
    boxes.push_back(cars.back().chassis);
    boxes.push_back(cars.back().cabin);
  }
  s.run.RunFrames(40);  // the cars move 4, 8 and 12 m, through the clutter's bounds tree

  struct Ray {
    Vector3 origin, direction;
  };
  std::vector<Ray> rays;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      const float a = i * 2.0f - 11.9f, b = j * 2.0f - 11.9f;
      rays.push_back({{a, 20, b}, Vector3::Down()});
      rays.push_back({{-30, a * 0.25f + 3.1f, b}, Vector3::Right()});
      rays.push_back({{a, b * 0.25f + 3.1f, 30}, Vector3::Back()});
    }
  int hitsSeen = 0;
  for (const Ray& r : rays)
    for (const Rigidbody* ignore :
         {static_cast<const Rigidbody*>(nullptr), static_cast<const Rigidbody*>(cars[1].body)}) {
      const std::vector<Expected> expected = BruteForce(boxes, r.origin, r.direction, 60, ignore);
      const std::vector<RaycastHit> all =
          s.physics.RaycastAll(r.origin, r.direction, 60, LayerMask::Everything(), ignore);
      ASSERT_EQ(all.size(), expected.size()) << "ray from " << r.origin.x << ", " << r.origin.y << ", " << r.origin.z;
      for (const Expected& e : expected) {
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const RaycastHit& h) { return h.collider == e.collider; });
        ASSERT_NE(it, all.end());
        EXPECT_NEAR(it->distance, e.distance, 1e-4);
      }
      RaycastHit hit;
      ASSERT_EQ(s.physics.Raycast(r.origin, r.direction, hit, 60, LayerMask::Everything(), ignore), !expected.empty());
      if (expected.empty()) continue;
      ++hitsSeen;
      const auto nearest = std::min_element(expected.begin(), expected.end(), [](const Expected& x, const Expected& y) {
        return x.distance < y.distance;
      });
      EXPECT_NEAR(hit.distance, nearest->distance, 1e-4);
      EXPECT_EQ(hit.distance, all.front().distance);
    }
  EXPECT_GT(hitsSeen, 200) << "the rays must mostly cross the clutter";
}

TEST(Raycast, FollowsBodiesAsTheyMove) {
  Scene s;
  Car car = MakeCar(s.engine, {0, 0, 0});
  car.body->SetVelocity({0, 0, 10});
  s.run.RunFrames(50);  // 10 m along z
  RaycastHit hit;
  EXPECT_FALSE(s.physics.Raycast({0, 10, 0}, Vector3::Down(), hit, 20));
  ASSERT_TRUE(s.physics.Raycast({0, 10, 10}, Vector3::Down(), hit, 20));
  EXPECT_EQ(hit.rigidbody, car.body);
}

// Rays keep what they found of the trees between queries; each change below comes between two
// queries (of the same frame, or across one step) and must show in the second.
TEST(Raycast, SeesEveryChangeMadeBetweenTwoQueries) {
  Scene s;
  BoxCollider* wall = s.Wall(5);
  Car car = MakeCar(s.engine, {0, 0, 20});
  s.run.RunFrames(1);
  RaycastHit hit;
  auto nearestAlongX = [&]() -> Collider* {
    return s.physics.Raycast({0, 0.5f, 0}, {1, 0, 0}, hit, 100) ? hit.collider : nullptr;
  };
  // The chassis spans 2 m across, 4.5 m along z and reaches 0.8 m up; the cabin on it is 1.6 m
  // across, from 1.3 m behind the car's origin to 0.7 m ahead, and reaches 1.4 m up.
  auto fromAbove = [&](float x, float z) -> Collider* {
    return s.physics.Raycast({x, 10, z}, Vector3::Down(), hit, 20) ? hit.collider : nullptr;
  };
  ASSERT_EQ(nearestAlongX(), wall);
  ASSERT_EQ(fromAbove(0.9f, 20), car.chassis);

  wall->isTrigger = true;  // read at each query, before the next step builds it again
  EXPECT_EQ(nearestAlongX(), nullptr);
  wall->isTrigger = false;
  EXPECT_EQ(nearestAlongX(), wall);

  BoxCollider* nearer = s.Wall(3);
  EXPECT_EQ(nearestAlongX(), nearer) << "a collider added since the last query";
  nearer->SetEnabled(false);
  EXPECT_EQ(nearestAlongX(), wall) << "and removed again";

  car.body->SetPosition({0, 0, 30});  // a teleport moves the body at once
  EXPECT_EQ(fromAbove(0.9f, 20), nullptr);
  EXPECT_EQ(fromAbove(0.9f, 30), car.chassis);
  EXPECT_NEAR(hit.point.y, 0.8f, 1e-4f);

  car.body->SetVelocity({0, 0, 10});
  s.run.RunFrames(5);  // 1 m further along z
  EXPECT_EQ(fromAbove(0.9f, 28.5f), nullptr) << "the chassis's back end has moved on";
  EXPECT_EQ(fromAbove(0.9f, 33), car.chassis);

  ASSERT_EQ(fromAbove(0, 30.7f), car.cabin);
  EXPECT_NEAR(hit.point.y, 1.4f, 1e-4f);
  car.cabin->SetEnabled(false);  // the body's compound is rebuilt without the cabin
  EXPECT_EQ(fromAbove(0, 30.7f), car.chassis);
  EXPECT_NEAR(hit.point.y, 0.8f, 1e-4f);

  ASSERT_EQ(nearestAlongX(), wall);
  EXPECT_NEAR(hit.distance, 4.9f, 1e-5f);
  wall->transform.SetRotation(Quaternion::Euler(0, 45, 0));  // turned, the 0.2 m wall is thicker along x
  s.run.RunFrames(1);
  ASSERT_EQ(nearestAlongX(), wall);
  EXPECT_NEAR(hit.distance, 5 - 0.1f * std::sqrt(2.0f), 1e-4f);
  ExpectNear(hit.normal, Vector3(-1, 0, 1).Normalized(), 1e-4f);
}

TEST(Linecast, HitsOnlyBetweenItsEnds) {
  Scene s;
  BoxCollider* wall = s.Wall(5);
  RaycastHit hit;
  ASSERT_TRUE(s.physics.Linecast({0, 0, 0}, {8, 0, 0}, hit));
  EXPECT_EQ(hit.collider, wall);
  EXPECT_NEAR(hit.distance, 4.9f, 1e-5f);
  EXPECT_FALSE(s.physics.Linecast({0, 0, 0}, {4.8f, 0, 0}, hit));
  EXPECT_FALSE(s.physics.Linecast({8, 0, 0}, {8, 0, 0}, hit)) << "an empty segment hits nothing";
}

TEST(Raycast, MovedAndResizedStaticCollidersAreSeenAfterTheNextStep) {
  Scene s;
  BoxCollider* wall = s.Wall(5);
  RaycastHit hit;
  ASSERT_TRUE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100));
  EXPECT_NEAR(hit.distance, 4.9f, 1e-5f);
  wall->transform.SetPosition({20, 0, 0});
  s.run.RunFrames(1);
  ASSERT_TRUE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100));
  EXPECT_NEAR(hit.distance, 19.9f, 1e-5f);
  wall->size = {2, 4, 4};
  wall->MarkShapeChanged();
  s.run.RunFrames(1);
  ASSERT_TRUE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100));
  EXPECT_NEAR(hit.distance, 19, 1e-5f);
  wall->SetEnabled(false);
  EXPECT_FALSE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100));
  wall->SetEnabled(true);
  EXPECT_TRUE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100));
  wall->gameObject.SetActive(false);
  EXPECT_FALSE(s.physics.Raycast({0, 0, 0}, {1, 0, 0}, hit, 100));
}

// A body's bounds are kept with the pose they were worked out at; a body held still whose collider
// grows has the same pose and new bounds, which rays must see.
TEST(Raycast, BodyHeldStillIsSeenWithItsGrownCollider) {
  Scene s;
  GameObject* o = s.engine.CreateObject("held");
  auto* body = o->AddComponent<Rigidbody>();
  body->SetKinematic(true);
  auto* box = o->AddComponent<BoxCollider>();
  s.run.RunFrames(2);
  RaycastHit hit;
  auto hitAt = [&](float x) {
    return s.physics.Raycast({x, 10, 0}, Vector3::Down(), hit, 20) ? hit.collider : nullptr;
  };
  ASSERT_EQ(hitAt(0), box);
  ASSERT_EQ(hitAt(1.5f), nullptr);

  box->size = {4, 1, 4};
  box->MarkShapeChanged();
  s.run.RunFrames(1);
  EXPECT_EQ(body->transform.Position(), Vector3::Zero());
  EXPECT_EQ(hitAt(1.5f), box) << "grown";
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-5f);
}

// Bullet's broadphase moves pieces that have not moved for a few steps (the ground here) into a set
// of resting pieces; rays must find the body and the ground in every step, once each, while that
// set changes under them and while it stays as it is.
TEST(Raycast, PiecesComingToRestAreFoundInEveryStepOnceEach) {
  Scene s;
  auto* ground = s.Static<BoxCollider>({0, -0.5f, 0});
  ground->size = {50, 1, 50};
  GameObject* o = s.engine.CreateObject("floating");
  auto* body = o->AddComponent<Rigidbody>();
  body->useGravity = false;
  o->AddComponent<BoxCollider>();
  body->SetPosition({0, 5, 0});
  RaycastHit hit;
  for (int frame = 0; frame < 12; ++frame) {
    if (frame == 6) body->SetVelocity({2, 0, 0});
    s.run.RunFrames(1);
    const Vector3 at = body->transform.Position();
    ASSERT_TRUE(s.physics.Raycast({at.x, 10, at.z}, Vector3::Down(), hit, 20)) << "frame " << frame;
    EXPECT_EQ(hit.rigidbody, body) << "frame " << frame;
    EXPECT_EQ(s.physics.RaycastAll({at.x, 10, at.z}, Vector3::Down(), 20).size(), 2u) << "frame " << frame;
  }
}

}  // namespace
}  // namespace sl
