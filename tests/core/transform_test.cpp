// Transform hierarchy: world/local conversion, Euler read-back, look-at, detach keeping the pose.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "support/expect_near.h"

namespace sl {
namespace {

// Checks the transform tree against poses worked out by hand, or against a second tree built
// another way. Each test creates objects in a bare engine, sets local or world values and reads
// the other kind back at once; no frame has to run. Changes to a parent must show in the next read
// of its children. Positions and directions are compared within a small tolerance through this
// helper, except where two trees go through the same arithmetic and must match exactly.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) { sl::testing::ExpectNear(a, b, eps); }

TEST(Transform, ChildWorldPoseComposesParentRotationScaleAndPosition) {
  Engine e;
  GameObject* parent = e.CreateObject("p");
  parent->transform.SetPosition({10, 0, 0});
  parent->transform.SetLocalEulerAngles({0, 90, 0});
  parent->transform.SetLocalScale({2, 2, 2});
  GameObject* child = e.CreateObject("c", parent);
  child->transform.SetLocalPosition({0, 0, 1});
  // Yaw 90 carries +z to +x; scale 2 doubles the offset.
  ExpectNear(child->transform.Position(), {12, 0, 0});
  ExpectNear(child->transform.Forward(), {1, 0, 0});
  // The way back undoes position, rotation and scale together, giving the local offset again.
  ExpectNear(parent->transform.InverseTransformPoint(child->transform.Position()), {0, 0, 1});

  child->transform.SetPosition({10, 5, 0});
  // The world offset from the parent is (0, 5, 0); yaw leaves y alone and the scale of 2 halves it
  // to 2.5.
  ExpectNear(child->transform.LocalPosition(), {0, 2.5f, 0});
}

// Builds root → middle → leaf with the given poses; reads nothing.
struct Chain {
  GameObject *root, *middle, *leaf;
  // Takes the values that differ between uses; the rest is fixed, so two chains built with the
  // same arguments hold the same local poses.
  Chain(Engine& e, Vector3 rootAt, Vector3 rootTurn, Vector3 middleScale) {
    root = e.CreateObject("root");
    middle = e.CreateObject("middle", root);
    leaf = e.CreateObject("leaf", middle);
    root->transform.SetLocalPosition(rootAt);
    root->transform.SetLocalEulerAngles(rootTurn);
    middle->transform.SetLocalPosition({1, 2, 3});
    middle->transform.SetLocalScale(middleScale);
    middle->transform.SetLocalEulerAngles({10, 20, 30});
    leaf->transform.SetLocalPosition({0.5f, -1, 2});
    leaf->transform.SetLocalEulerAngles({-5, 40, 0});
  }
};

TEST(Transform, WorldPoseReadBeforeAnAncestorMovesFollowsItBitForBit) {
  // The leaf of `read` is read before each change to its ancestors; the leaf of a chain built
  // straight into the changed poses never was. Both must agree exactly.
  struct Change {
    const char* name;
    // A plain function pointer is enough, since the lambdas capture nothing and get the chain as
    // an argument.
    void (*apply)(Chain&);
  };
  const Change changes[] = {
      {"root moves",
       [](Chain& c) {
         c.root->transform.SetLocalPosition({7, 8, 9});
       }},
      {"root turns",
       [](Chain& c) {
         c.root->transform.SetLocalEulerAngles({0, 75, 15});
       }},
      {"middle scales",
       [](Chain& c) {
         c.middle->transform.SetLocalScale({2, 1, 3});
       }},
      {"middle moves and turns",
       [](Chain& c) {
         // Sets the world position, so the result depends on the root's pose as well as on the
         // value given.
         c.middle->transform.SetPosition({4, 4, 4});
         c.middle->transform.SetRotation(Quaternion::Euler(30, 0, 60));
       }},
      {"leaf reparented to the root", [](Chain& c) { c.leaf->transform.SetParent(&c.root->transform, false); }},
  };
  for (const Change& change : changes) {
    Engine e;
    // Both chains start from the same poses and get the same change; they differ only in the reads
    // made in between. A world pose kept from those reads and not renewed would show as a
    // difference.
    Chain read(e, {1, 0, 0}, {0, 30, 0}, {1, 1, 1});
    (void)read.leaf->transform.Position();
    (void)read.leaf->transform.Rotation();
    (void)read.middle->transform.Rotation();
    change.apply(read);
    Chain fresh(e, {1, 0, 0}, {0, 30, 0}, {1, 1, 1});
    change.apply(fresh);
    const Vector3 p = read.leaf->transform.Position(), q = fresh.leaf->transform.Position();
    const Quaternion r = read.leaf->transform.Rotation(), s = fresh.leaf->transform.Rotation();
    // Compared with == on purpose: a tolerance would hide a small leftover of the old pose.
    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << change.name;
    EXPECT_TRUE(r.x == s.x && r.y == s.y && r.z == s.z && r.w == s.w) << change.name;
  }
}

TEST(Transform, WorldToLocalFollowsScaleAndRotationChanges) {
  Engine e;
  GameObject* o = e.CreateObject("o");
  o->transform.SetPosition({1, 2, 3});
  const Vector3 world{3, 2, 7};  // (2, 0, 4) from the object
  ExpectNear(o->transform.InverseTransformPoint(world), {2, 0, 4});
  o->transform.SetLocalScale({2, 1, 4});
  // The offset (2, 0, 4) divided by the scale (2, 1, 4).
  ExpectNear(o->transform.InverseTransformPoint(world), {1, 0, 1});
  // A vector has no place, so the object's position is not subtracted: only 2/2, 2/1 and 2/4
  // remain.
  ExpectNear(o->transform.InverseTransformVector({2, 2, 2}), {1, 2, 0.5f});
  o->transform.SetLocalEulerAngles({0, 90, 0});  // local +z along world +x, local +x along world -z
  // World z 4 lies along local -x and world x 2 along local +z; dividing by the scale gives -4/2 =
  // -2 and 2/4 = 0.5.
  ExpectNear(o->transform.InverseTransformPoint(world), {-2, 0, 0.5f});
  o->transform.SetLocalScale({1, 1, 1});
  // The same turn with scale 1 leaves -4 and 2 undivided.
  ExpectNear(o->transform.InverseTransformPoint(world), {-4, 0, 2});
  o->transform.SetLocalRotation(Quaternion::Identity());
  ExpectNear(o->transform.InverseTransformVector({2, 0, 4}), {2, 0, 4});
}

TEST(Transform, EulerAnglesReadBackInZeroTo360) {
  Engine e;
  GameObject* o = e.CreateObject("o");
  struct Case {
    Vector3 set, expect;
  } cases[] = {
      {{0, -90, 0}, {0, 270, 0}},
      {{-10, 0, 0}, {350, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{0, 450, 0}, {0, 90, 0}},
  };
  for (const auto& c : cases) {
    o->transform.SetEulerAngles(c.set);
    // A wider tolerance, as these are degrees: near 350 neighbouring floats are about 3e-5 apart,
    // so 1e-4 would allow only some three steps of rounding.
    ExpectNear(o->transform.EulerAngles(), c.expect, 1e-2f);
  }
}

TEST(Transform, DetachKeepsTheWorldPose) {
  Engine e;
  GameObject* parent = e.CreateObject("p");
  parent->transform.SetPosition({1, 2, 3});
  parent->transform.SetEulerAngles({0, 30, 0});
  GameObject* child = e.CreateObject("c", parent);
  child->transform.SetLocalPosition({0, 1, 4});
  child->transform.SetLocalEulerAngles({10, 0, 0});
  // Taken before the detach, while the parent's position and turn still shape the pose.
  const Vector3 pos = child->transform.Position();
  const Vector3 fwd = child->transform.Forward();
  // Without a second argument SetParent keeps the world pose, so the local values must change to
  // make up for the lost parent.
  child->transform.SetParent(nullptr);
  ExpectNear(child->transform.Position(), pos);
  ExpectNear(child->transform.Forward(), fwd);
  // The old parent must let go of the child as well.
  EXPECT_EQ(parent->transform.ChildCount(), 0u);
}

TEST(Transform, ReparentingWithoutKeepingTheWorldPoseKeepsLocalValues) {
  Engine e;
  GameObject* a = e.CreateObject("a");
  a->transform.SetPosition({5, 0, 0});
  GameObject* b = e.CreateObject("b");
  b->transform.SetLocalPosition({1, 0, 0});
  b->transform.SetParent(&a->transform, false);
  // The local (1, 0, 0) now counts from the parent at x = 5. Keeping the world pose would have
  // left it at x = 1.
  ExpectNear(b->transform.Position(), {6, 0, 0});
}

TEST(Transform, ParentLoopsAreRefusedAndFindWalksPaths) {
  Engine e;
  GameObject* root = e.CreateObject("Canvas");
  GameObject* panel = e.CreateObject("Panel", root);
  GameObject* btn = e.CreateObject("Btn_Restart", panel);
  // The button lies below the root, so this would close a loop. The call changes nothing and the
  // root stays without a parent.
  root->transform.SetParent(&btn->transform);
  EXPECT_EQ(root->transform.Parent(), nullptr);
  // The path starts at the children; the name of the object searched from is not part of it.
  EXPECT_EQ(root->transform.Find("Panel/Btn_Restart"), &btn->transform);
  EXPECT_EQ(root->transform.Find("Panel/Missing"), nullptr);
}

TEST(Transform, LookAtPointsForwardAtTheTarget) {
  Engine e;
  GameObject* cam = e.CreateObject("cam");
  cam->transform.SetPosition({0, 5, -10});
  cam->transform.LookAt({0, 0, 0});
  // Target minus position is (0, -5, 10), which normalizes to about (0, -0.447, 0.894).
  ExpectNear(cam->transform.Forward(), Vector3(0, -5, 10).Normalized());
  // The forward direction alone leaves the roll open; this rules out a camera hanging upside down.
  EXPECT_GT(cam->transform.Up().y, 0.0f);
}

TEST(Transform, ReparentingUnderAnInactiveParentDeactivatesInTheHierarchy) {
  Engine e;
  GameObject* hidden = e.CreateObject("hidden");
  hidden->SetActive(false);
  GameObject* o = e.CreateObject("o");
  o->transform.SetParent(&hidden->transform);
  // The object's own flag was never cleared; the inactive parent alone makes the difference.
  EXPECT_FALSE(o->ActiveInHierarchy());
}

}  // namespace
}  // namespace sl
