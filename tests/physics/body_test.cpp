// Rigid-body motion: integration, forces, inertia, centre of mass, kinematic switching, axis
// locks, teleports, resting contact and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"

namespace sl {
namespace {

// Seconds per step: 50 steps make one second, 10 steps make 0.2 s.
constexpr float kDt = 0.02f;

// Compares axis by axis, not by distance. A tolerance of 0 asks for equal values.
void ExpectNear(Vector3 actual, Vector3 expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// One engine with a physics world; frames of exactly one step.
struct Scene {
  // The order of these members matters: the engine comes from the runtime and the physics world is
  // added to the engine, and members are initialised in the order they are declared.
  HeadlessRuntime run{kDt};
  Engine& engine = run.GetEngine();
  PhysicsWorld& physics = engine.AddSystem<PhysicsWorld>(engine);

  // Size holds full edge lengths, not half ones. The body is fully set up inside the callback,
  // before Instantiate() returns. Angular drag is set to 0 so that spin follows the plain closed
  // forms; a test that wants damping sets it afterwards. The pointer refers to a component of the
  // scene's object, so it is good only as long as the Scene.
  Rigidbody* Box(Vector3 position, Vector3 size, float mass, bool gravity = true) {
    GameObject* o = engine.Instantiate([&](Engine& e) {
      GameObject* obj = e.CreateObject("box");
      obj->transform.SetPosition(position);
      obj->AddComponent<BoxCollider>()->size = size;
      auto* rb = obj->AddComponent<Rigidbody>();
      rb->mass = mass;
      rb->useGravity = gravity;
      rb->angularDrag = 0;
      return obj;
    });
    return o->GetComponent<Rigidbody>();
  }
  // A collider without a Rigidbody, so it stays put. With a centre at y = -0.5 and a height of 1
  // its top face lies at y = 0, which the resting heights in the tests count on.
  BoxCollider* Ground(Vector3 center, Vector3 size) {
    GameObject* o = engine.CreateObject("ground");
    o->transform.SetPosition(center);
    auto* c = o->AddComponent<BoxCollider>();
    c->size = size;
    return c;
  }
  void Steps(int n) { run.RunFrames(n); }
};

TEST(Body, FreeFallFollowsTheSemiImplicitEulerClosedForm) {
  Scene s;
  Rigidbody* rb = s.Box({0, 100, 0}, Vector3::One(), 3);
  const int n = 50;
  s.Steps(n);
  // With n = 50 the speed reaches -9.81 m/s and the fall is 9.81 · 0.0004 · 1275 = 5.0031 m, so y
  // is about 94.997. The continuous law gives 95.095; the gap of 0.098 m is the step error allowed
  // for in the last check. Doubles keep rounding in the expected values well below the tolerances.
  const double g = 9.81, dt = kDt;
  EXPECT_NEAR(rb->Velocity().y, -g * dt * n, 1e-4);
  // v grows by g·dt, then the position moves by the new v: y = y0 − g·dt²·n(n+1)/2.
  EXPECT_NEAR(rb->Position().y, 100 - g * dt * dt * n * (n + 1) / 2, 1e-3);
  EXPECT_NEAR(rb->Position().x, 0, 1e-6);
  EXPECT_NEAR(rb->Position().z, 0, 1e-6);
  // Close to the continuous law too (the step error is g·dt·t/2).
  EXPECT_NEAR(rb->Position().y, 100 - 0.5 * g * 1.0 * 1.0, 0.5 * g * dt * 1.0 + 1e-3);
}

TEST(Body, GravityFollowsTheWorldSettingAndTheBodyFlag) {
  Scene s;
  s.physics.SetGravity({1, 0, -2});
  Rigidbody* on = s.Box({0, 0, 0}, Vector3::One(), 1);
  Rigidbody* off = s.Box({10, 0, 0}, Vector3::One(), 1, false);
  s.Steps(10);
  // Ten steps are 0.2 s, which gives (0.2, 0, -0.4). The second body must show exactly zero, hence
  // the tolerance of 0.
  ExpectNear(on->Velocity(), Vector3(1, 0, -2) * (10 * kDt), 1e-5f);
  ExpectNear(off->Velocity(), Vector3::Zero(), 0);
}

TEST(Body, DragDecaysVelocityGeometricallyPerStep) {
  struct Case {
    float drag, angularDrag;
    int steps;
  };
  // Each step multiplies the velocity by 1 - drag · dt. Drag 2 gives 0.96 per step, and 0.96 to
  // the 25th is about 0.36, so 10 m/s becomes 3.6. In the last case 1 - 80 · 0.02 is -0.6 and the
  // spin factor is -0.2; both are clamped to 0, so the body stops in one step instead of turning
  // back.
  for (const Case c : {Case{0, 0, 10}, Case{2, 1.5f, 25}, Case{10, 0.05f, 7}, Case{80, 60, 1}}) {
    SCOPED_TRACE(c.drag);
    Scene s;
    Rigidbody* rb = s.Box({0, 0, 0}, Vector3::One(), 1, false);
    rb->drag = c.drag;
    rb->angularDrag = c.angularDrag;
    rb->SetVelocity({10, 0, -4});
    rb->SetAngularVelocity({0, 3, 0});
    s.Steps(c.steps);
    const float k = std::pow(std::clamp(1 - c.drag * kDt, 0.0f, 1.0f), static_cast<float>(c.steps));
    const float ka = std::pow(std::clamp(1 - c.angularDrag * kDt, 0.0f, 1.0f), static_cast<float>(c.steps));
    ExpectNear(rb->Velocity(), Vector3(10, 0, -4) * k, 1e-4f);
    ExpectNear(rb->AngularVelocity(), Vector3(0, 3, 0) * ka, 1e-4f);
  }
}

TEST(Body, ForceModesChangeVelocityByTheirClosedForms) {
  const Vector3 f(3, -1, 4);
  const float mass = 2;
  struct Case {
    ForceMode mode;
    Vector3 expected;
  };
  // For the x axis, with a push of 3 and a mass of 2, the four modes give 0.03, 0.06, 1.5 and 3
  // m/s. Force and Acceleration are scaled by the step length, Impulse and VelocityChange are not;
  // Force and Impulse divide by the mass.
  for (const Case c : {Case{ForceMode::Force, f / mass * kDt}, Case{ForceMode::Acceleration, f * kDt},
                       Case{ForceMode::Impulse, f / mass}, Case{ForceMode::VelocityChange, f}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Scene s;
    Rigidbody* rb = s.Box({0, 0, 0}, Vector3::One(), mass, false);
    rb->AddForce(f, c.mode);
    EXPECT_EQ(rb->Velocity(), Vector3::Zero()) << "applied by the step, not at once";
    s.Steps(1);
    ExpectNear(rb->Velocity(), c.expected, 1e-5f);
    ExpectNear(rb->AngularVelocity(), Vector3::Zero(), 1e-6f);
    s.Steps(1);
    ExpectNear(rb->Velocity(), c.expected, 1e-5f);  // used up by one step
  }
}

TEST(Body, ForcesAddedInFixedUpdateActInThatSameStep) {
  // Records the speed before it pushes, so each entry shows what the earlier steps have done. At
  // 10 m/s² a step adds 0.2 m/s: the entries are 0, 0.2 and 0.4, and the final speed is 0.6. If a
  // push took effect one step late, the third entry would be 0.2 and the final speed 0.4.
  class Pusher : public Component {
   public:
    Rigidbody* rb = nullptr;
    std::vector<float> seen;
    void FixedUpdate() override {
      seen.push_back(rb->Velocity().x);
      rb->AddForce({10, 0, 0}, ForceMode::Acceleration);
    }
  };
  Scene s;
  Rigidbody* rb = s.Box({0, 0, 0}, Vector3::One(), 5, false);
  auto* p = rb->gameObject.AddComponent<Pusher>();
  // Must be set before the first step, because FixedUpdate() uses the pointer without a check.
  p->rb = rb;
  s.Steps(3);
  ASSERT_EQ(p->seen.size(), 3u);
  EXPECT_NEAR(p->seen[1], 0.2f, 1e-6f);
  EXPECT_NEAR(p->seen[2], 0.4f, 1e-6f);
  EXPECT_NEAR(rb->Velocity().x, 0.6f, 1e-6f);
}

TEST(Body, InertiaMatchesTheClosedFormsOfItsColliders) {
  Scene s;
  // Mass 6 makes the factor 6/12 = 0.5, and the squared edges are 1, 4 and 9: 0.5 · 13 = 6.5, 0.5
  // · 10 = 5 and 0.5 · 5 = 2.5.
  Rigidbody* box = s.Box({0, 0, 0}, {1, 2, 3}, 6);
  // m/12 · (b² + c²) per axis.
  ExpectNear(box->InertiaTensor(), Vector3(6.5f, 5, 2.5f), 1e-5f);

  GameObject* ball = s.engine.CreateObject("ball");
  ball->transform.SetPosition({10, 0, 0});
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  auto* rb = ball->AddComponent<Rigidbody>();
  // No step runs between setting the mass and reading the tensor, so the tensor has to follow the
  // field by itself. A solid sphere has 2/5 · m · r², here 0.4 · 4 · 0.25 = 0.4.
  rb->mass = 4;
  ExpectNear(rb->InertiaTensor(), Vector3::One() * (0.4f * 4 * 0.25f), 1e-5f);

  // Two unit cubes at x = ±1: own inertia plus m·d² about the axes that don't pass through them.
  GameObject* pair = s.engine.CreateObject("pair");
  pair->transform.SetPosition({20, 0, 0});
  for (float x : {-1.0f, 1.0f}) {
    GameObject* part = s.engine.CreateObject("part", pair);
    part->transform.SetLocalPosition({x, 0, 0});
    part->AddComponent<BoxCollider>();
  }
  // The parent has no collider of its own; its body takes in those of its children. The mass of 2
  // is shared by volume, 1 for each cube. Each cube has 1/6 about its own centre, and lies 1 m off
  // the y and z axes, so the tensor is 2/6 about x and 2/6 + 2 about the others.
  auto* prb = pair->AddComponent<Rigidbody>();
  prb->mass = 2;
  ExpectNear(prb->InertiaTensor(), Vector3(2.0f / 6, 2.0f / 6 + 2, 2.0f / 6 + 2), 1e-5f);
  ExpectNear(prb->CenterOfMass(), Vector3::Zero(), 1e-6f);
}

TEST(Body, TorqueModesChangeSpinByInertiaOrDirectly) {
  // Box 1 × 2 × 3 m, 6 kg: inertia (6.5, 5, 2.5).
  struct Case {
    Vector3 torque;
    ForceMode mode;
    Vector3 expected;
  };
  // The Force and Impulse cases divide by the inertia of the axis they turn about: 10 / 5 · 0.02 =
  // 0.04 rad/s, and 10 / 2.5 = 4 rad/s. The second case has different inertias on its two axes, 13
  // / 6.5 = 2 and 5 / 2.5 = 2, so mixing up the axes would show. Acceleration and VelocityChange
  // leave inertia out.
  for (const Case c : {Case{{0, 10, 0}, ForceMode::Force, {0, 10.0f / 5 * kDt, 0}},
                       Case{{13, 0, 5}, ForceMode::Force, {13.0f / 6.5f * kDt, 0, 5.0f / 2.5f * kDt}},
                       Case{{0, 10, 0}, ForceMode::Acceleration, {0, 10 * kDt, 0}},
                       Case{{0, 0, 10}, ForceMode::Impulse, {0, 0, 10.0f / 2.5f}},
                       Case{{0, 10, 0}, ForceMode::VelocityChange, {0, 10, 0}}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Scene s;
    Rigidbody* rb = s.Box({0, 0, 0}, {1, 2, 3}, 6, false);
    // Raised so that no expected spin, at most 10 rad/s here, can be cut by the limit.
    rb->maxAngularVelocity = 100;
    rb->AddTorque(c.torque, c.mode);
    s.Steps(1);
    ExpectNear(rb->AngularVelocity(), c.expected, 1e-5f);
    ExpectNear(rb->Velocity(), Vector3::Zero(), 1e-6f);
  }
}

TEST(Body, AngularSpeedIsClampedToTheMaximum) {
  Scene s;
  Rigidbody* rb = s.Box({0, 0, 0}, Vector3::One(), 1, false);
  rb->maxAngularVelocity = 7;
  // The vector has length 50, so it is scaled by 7/50 to (0, 4.2, 5.6). The limit applies to the
  // length and keeps the direction; clamping each axis would give (0, 7, 7).
  rb->AddTorque({0, 30, 40}, ForceMode::VelocityChange);
  s.Steps(1);
  ExpectNear(rb->AngularVelocity(), Vector3(0, 30, 40) * (7.0f / 50), 1e-4f);
}

TEST(Body, ForceAtAnOffCentrePointAlsoSpins) {
  // Cube 2 m, 4 kg: inertia 8/3 about every axis. Push +z at one metre to the right of centre.
  const float inertia = 4.0f / 12 * 8;
  struct Case {
    ForceMode mode;
    Vector3 dv;
    float dwy;
  };
  // The arm is (1, 0, 0), and its cross product with (0, 0, 10) is (0, -10, 0), hence the negative
  // spin. Force gives -10 / (8/3) · 0.02 = -0.075 rad/s. In Acceleration mode the push counts as
  // mass times 10 for the spin as well, so the result is four times that, -0.3. The linear part is
  // the same as for a push through the centre.
  for (const Case c : {Case{ForceMode::Force, {0, 0, 10.0f / 4 * kDt}, -10 / inertia * kDt},
                       Case{ForceMode::Acceleration, {0, 0, 10 * kDt}, -10 * 4 / inertia * kDt},
                       Case{ForceMode::Impulse, {0, 0, 10.0f / 4}, -10 / inertia}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Scene s;
    Rigidbody* rb = s.Box({3, 1, -2}, {2, 2, 2}, 4, false);
    rb->maxAngularVelocity = 100;
    rb->AddForceAtPosition({0, 0, 10}, Vector3(4, 1, -2), c.mode);
    s.Steps(1);
    ExpectNear(rb->Velocity(), c.dv, 1e-5f);
    ExpectNear(rb->AngularVelocity(), {0, c.dwy, 0}, 1e-5f);
  }
}

TEST(Body, PointVelocityIsLinearPlusAngularCrossArmFromTheCentreOfMass) {
  Scene s;
  Rigidbody* rb = s.Box({5, 0, 0}, Vector3::One(), 1, false);
  rb->transform.SetRotation(Quaternion::Euler(0, 90, 0));
  // The offset is given in the body's own axes. Turned by 90° about y, its z part of 0.25 points
  // along world x, so the world centre is (5.25, -0.5, 0). No step runs in this test: the setters
  // must show in the getters at once.
  rb->SetCenterOfMass({0, -0.5f, 0.25f});
  const Vector3 v(1, 2, 3), w(0.5f, -1, 2);
  rb->SetVelocity(v);
  rb->SetAngularVelocity(w);
  const Vector3 com = rb->WorldCenterOfMass();
  ExpectNear(com, Vector3(5, 0, 0) + Quaternion::Euler(0, 90, 0) * Vector3(0, -0.5f, 0.25f), 1e-5f);
  // The centre of mass is among the points because its arm is zero, so the spin must add nothing
  // there.
  for (const Vector3 p : {Vector3(6, 1, 2), com, Vector3(-3, 0.5f, 7)})
    ExpectNear(rb->GetPointVelocity(p), v + Vector3::Cross(w, p - com), 1e-5f);
}

TEST(Body, CentreOfMassOffsetMovesWhereForcesActAndKeepsTheObjectInPlace) {
  Scene s;
  Rigidbody* rb = s.Box({2, 3, 4}, {2, 2, 2}, 4, false);
  rb->maxAngularVelocity = 100;
  EXPECT_EQ(rb->CenterOfMass(), Vector3::Zero());
  rb->SetCenterOfMass({0, -0.5f, 0});
  ExpectNear(rb->Position(), {2, 3, 4}, 0);
  ExpectNear(rb->WorldCenterOfMass(), {2, 2.5f, 4}, 1e-6f);

  // A push through the new centre only translates; through the object origin it also turns.
  rb->AddForceAtPosition({10, 0, 0}, rb->WorldCenterOfMass(), ForceMode::Impulse);
  s.Steps(1);
  ExpectNear(rb->AngularVelocity(), Vector3::Zero(), 1e-6f);
  rb->SetVelocity(Vector3::Zero());
  // The first push has moved the body by 10 / 4 · 0.02 = 0.05 m, so the point is read again rather
  // than reusing (2, 3, 4). The arm from the centre of mass to the origin is still half a metre
  // up.
  rb->AddForceAtPosition({10, 0, 0}, rb->Position(), ForceMode::Impulse);
  s.Steps(1);
  // arm (0, 0.5, 0) × (10, 0, 0) = (0, 0, −5); inertia unchanged by the offset: 8/3.
  ExpectNear(rb->AngularVelocity(), {0, 0, -5 / (8.0f / 3)}, 1e-4f);
}

TEST(Body, SpinAboutAnOffsetCentreOfMassCarriesTheOriginAroundIt) {
  Scene s;
  Rigidbody* rb = s.Box({0, 0, 0}, {2, 1, 1}, 1, false);
  const Vector3 com(0.5f, 0, 0);
  rb->SetCenterOfMass(com);
  // Taken before the spin starts. With no linear velocity this point has to stay still while the
  // object's origin moves around it.
  const Vector3 pivot = rb->WorldCenterOfMass();
  rb->SetAngularVelocity({0, std::numbers::pi_v<float> / 2, 0});  // a quarter turn per second
  // One second in all, so a quarter turn. The offset (0.5, 0, 0) turns into (0, 0, -0.5), which
  // puts the origin at (0.5, 0, 0.5).
  s.Steps(50);
  const Quaternion turned = Quaternion::AngleAxis(90, Vector3::Up());
  ExpectNear(rb->WorldCenterOfMass(), pivot, 1e-4f);
  EXPECT_TRUE(Quaternion::Approximately(rb->Rotation(), turned, 1e-4f));
  ExpectNear(rb->Position(), pivot - turned * com, 1e-4f);
}

TEST(Body, KinematicHoldsStillIgnoresForcesAndKeepsItsMassForLater) {
  Scene s;
  Rigidbody* rb = s.Box({0, 10, 0}, {1, 2, 3}, 6);
  s.Steps(5);
  // After five steps the body is falling at 0.981 m/s. Switching must drop that speed, as the
  // exact comparisons with the held position and zero velocity show.
  rb->SetKinematic(true);
  const Vector3 held = rb->Position();
  for (int i = 0; i < 10; ++i) {
    rb->AddForce({100, 0, 0});
    rb->AddTorque({0, 100, 0}, ForceMode::VelocityChange);
    s.Steps(1);
  }
  EXPECT_EQ(rb->Position(), held);
  EXPECT_EQ(rb->Velocity(), Vector3::Zero());
  ExpectNear(rb->InertiaTensor(), Vector3(6.5f, 5, 2.5f), 1e-5f);

  // Whatever was pushed while the body was kinematic has to be gone, not stored up. The next step
  // must show just the new force: 60 / 6 · 0.02 = 0.2 m/s sideways and -0.1962 m/s down.
  rb->SetKinematic(false);
  rb->AddForce({60, 0, 0});
  s.Steps(1);
  // From rest: gravity for one step and 60 N on 6 kg.
  ExpectNear(rb->Velocity(), Vector3(60.0f / 6 * kDt, -9.81f * kDt, 0), 1e-5f);
  s.Steps(9);
  // Ten steps from rest fall 9.81 · 0.0004 · 55, about 0.216 m, so 0.1 leaves ample room while
  // still proving that motion has resumed.
  EXPECT_LT(rb->Position().y, held.y - 0.1f);
}

TEST(Body, KinematicBodyFollowsItsTransformAndPushesWithoutBeingPushed) {
  Scene s;
  s.physics.SetGravity(Vector3::Zero());
  Rigidbody* wall = s.Box({0, 0, 0}, {1, 4, 4}, 1);
  wall->SetKinematic(true);
  Rigidbody* ball = s.Box({3, 0, 0}, Vector3::One(), 1);
  ball->SetVelocity({-5, 0, 0});
  // Despite its name the ball is a unit cube. Its half edge and the wall's half thickness make
  // them touch with the centre at x = 1, and 0.9 allows for some overlap. Forty steps at 5 m/s
  // cover 4 m, so without the wall it would end at x = -1.
  s.Steps(40);
  EXPECT_EQ(wall->Position(), Vector3::Zero());
  EXPECT_GT(ball->Position().x, 0.9f) << "the box stopped at the wall";
  // Read as a motion, 20 m in one step would be a speed of 1000 m/s, which could throw bodies in
  // the way.
  wall->transform.SetPosition({0, 0, 20});
  s.Steps(1);
  EXPECT_EQ(wall->Position(), Vector3(0, 0, 20));
  EXPECT_EQ(wall->Velocity(), Vector3::Zero()) << "a placement is not a motion";
}

TEST(Body, ConstraintsLockTheirAxes) {
  struct Case {
    std::uint32_t constraints;
    Vector3 linearMask, angularMask;
  };
  // In the masks 1 stands for a free axis and 0 for a locked one. The flags are bits and can be
  // combined.
  for (const Case c : {Case{FreezeNone, {1, 1, 1}, {1, 1, 1}}, Case{FreezePositionX, {0, 1, 1}, {1, 1, 1}},
                       Case{FreezePositionY | FreezeRotationY, {1, 0, 1}, {1, 0, 1}},
                       Case{FreezeRotation, {1, 1, 1}, {0, 0, 0}}, Case{FreezeAll, {0, 0, 0}, {0, 0, 0}}}) {
    SCOPED_TRACE(c.constraints);
    Scene s;
    // A cube has equal inertia about all axes, so spin about a slanted axis stays constant over
    // the ten steps and can be compared with the starting value.
    Rigidbody* rb = s.Box({0, 0, 0}, Vector3::One(), 1, false);
    rb->constraints = c.constraints;
    const Vector3 dv(1, 2, 3), dw(0.5f, 0.6f, 0.7f);
    rb->AddForce(dv, ForceMode::VelocityChange);
    rb->AddTorque(dw, ForceMode::VelocityChange);
    s.Steps(10);
    ExpectNear(rb->Velocity(), Vector3::Scale(dv, c.linearMask), 1e-5f);
    ExpectNear(rb->AngularVelocity(), Vector3::Scale(dw, c.angularMask), 1e-5f);
    ExpectNear(rb->Position(), Vector3::Scale(dv, c.linearMask) * (10 * kDt), 1e-4f);
  }
}

TEST(Body, FrozenHeightIgnoresGravity) {
  Scene s;
  Rigidbody* rb = s.Box({0, 5, 0}, Vector3::One(), 1);
  rb->constraints = FreezePositionY;
  s.Steps(20);
  // Compared exactly: a locked axis must take no speed and no movement at all. Free fall over 20
  // steps would be about 0.82 m.
  EXPECT_EQ(rb->Position().y, 5);
  EXPECT_EQ(rb->Velocity().y, 0);
}

TEST(Body, SettingTheTransformTeleportsAndKeepsVelocity) {
  Scene s;
  Rigidbody* rb = s.Box({0, 50, 0}, Vector3::One(), 1);
  rb->SetCenterOfMass({0, -0.25f, 0});
  s.Steps(10);
  const float vy = rb->Velocity().y;
  rb->transform.SetPosition({100, 20, 0});
  s.Steps(1);
  // The move takes effect before the step integrates, so the step starts from y = 20 with the old
  // speed. That speed goes from -1.962 to -2.1582 m/s, and the body ends at about y = 19.957.
  const float vNext = vy - 9.81f * kDt;
  EXPECT_NEAR(rb->Velocity().y, vNext, 1e-4f);
  ExpectNear(rb->Position(), {100, 20 + vNext * kDt, 0}, 1e-4f);
  ExpectNear(rb->WorldCenterOfMass(), rb->Position() + Vector3(0, -0.25f, 0), 1e-5f);
  // The old place is empty for queries; the new one is not.
  RaycastHit hit;
  EXPECT_FALSE(s.physics.Raycast({0, 60, 0}, Vector3::Down(), hit, 100));
  EXPECT_TRUE(s.physics.Raycast({100, 60, 0}, Vector3::Down(), hit, 100));

  // Through the body's own call the move is visible at once.
  rb->SetPosition({-40, 5, 0});
  ExpectNear(rb->WorldCenterOfMass(), {-40, 4.75f, 0}, 1e-5f);
  ASSERT_TRUE(s.physics.Raycast({-40, 60, 0}, Vector3::Down(), hit, 100));
  EXPECT_EQ(hit.rigidbody, rb);
  // A quarter turn about z swings the offset (0, -0.25, 0) round to (0.25, 0, 0), so the centre
  // moves to the right while the object's position stays.
  rb->SetRotation(Quaternion::Euler(0, 0, 90));
  ExpectNear(rb->WorldCenterOfMass(), {-40.0f + 0.25f, 5, 0}, 1e-5f);
  // Read, then moved through its transform alone within the same step: the move counts at once.
  rb->transform.SetPosition({10, 5, 0});
  ExpectNear(rb->WorldCenterOfMass(), {10.25f, 5, 0}, 1e-5f);
  ExpectNear(rb->GetPointVelocity(rb->WorldCenterOfMass()), rb->Velocity(), 1e-5f);
  // A second move straight after a read: a centre of mass worked out for the first move must not
  // be kept for this one.
  rb->transform.SetPosition({20, 5, 0});
  ExpectNear(rb->WorldCenterOfMass(), {20.25f, 5, 0}, 1e-5f);
}

TEST(Body, BoxOnALongRoadSettlesWithoutDrift) {
  Scene s;
  s.Ground({0, -0.5f, 500}, {20, 1, 1000});
  // Near one end, near the middle and near the other end, since contact points far from the ground
  // collider's centre have larger coordinates and coarser float rounding. The earlier boxes stay
  // in the scene, hundreds of metres away from the next.
  for (float z : {10.0f, 480.0f, 950.0f}) {
    SCOPED_TRACE(z);
    // Starts 5 cm above its resting height of 0.5, so it has to land before it can settle.
    Rigidbody* rb = s.Box({1, 0.55f, z}, Vector3::One(), 2);
    s.Steps(50);
    EXPECT_LT(rb->Velocity().Magnitude(), 0.01f);
    EXPECT_LT(rb->AngularVelocity().Magnitude(), 0.01f);
    // Speed alone could hide a slow creep, so two more seconds pass before the position is
    // compared with the start.
    s.Steps(100);
    EXPECT_NEAR(rb->Position().x, 1, 1e-3f);
    EXPECT_NEAR(rb->Position().z, z, 1e-3f);
    EXPECT_NEAR(rb->Position().y, 0.5f, 0.01f);
    EXPECT_TRUE(Quaternion::Approximately(rb->Rotation(), Quaternion::Identity(), 1e-3f));
  }
}

TEST(Body, SphereAndCapsuleRestOnTheFarEndOfALongRoad) {
  // Unlike box on box these pairs are not closed forms (the capsule's is iterative). Rotation is
  // locked because round things roll away on any nudge; drift would then be bad contact normals.
  Scene s;
  s.Ground({0, -0.5f, 500}, {20, 1, 1000});
  for (const bool capsule : {false, true}) {
    SCOPED_TRACE(capsule);
    GameObject* o = s.engine.CreateObject("piece");
    o->transform.SetPosition({capsule ? 3.0f : -3.0f, 0.52f, 950});
    if (capsule) {
      auto* c = o->AddComponent<CapsuleCollider>();
      // With this direction the capsule lies flat and rests at its radius, 0.5. Standing up it
      // would rest at half its height, 1.
      c->direction = 0;
      c->radius = 0.5f;
      c->height = 2;
    } else {
      o->AddComponent<SphereCollider>()->radius = 0.5f;
    }
    auto* rb = o->AddComponent<Rigidbody>();
    rb->constraints = FreezeRotation;
    s.Steps(100);
    EXPECT_LT(rb->Velocity().Magnitude(), 0.01f);
    EXPECT_NEAR(rb->Position().y, 0.5f, 0.01f);
    EXPECT_NEAR(rb->Position().x, capsule ? 3.0f : -3.0f, 1e-3f);
    EXPECT_NEAR(rb->Position().z, 950, 1e-3f);
  }
}

TEST(Body, ChangedMassAppliesFromTheNextStep) {
  Scene s;
  Rigidbody* rb = s.Box({0, 0, 0}, Vector3::One(), 1, false);
  s.Steps(1);
  // A step with mass 1 has already run, so a mass stored at that time would give 8 m/s here. The
  // new mass gives 8 / 4 = 2.
  rb->mass = 4;
  rb->AddForce({8, 0, 0}, ForceMode::Impulse);
  s.Steps(1);
  EXPECT_NEAR(rb->Velocity().x, 2, 1e-5f);
  ExpectNear(rb->InertiaTensor(), Vector3::One() * (4.0f / 6), 1e-5f);
}

// A small pile of boxes and spinning balls, recorded after every frame.
std::vector<float> RecordRun() {
  Scene s;
  s.Ground({0, -0.5f, 0}, {40, 1, 40});
  std::vector<Rigidbody*> bodies;
  // Each box starts 1.05 m above the last, which leaves gaps of 5 cm, and is shifted a little
  // sideways. The pile therefore lands unevenly and gives the solver many contacts to work
  // through.
  for (int i = 0; i < 6; ++i) bodies.push_back(s.Box({0.1f * i, 0.6f + 1.05f * i, 0.05f * i}, Vector3::One(), 1));
  for (int i = 0; i < 4; ++i) {
    GameObject* o = s.engine.CreateObject("ball");
    o->transform.SetPosition({-3.0f + i, 4, 2});
    o->AddComponent<SphereCollider>()->radius = 0.4f;
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetVelocity({1.5f, 0, -0.7f * i});
    rb->SetAngularVelocity({0, 2, 1});
    bodies.push_back(rb);
  }
  std::vector<float> out;
  for (int f = 0; f < 150; ++f) {
    s.Steps(1);
    for (Rigidbody* rb : bodies) {
      const Vector3 p = rb->Position();
      const Quaternion q = rb->Rotation();
      // Seven floats per body in a fixed order: 10 bodies over 150 frames make 10500 values.
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
  }
  return out;
}

TEST(Body, IdenticalRunsGiveIdenticalPosesBitForBit) {
  // Both runs happen in one process, each with a Scene of its own that is gone when the call
  // returns. State carried over from the first run would show as a difference.
  const std::vector<float> a = RecordRun();
  const std::vector<float> b = RecordRun();
  // Must stop the test on a mismatch, because memcmp below reads the length of the first recording
  // from both.
  ASSERT_EQ(a.size(), b.size());
  // Bytes are compared rather than floats: 0 and -0 count as different here, and a tolerance would
  // hide the first small divergence.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace sl
