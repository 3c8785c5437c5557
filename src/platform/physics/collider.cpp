// Colliders: registration with the world and their Bullet shapes with mass data.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/game_object.h"
#include "platform/physics/physics_internal.h"

namespace sl {

namespace physics_detail {

// Walks from `t` towards the root, mixing in each transform's address and then its version. The
// address makes reparenting show even where versions match. Addresses differ between runs, so
// compare hashes only within one run.
std::uint64_t ChainHash(const Transform& t, const Transform* stop) {
  std::uint64_t h = 1469598103934665603ull;
  for (const Transform* x = &t; x && x != stop; x = x->Parent()) {
    h = (h ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(x))) * 1099511628211ull;
    h = (h ^ x->Version()) * 1099511628211ull;
  }
  return h;
}

namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Bullet keeps a margin inside boxes; thin boxes need a thinner one or their core turns inside out.
float BoxMargin(const btVector3& half) {
  // Half the smallest half extent, at most 4 cm: a half extent of 0.05 gives 0.025, and from 0.08
  // up it stays 0.04.
  const float smallest = std::min({half.x(), half.y(), half.z()});
  return std::clamp(smallest * 0.5f, 0.0f, 0.04f);
}

}  // namespace

// Unit inertia is per kilogram and needs no mass here. A collider that is no box, sphere or
// capsule comes back with a null shape and zero volume, so callers must check.
ShapeInfo BuildShape(const Collider& c) {
  ShapeInfo out;
  const Vector3 scale = Abs(c.transform.LossyScale());
  if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    const Vector3 size = Vector3::Scale(Abs(box->size), scale);
    const btVector3 half = ToBt(size * 0.5f);
    auto shape = std::make_unique<btBoxShape>(half);
    // Sphere and convex tests round a box's corners by its margin (3 cm at a corner by default);
    // a trigger must be sharp for enter and exit to follow the real overlap.
    shape->setMargin(c.isTrigger ? 0.0f : BoxMargin(half));
    out.shape = std::move(shape);
    // The centre keeps the scale's sign, unlike the size: at x scale -2, a centre at x = 1 lands
    // at -2 while a width of 1 becomes 2.
    out.center = Vector3::Scale(box->center, c.transform.LossyScale());
    out.volume = size.x * size.y * size.z;
    const float x2 = size.x * size.x, y2 = size.y * size.y, z2 = size.z * size.z;
    out.unitInertia = Vector3(y2 + z2, x2 + z2, x2 + y2) / 12.0f;
  } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    // A sphere must stay round, so the largest axis scale wins: radius 0.5 at scale (1, 2, 3)
    // gives 1.5.
    const float r = std::fabs(sphere->radius) * std::max({scale.x, scale.y, scale.z});
    out.shape = std::make_unique<btSphereShape>(r);
    out.center = Vector3::Scale(sphere->center, c.transform.LossyScale());
    out.volume = 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
    const float i = 0.4f * r * r;
    out.unitInertia = Vector3(i, i, i);
  } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    const int axis = std::clamp(capsule->direction, 0, 2);
    const float axisScale = scale[axis];
    const float radiusScale = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = std::fabs(capsule->radius) * radiusScale;
    // Height includes both caps: height 2 with radius 0.5 leaves a cylinder of 1. A height below
    // the diameter leaves 0, a plain sphere.
    const float cylinder = std::max(0.0f, std::fabs(capsule->height) * axisScale - 2 * r);
    if (axis == 0)
      out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 1)
      out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
    else
      out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    out.center = Vector3::Scale(capsule->center, c.transform.LossyScale());
    const float pi = std::numbers::pi_v<float>;
    const float vCyl = pi * r * r * cylinder, vCaps = 4.0f / 3.0f * pi * r * r * r;
    out.volume = vCyl + vCaps;
    if (out.volume > 0) {
      // Cylinder plus two hemispheres, each about the capsule's centre.
      const float mc = vCyl / out.volume, ms = vCaps / out.volume;
      const float along = mc * r * r / 2 + ms * 0.4f * r * r;
      // The last two terms shift each hemisphere's inertia out to its cap. With no cylinder this
      // falls back to the sphere's 0.4 r².
      const float across = mc * (r * r / 4 + cylinder * cylinder / 12) +
                           ms * (0.4f * r * r + cylinder * cylinder / 4 + 3 * cylinder * r / 8);
      out.unitInertia = Vector3(across, across, across);
      out.unitInertia[axis] = along;
    }
  }
  if (out.shape) out.shape->setUserPointer(const_cast<Collider*>(&c));
  return out;
}

}  // namespace physics_detail

Collider::Collider() : state_(std::make_unique<State>(*this)) {}

Collider::~Collider() {
  // The world lists this state by raw pointer, so it must be unregistered before the state is
  // freed.
  if (state_ && state_->world) state_->world->RemoveCollider(*this);
}

Rigidbody* Collider::AttachedRigidbody() const { return gameObject.GetComponentInParent<Rigidbody>(); }

void Collider::OnEnable() {
  // Without a world in the engine, the collider stays unregistered and `state_->world` stays null.
  if (PhysicsWorld* w = PhysicsWorld::Of(GetEngine())) w->Backend().AddCollider(*this);
}

void Collider::OnDisable() {
  if (state_->world) state_->world->RemoveCollider(*this);
}

}  // namespace sl
