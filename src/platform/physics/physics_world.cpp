// PhysicsWorld: keeps Bullet in step with the components, runs the step, reports contacts.
#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/physics_internal.h"

namespace sl {

using namespace physics_detail;

namespace {

// Per-collider materials: the wrappers carry the leaf shapes (compound children too), whose user
// pointer is their Collider. Bullet's own rule would multiply the object-wide values.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
  const auto* c0 = static_cast<const Collider*>(w0->getCollisionShape()->getUserPointer());
  const auto* c1 = static_cast<const Collider*>(w1->getCollisionShape()->getUserPointer());
  // A shape whose user pointer is null falls back to a default-constructed material instead of
  // being skipped.
  const PhysicsMaterial m0 = c0 ? c0->material : PhysicsMaterial{};
  const PhysicsMaterial m1 = c1 ? c1->material : PhysicsMaterial{};
  // Plain average of the two sides: friction 0.6 against 0.2 gives 0.4, where a product would give
  // 0.12.
  cp.m_combinedFriction = 0.5f * (m0.dynamicFriction + m1.dynamicFriction);
  cp.m_combinedRestitution = 0.5f * (m0.bounciness + m1.bounciness);
  return true;
}

// The centre is rotated here but not scaled, so it has to arrive with any scale already applied.
btTransform WorldPose(const Collider& c, Vector3 center) {
  const Quaternion r = c.transform.Rotation();
  return btTransform(ToBt(r), ToBt(c.transform.Position() + r * center));
}

// Pose relative to the body's transform origin, not its centre of mass; Rebuild subtracts the
// centre of mass later. With no rotations, a body at (10,0,0), a collider at (12,0,0) and a centre
// of (0,1,0) give a local origin of (2,1,0).
btTransform LocalPose(const Collider& c, Vector3 center, const Transform& body) {
  const Quaternion inv = Quaternion::Inverse(body.Rotation());
  const Quaternion r = c.transform.Rotation();
  const Vector3 p = c.transform.Position() + r * center;
  return btTransform(ToBt(inv * r), ToBt(inv * (p - body.Position())));
}

// Constant-time removal that does not keep the list's order. It relies on item.index being the
// item's place in the list: removing A from [A,B,C] leaves [C,B] with C's index set to 0. Removing
// the last item just writes it onto itself before the pop.
template <class T>
void SwapRemove(std::vector<T*>& list, T& item) {
  const std::size_t i = item.index;
  list[i] = list.back();
  list[i]->index = i;
  list.pop_back();
}

// Null for static and parked colliders; Detach clears the body pointer, so a detached collider is
// not tied to its old body.
Rigidbody* BodyOf(const Collider& c) {
  const Collider::State& s = *c.Backend();
  return (s.role == Role::Child || s.role == Role::BodyTrigger) && s.body ? &s.body->owner : nullptr;
}

// Maps a Bullet object back to a collider. For a body, the compound's child index is also the
// index into `children`, because Rebuild adds the shapes in that order. An index outside the list,
// such as -1, falls back to the first child.
Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
  if (o->getUserIndex() == kBodyObject) {
    const auto* s = static_cast<const Rigidbody::State*>(o->getUserPointer());
    if (s->children.empty()) return nullptr;
    const std::size_t i = childIndex >= 0 && static_cast<std::size_t>(childIndex) < s->children.size()
                              ? static_cast<std::size_t>(childIndex)
                              : 0;
    return &s->children[i]->owner;
  }
  if (o->getUserIndex() == kColliderObject) return &static_cast<Collider::State*>(o->getUserPointer())->owner;
  return nullptr;
}

// Velocity of a collider's material at p as the step began.
Vector3 StartVelocity(const Collider& c, Vector3 p) {
  const Collider::State& s = *c.Backend();
  // Statics, body triggers and kinematic bodies count as standing still, so contact reports see
  // only the motion of dynamic bodies.
  if (s.role != Role::Child || !s.body || s.body->owner.IsKinematic()) return Vector3::Zero();
  // Linear velocity plus spin about the centre of mass, using the values PreStep saved. With v0
  // (0,0,5), w0 (0,2,0) and p one unit along x from com0, the spin adds (0,0,-2) and the result is
  // (0,0,3).
  return s.body->v0 + Vector3::Cross(s.body->w0, p - s.body->com0);
}

}  // namespace

// ---------------------------------------------------------------- world

PhysicsWorld::Impl::Impl(Engine& e) : engine(e) {
  // Gravity, drag and forces are integrated by us before each step (see PreStep).
  world.setGravity(btVector3(0, 0, 0));
  // Static pieces get their bounds refreshed when they move, not every step.
  world.setForceUpdateAllAabbs(false);
  // This hook is a Bullet global, shared by every world in the process. Bullet calls it for pairs
  // where an object carries CF_CUSTOM_MATERIAL_CALLBACK, which is why bodies, body triggers and
  // static pieces all set that flag.
  gContactAddedCallback = &CombineMaterials;
}

PhysicsWorld::Impl::~Impl() {
  // Bullet objects go before the world that holds them; components may outlive us.
  for (Collider::State* c : colliders) {
    // Colliders go first because Detach still reads the state of the body they belong to. The pair
    // lists need no pruning, as they die with the world.
    Detach(*c, false);
    c->world = nullptr;
  }
  for (Rigidbody::State* s : bodies) {
    RemoveFromWorld(*s);
    ClearCompound(*s);
    s->children.clear();
    s->triggers.clear();
    s->world = nullptr;
  }
}

// Registration only queues work, so it does not matter whether a body or its colliders come first
// in the object list. Shapes and compounds are built when the structure is next synced.
PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  // Components enabled before the world was added.
  for (GameObject* o : engine.Objects()) {
    if (o->IsDestroyPending()) continue;
    for (const auto& c : o->Components()) {
      if (!c->IsActiveAndEnabled()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
        impl_->AddBody(*rb);
      else if (auto* col = dynamic_cast<Collider*>(c.get()))
        impl_->AddCollider(*col);
    }
  }
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Of(const Engine& engine) { return engine.GetSystem<PhysicsWorld>(); }

Vector3 PhysicsWorld::Gravity() const { return impl_->gravity; }
// Read by PreStep, so a new value takes effect from the next step; Bullet's own gravity stays
// zero.
void PhysicsWorld::SetGravity(Vector3 g) { impl_->gravity = g; }

void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }

// RemoveBody and RemoveCollider return at once for components not registered here, so already
// disabled ones do no harm. Either order works: removing a body first only detaches its colliders,
// which are then removed in their own turn.
void PhysicsWorld::OnObjectDestroyed(GameObject& object) {
  for (const auto& c : object.Components()) {
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
      impl_->RemoveBody(*rb);
    else if (auto* col = dynamic_cast<Collider*>(c.get()))
      impl_->RemoveCollider(*col);
  }
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
  Rigidbody::State& s = *rb.Backend();
  if (s.world == this) return;
  s.world = this;
  s.index = bodies.size();
  bodies.push_back(&s);
  MarkDirty(s);
  // Colliders below the new body may have been static or tied to a body higher up, so they must
  // look up their owner again. Those not registered here are left alone, since AddCollider flags
  // them anyway.
  for (Collider* c : rb.gameObject.GetComponentsInChildren<Collider>())
    if (c->Backend()->world == this) c->Backend()->needsResolve = true;
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
  Rigidbody::State& s = *rb.Backend();
  if (s.world != this) return;
  // The body leaves the world before its compound is emptied, so Bullet does not hold a live body
  // whose shape is changing.
  RemoveFromWorld(s);
  ClearCompound(s);
  // Its colliders wait for whatever they belong to next (static if the body is gone for good).
  std::vector<Collider::State*> owned = s.children;
  // Works on a copy because Detach erases entries from `children` and `triggers` while the loop
  // runs.
  owned.insert(owned.end(), s.triggers.begin(), s.triggers.end());
  for (Collider::State* c : owned) {
    // Forgetting the pairs means no trigger exit is reported for the old arrangement, and contacts
    // found later count as new.
    Detach(*c, true);
    c->needsResolve = true;
    structureDirty = true;
  }
  s.children.clear();
  s.triggers.clear();
  SwapRemove(bodies, s);
  s.world = nullptr;
  // Stays dirty so that the compound is built afresh if the body is added again.
  s.dirty = true;
}

// Only registers and flags the collider; its shape, role and Bullet object are made in Resolve,
// once its owner can be looked up.
void PhysicsWorld::Impl::AddCollider(Collider& c) {
  Collider::State& s = *c.Backend();
  if (s.world == this) return;
  s.world = this;
  s.index = colliders.size();
  colliders.push_back(&s);
  s.needsResolve = true;
  structureDirty = true;
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
  Collider::State& s = *c.Backend();
  if (s.world != this) return;
  // Must run while the shape is still alive: the compound or the collision object points to it
  // until Detach has let go.
  Detach(s, true);
  SwapRemove(colliders, s);
  s.world = nullptr;
  s.shape.reset();
  // All bits set marks that nothing is built, so a comparison with a real shape version fails.
  s.builtShapeVersion = ~std::uint64_t{0};
}

// ---------------------------------------------------------------- structure

void PhysicsWorld::Impl::SyncStructureNow() {
  // Colliders come before bodies: Resolve fills each body's `children` and marks it dirty, and
  // Rebuild then sees the complete list. Five new colliders on one body therefore cost one
  // rebuild, not five.
  for (std::size_t i = 0; i < colliders.size(); ++i)
    if (colliders[i]->needsResolve) Resolve(*colliders[i]);
  for (Rigidbody::State* s : bodies)
    if (s->dirty) Rebuild(*s);
  structureDirty = false;
}

// Undoes whatever the current role set up and leaves the collider parked with no body. The shape
// itself is kept for the caller to replace or free. With `forget` false the last step's pairs
// survive, so a collider rebuilt while touching goes on as a stay instead of a second enter.
void PhysicsWorld::Impl::Detach(Collider::State& c, bool forget) {
  TreeChanged();
  switch (c.role) {
    case Role::Child: {
      Rigidbody::State& b = *c.body;
      std::erase(b.children, &c);
      // The compound's indices follow `children`; the body is rebuilt before anything reads it.
      RemoveFromWorld(b);
      ClearCompound(b);
      MarkDirty(b);
      break;
    }
    case Role::BodyTrigger:
      std::erase(c.body->triggers, &c);
      // Sibling triggers hold this object by pointer in their ignore lists, so it must be taken
      // out before it is freed below.
      for (Collider::State* t : c.body->triggers) t->object->setIgnoreCollisionCheck(c.object.get(), false);
      world.removeCollisionObject(c.object.get());
      c.object.reset();
      break;
    case Role::Static:
      world.removeCollisionObject(c.object.get());
      c.object.reset();
      break;
    case Role::Parked:
      break;
  }
  c.role = Role::Parked;
  c.body = nullptr;
  if (forget) ForgetPairs(&c.owner);
}

// Rebuilds one collider from scratch and picks its role: parked, body trigger, child of a
// compound, or static piece. Pairs are kept through the rebuild unless the collider ends up
// parked.
void PhysicsWorld::Impl::Resolve(Collider::State& c) {
  c.needsResolve = false;
  Collider& col = c.owner;
  // Has to come before the new shape is stored, because the old object or compound still points to
  // the old one.
  Detach(c, false);
  ShapeInfo info = BuildShape(col);
  c.shape = std::move(info.shape);
  if (c.shape) c.rayShape = RayShapeOf(*c.shape);
  c.center = info.center;
  c.volume = info.volume;
  c.unitInertia = info.unitInertia;
  c.builtShapeVersion = col.ShapeVersion();
  c.builtTrigger = col.isTrigger;
  // Hash of the whole transform chain, as a static piece needs; colliders on a body replace it
  // below with one that stops at the body.
  c.chainHash = ChainHash(col.transform, nullptr);
  Rigidbody* rb = col.AttachedRigidbody();
  // A collider whose body is not in this world stays parked rather than turning static, which
  // would leave an immovable piece where the body stood.
  if (!c.shape || (rb && rb->Backend()->world != this)) {
    ForgetPairs(&col);  // not simulated until its body comes back
    return;
  }
  if (rb) {
    Rigidbody::State& b = *rb->Backend();
    c.body = &b;
    c.chainHash = ChainHash(col.transform, &rb->transform);
    c.local = LocalPose(col, c.center, rb->transform);
    if (col.isTrigger) {
      // A trigger gets its own collision object because contact response is switched off per
      // object: inside the compound it would either push things or make the whole body pass
      // through them.
      c.role = Role::BodyTrigger;
      c.object = std::make_unique<btCollisionObject>();
      c.object->setCollisionShape(c.shape.get());
      c.object->setUserPointer(&c);
      c.object->setUserIndex(kColliderObject);
      c.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                  btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
      // The trigger overlaps its own body and often its sibling triggers, so those pairs are
      // ignored and parts of one body do not report each other.
      c.object->setIgnoreCollisionCheck(&b.body, true);
      for (Collider::State* t : b.triggers) {
        c.object->setIgnoreCollisionCheck(t->object.get(), true);
        t->object->setIgnoreCollisionCheck(c.object.get(), true);
      }
      b.triggers.push_back(&c);
      // Placed before it is added, so the first bounds come from this pose. If the body is itself
      // awaiting Rebuild, PlaceFromTransform places its triggers again there.
      PlaceBodyTriggers(b);
      world.addCollisionObject(c.object.get(), kGroupBodyTrigger, kMaskAll);
      c.object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      c.role = Role::Child;
      b.children.push_back(&c);
      // Taken out now because the compound no longer matches `children`; the body loop in
      // SyncStructureNow puts it back.
      RemoveFromWorld(b);
      ClearCompound(b);
      MarkDirty(b);
    }
    return;
  }
  c.role = Role::Static;
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setUserPointer(&c);
  c.object->setUserIndex(kColliderObject);
  // Needs the shape and object from above, and runs before the object is added so that it enters
  // the broadphase at the right place.
  PlacePiece(c);
  int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (col.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  c.object->setCollisionFlags(flags);
  if (col.isTrigger)
    world.addCollisionObject(c.object.get(), kGroupStaticTrigger, kMaskStaticTrigger);
  else
    world.addCollisionObject(c.object.get(), kGroupStatic, kMaskStatic);
  // Bounds are refreshed by hand when it moves.
  c.object->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::ClearCompound(Rigidbody::State& s) {
  // Runs from the end because Bullet fills a removed slot with the last child; this way no child
  // is moved.
  for (int i = s.compound.getNumChildShapes() - 1; i >= 0; --i) s.compound.removeChildShapeByIndex(i);
}

// Recomputes mass data, shape, flags and pose as one unit. The body is outside the world
// throughout and goes back in only after it has been placed.
void PhysicsWorld::Impl::Rebuild(Rigidbody::State& s) {
  RemoveFromWorld(s);
  ClearCompound(s);

  // Mass data from the colliders, uniform density: centroid, then inertia about it.
  float volume = 0;
  Vector3 weighted;
  for (const Collider::State* c : s.children) {
    volume += c->volume;
    weighted += FromBt(c->local.getOrigin()) * c->volume;
  }
  const std::size_t n = s.children.size();
  Vector3 centroid;
  // Volumes 1 and 3 at x = 0 and x = 4 give a centroid at x = 3. When all volumes are zero the
  // children weigh the same, which also avoids dividing by zero.
  if (volume > 0) {
    centroid = weighted / volume;
  } else if (n > 0) {
    for (const Collider::State* c : s.children) centroid += FromBt(c->local.getOrigin()) / static_cast<float>(n);
  }
  float tensor[3][3] = {};
  for (const Collider::State* c : s.children) {
    // The shares add up to 1, so the tensor is per unit of mass and ApplyMassProps can scale it
    // without another rebuild.
    const float m = volume > 0 ? c->volume / volume : 1.0f / static_cast<float>(n);
    const btMatrix3x3& r = c->local.getBasis();
    const Vector3 d = FromBt(c->local.getOrigin()) - centroid;
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) {
        float own = 0;
        // Turns the child's diagonal inertia into the body's axes: R * I * transpose(R).
        for (int l = 0; l < 3; ++l) own += r[j][l] * c->unitInertia[l] * r[k][l];
        // Parallel axis term. A child holding half the mass, 2 units along y from the centroid,
        // adds 0.5 * 4 = 2 about x and z and nothing about y.
        const float shift = (j == k ? d.SqrMagnitude() : 0.0f) - d[j] * d[k];
        tensor[j][k] += m * (own + shift);
      }
  }
  // Bullet takes inertia as one value per local axis, so only the diagonal is passed on. A body
  // without colliders gets 1 on each axis.
  s.unitInertia = n > 0 ? Vector3(tensor[0][0], tensor[1][1], tensor[2][2]) : Vector3::One();
  // A centre set by the user moves the pivot only; the inertia above stays the one about the
  // centroid.
  s.com = s.comSet ? s.userCom : centroid;

  for (const Collider::State* c : s.children) {
    btTransform child = c->local;
    // A Bullet body's origin is its centre of mass, so the children shift back by it. With a
    // centre of mass at (0,1,0), a child at the transform's origin sits at (0,-1,0).
    child.setOrigin(c->local.getOrigin() - ToBt(s.com));
    s.compound.addChildShape(child, c->shape.get());
  }
  ApplyMassProps(s);
  ApplyConstraints(s);
  s.dirty = false;
  // Comes after `com` is final, since the pose depends on it, and before AddToWorld, so the body
  // enters with correct bounds.
  PlaceFromTransform(s);
  AddToWorld(s);
}

void PhysicsWorld::Impl::ApplyMassProps(Rigidbody::State& s) {
  int flags = s.body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (s.owner.IsKinematic()) {
    s.body.setMassProps(0, btVector3(0, 0, 0));
    // Mass 0 makes Bullet call it static; a kinematic body must stay awake to meet triggers.
    flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    // The floor keeps a zero or negative mass from reaching Bullet, where zero would mean
    // immovable.
    const float m = std::max(s.owner.mass, 1e-7f);
    s.body.setMassProps(m, ToBt(s.unitInertia * m));
    flags &= ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  // Written after setMassProps, which changes the static flag on its own.
  s.body.setCollisionFlags(flags);
  s.body.setFlags(0);  // no gyroscopic term: angular motion is integrated plainly
  // setMassProps changes only the local inertia; PreStep reads the world-space tensor soon after
  // and would otherwise see the old one.
  s.body.updateInertiaTensor();
  // Stores the mass as set, not the clamped one, so that PreStep does not find a difference on
  // each step for a mass below the floor.
  s.builtMass = s.owner.mass;
}

void PhysicsWorld::Impl::ApplyConstraints(Rigidbody::State& s) {
  // A set bit turns into a factor of 0 on that world axis: freezing only position Y gives (1,0,1).
  // PreStep multiplies velocities by these factors, and Bullet's solver applies them to its
  // impulses.
  const std::uint32_t k = s.owner.constraints;
  auto free = [k](std::uint32_t bit) { return (k & bit) ? 0.0f : 1.0f; };
  s.body.setLinearFactor(btVector3(free(FreezePositionX), free(FreezePositionY), free(FreezePositionZ)));
  s.body.setAngularFactor(btVector3(free(FreezeRotationX), free(FreezeRotationY), free(FreezeRotationZ)));
  s.builtConstraints = k;
}

void PhysicsWorld::Impl::AddToWorld(Rigidbody::State& s) {
  TreeChanged();
  s.rayPosesVersion = ~std::uint64_t{0};  // it may come from another world
  if (s.inWorld) return;
  // Group and mask are fixed when the body is added, so a body that changes between kinematic and
  // dynamic has to leave and enter again.
  if (s.owner.IsKinematic())
    world.addRigidBody(&s.body, kGroupKinematic, kMaskKinematic);
  else
    world.addRigidBody(&s.body, kGroupDynamic, kMaskAll);
  s.body.setGravity(btVector3(0, 0, 0));
  // PreStep applies drag itself; damping here would slow the body twice.
  s.body.setDamping(0, 0);
  // Sleeping bodies ignore forces; cars must never sleep.
  s.body.forceActivationState(DISABLE_DEACTIVATION);
  s.inWorld = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(Rigidbody::State& s) {
  TreeChanged();
  if (!s.inWorld) return;
  world.removeRigidBody(&s.body);
  s.inWorld = false;
}

void PhysicsWorld::Impl::PlaceFromTransform(Rigidbody::State& s) {
  TreeChanged();
  const Transform& t = s.owner.transform;
  const Quaternion q = t.Rotation();
  // The transform marks the object's origin while Bullet wants the centre of mass, so the offset
  // is rotated and added. WriteBack does the reverse.
  const btTransform pose(ToBt(q), ToBt(t.Position() + q * s.com));
  // Sets the previous pose too, so the old place leaves the bounds and no motion is implied.
  s.body.setCenterOfMassTransform(pose);
  s.body.setInterpolationWorldTransform(pose);
  // Remembers the chain as placed, so the next PreStep does not take this pose for a move by game
  // code.
  s.poseHash = ChainHash(t, nullptr);
  // Rebuild calls this before the body is added, when it has no broadphase entry to update yet.
  if (s.inWorld) world.updateSingleAabb(&s.body);
  PlaceBodyTriggers(s);
}

void PhysicsWorld::Impl::PlacePiece(Collider::State& c) {
  c.object->setWorldTransform(WorldPose(c.owner, c.center));
  c.unrotatedBox = UnrotatedBox(c.rayShape, c.object->getWorldTransform());
}

void PhysicsWorld::Impl::PlaceBodyTriggers(Rigidbody::State& s) {
  if (s.triggers.empty()) return;
  btTransform base = s.body.getCenterOfMassTransform();
  // Steps back from the centre of mass to the transform's origin, because each trigger's local
  // pose is relative to that origin.
  base.setOrigin(base.getOrigin() - base.getBasis() * ToBt(s.com));
  for (Collider::State* t : s.triggers) t->object->setWorldTransform(base * t->local);
}

// ---------------------------------------------------------------- step

void PhysicsWorld::Impl::PollColliders() {
  for (Collider::State* c : colliders) {
    // A parked collider has no body, and the code below would read it.
    if (c->role == Role::Parked) continue;
    const Collider& col = c->owner;
    // A change of shape or of the trigger flag needs a new object or role, so moving the old one
    // is not enough.
    if (col.ShapeVersion() != c->builtShapeVersion || col.isTrigger != c->builtTrigger) {
      c->needsResolve = true;
      structureDirty = true;
      continue;
    }
    // For colliders on a body the chain stops at the body: driving the body around leaves the hash
    // alone, while shifting a collider within it changes the hash.
    const Transform* stop = c->role == Role::Static ? nullptr : &c->body->owner.transform;
    const std::uint64_t hash = ChainHash(col.transform, stop);
    if (hash == c->chainHash) continue;
    // The cheap path is only for pieces that are still static; one that has been moved under a
    // body must be resolved to join it.
    if (c->role == Role::Static && !col.AttachedRigidbody()) {
      // A moved static piece: new pose and bounds, same contacts bookkeeping.
      c->chainHash = hash;
      TreeChanged();
      PlacePiece(*c);
      // Static pieces sleep, so no later pass would refresh these bounds.
      world.updateSingleAabb(c->object.get());
      continue;
    }
    // The collider moved relative to its body or changed parent, which affects the compound and
    // the mass data, so it is resolved again.
    c->needsResolve = true;
    structureDirty = true;
  }
}

void PhysicsWorld::Impl::PreStep(Rigidbody::State& s, float dt) {
  if (!s.inWorld) return;
  Rigidbody& rb = s.owner;
  // The stored hash dates from the last WriteBack or placement, so a difference means something
  // else moved the transform, and that pose wins over Bullet's. Velocity is kept.
  if (ChainHash(rb.transform, nullptr) != s.poseHash)
    PlaceFromTransform(s);  // moved by game code
  else
    PlaceBodyTriggers(s);  // follow the last step's motion
  if (rb.constraints != s.builtConstraints) ApplyConstraints(s);
  // Read after any placement, so that the contact velocities use the pose the step starts from.
  s.com0 = FromBt(s.body.getCenterOfMassPosition());
  if (rb.IsKinematic()) {
    // Forces queued on a kinematic body are dropped, not saved up for the moment it turns dynamic.
    s.pending = false;
    s.force = s.accel = s.linImpulse = s.dv = Vector3::Zero();
    s.torque = s.angAccel = s.angImpulse = s.dw = Vector3::Zero();
    s.v0 = s.w0 = Vector3::Zero();
    return;
  }
  // Must precede the use of the inverse mass and inertia below.
  if (rb.mass != s.builtMass) ApplyMassProps(s);
  btVector3 v = s.body.getLinearVelocity();
  btVector3 w = s.body.getAngularVelocity();
  // Saved before forces and gravity are added: collision reports give the speed before the step,
  // not after the solver has stopped the bodies.
  s.v0 = FromBt(v);
  s.w0 = FromBt(w);
  if (s.pending) {
    const float invMass = s.body.getInvMass();
    // Forces and impulses are divided by mass, accelerations and velocity changes are not. With
    // mass 2 and dt 0.02, a force of 100 adds 1 and an impulse of 4 adds 2, so the speed rises by
    // 3.
    v += ToBt((s.force * dt + s.linImpulse) * invMass + s.accel * dt + s.dv);
    w += s.body.getInvInertiaTensorWorld() * ToBt(s.torque * dt + s.angImpulse) + ToBt(s.angAccel * dt + s.dw);
    s.pending = false;
    s.force = s.accel = s.linImpulse = s.dv = Vector3::Zero();
    s.torque = s.angAccel = s.angImpulse = s.dw = Vector3::Zero();
  }
  if (rb.useGravity) v += ToBt(gravity * dt);
  // Applied after all the additions, so neither gravity nor a queued force can move a frozen axis.
  v *= s.body.getLinearFactor();
  w *= s.body.getAngularFactor();
  // Drag 0.5 at dt 0.02 keeps 0.99 of the speed. Drag 100 would give a factor of -1; the clamp
  // makes it 0, so the body stops instead of reversing.
  v *= std::clamp(1.0f - rb.drag * dt, 0.0f, 1.0f);
  w *= std::clamp(1.0f - rb.angularDrag * dt, 0.0f, 1.0f);
  // A negative limit counts as zero. Above the limit the spin is scaled and keeps its axis: a
  // speed of 10 with a limit of 7 is multiplied by 0.7.
  const float maxW = std::max(0.0f, rb.maxAngularVelocity);
  const float speed = w.length();
  if (speed > maxW) w *= speed > 0 ? maxW / speed : 0.0f;
  s.body.setLinearVelocity(v);
  s.body.setAngularVelocity(w);
}

void PhysicsWorld::Impl::WriteBack(Rigidbody::State& s) {
  const btTransform& t = s.body.getCenterOfMassTransform();
  const Quaternion q = FromBt(t.getRotation());
  Transform& tr = s.owner.transform;
  tr.SetPositionAndRotation(FromBt(t.getOrigin()) - q * s.com, q);
  // Taken after the transform is written, so the step's own motion is not mistaken for a move by
  // game code.
  s.poseHash = ChainHash(tr, nullptr);
}

void PhysicsWorld::Impl::Step(float dt) {
  // The order matters: polling flags what changed, syncing rebuilds it, and only then are
  // velocities prepared on bodies whose mass and pose are current.
  PollColliders();
  SyncStructure();
  for (Rigidbody::State* s : bodies) PreStep(*s, dt);
  // The resting set changes in a step only by Bullet's broadphase: it optimises the set while
  // m_fixedleft is above zero (and sets it so whenever pieces come to rest), and moves a piece
  // out of it when its bounds change, which leaves the set smaller unless another came to rest.
  const btDbvtBroadphase& bp = broadphase;
  const int fixedLeft = bp.m_fixedleft, resting = bp.m_sets[1].m_leaves;
  // Zero substeps makes Bullet advance by exactly dt in one go, with no time carried over between
  // calls.
  world.stepSimulation(dt, 0);
  // Kinematic bodies are skipped because their transform leads and Bullet follows.
  for (Rigidbody::State* s : bodies)
    if (s->inWorld && !s->owner.IsKinematic()) WriteBack(*s);
  // Fresh bounds for queries made before the next step.
  world.updateAabbs();
  ++treeVersion;
  if (fixedLeft > 0 || bp.m_fixedleft > 0 || bp.m_sets[1].m_leaves != resting) ++restingSetVersion;
  // All reports are gathered before the first callback runs, since a callback may change the world
  // the manifolds belong to.
  CollectContacts();
  DispatchEvents();
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::Impl::CollectContacts() {
  triggerPairs.clear();
  collisionPairs.clear();
  collisionSides.clear();
  scratchContacts.clear();
  scratchOwners.clear();
  events.clear();
  eventContacts.clear();

  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
    std::size_t lastPair = ~std::size_t{0};
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      const float d = pt.getDistance();
      // Triggers need real overlap, while solid contacts also count within a small gap, as Bullet
      // keeps points that are close but not touching.
      if (trigger ? d > 0 : d > kCollisionSkin) continue;
      Collider* a = ColliderOf(o0, pt.m_index0);
      Collider* b = ColliderOf(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      // Ordered by address, so A against B and B against A give the same key.
      const PairKey key = a < b ? PairKey{a, b} : PairKey{b, a};
      if (trigger) {
        if (std::find(triggerPairs.begin(), triggerPairs.end(), key) == triggerPairs.end()) triggerPairs.push_back(key);
        continue;
      }
      // Neighbouring points often share a pair, so the last one is tried before searching. A pair
      // may also span several manifolds, which the search joins into one entry.
      if (lastPair == ~std::size_t{0} || !(collisionPairs[lastPair] == key)) {
        const auto it = std::find(collisionPairs.begin(), collisionPairs.end(), key);
        lastPair = static_cast<std::size_t>(it - collisionPairs.begin());
        if (it == collisionPairs.end()) {
          collisionPairs.push_back(key);
          collisionSides.push_back(a);  // side A of the reports: body 0 of the first manifold seen
        }
      }
      // Bullet's normal points from body 1 towards body 0.
      const bool flip = collisionSides[lastPair] != a;
      ContactPoint cp;
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      cp.normal = FromBt(flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
      cp.separation = d;
      cp.thisCollider = flip ? b : a;
      cp.otherCollider = flip ? a : b;
      scratchContacts.push_back(cp);
      scratchOwners.push_back(lastPair);
    }
  }

  // Triggers: exits (in last step's order), then enters (in discovery order).
  sortedTriggers.assign(triggerPairs.begin(), triggerPairs.end());
  std::sort(sortedTriggers.begin(), sortedTriggers.end());
  // An exit is a pair from the last step that is missing now. Colliders removed in between had
  // their pairs dropped by ForgetPairs, so they do not show up here.
  for (const PairKey& k : lastTriggerPairs)
    if (!std::binary_search(sortedTriggers.begin(), sortedTriggers.end(), k))
      events.push_back({EventKind::TriggerExit, k.a, k.b, 0, 0, {}});
  for (const PairKey& k : triggerPairs)
    if (!std::binary_search(sortedLastTriggers.begin(), sortedLastTriggers.end(), k))
      events.push_back({EventKind::TriggerEnter, k.a, k.b, 0, 0, {}});
  // Swapped only after both comparisons, which need the old lists; the stale contents left in
  // triggerPairs are cleared on the next collection.
  std::swap(lastTriggerPairs, triggerPairs);
  std::swap(sortedLastTriggers, sortedTriggers);

  // Collisions: group the points by pair (stable), then one report per pair.
  const std::size_t pairs = collisionPairs.size();
  // Counting sort. Points owned by pairs 0, 1, 0 give counts [0,2,1] and then starts [0,2,3]: pair
  // 0 takes slots 0 and 1, pair 1 takes slot 2. The extra last entry lets each count be read as a
  // difference.
  pairStarts.assign(pairs + 1, 0);
  for (std::size_t owner : scratchOwners) pairStarts[owner + 1]++;
  for (std::size_t k = 0; k < pairs; ++k) pairStarts[k + 1] += pairStarts[k];
  eventContacts.resize(scratchContacts.size());
  // A second copy serves as write positions that advance, leaving pairStarts intact for the
  // reports.
  pairFill.assign(pairStarts.begin(), pairStarts.end() - 1);
  for (std::size_t i = 0; i < scratchContacts.size(); ++i)
    eventContacts[pairFill[scratchOwners[i]]++] = scratchContacts[i];
  for (std::size_t k = 0; k < pairs; ++k) {
    Collider* a = collisionSides[k];
    Collider* b = collisionPairs[k].a == a ? collisionPairs[k].b : collisionPairs[k].a;
    const std::size_t first = pairStarts[k], count = pairStarts[k + 1] - first;
    Vector3 p;
    // The count is at least 1, because a pair is listed only when one of its points is stored.
    for (std::size_t i = first; i < first + count; ++i) p += eventContacts[i].point / static_cast<float>(count);
    const bool stay = std::binary_search(sortedLastCollisions.begin(), sortedLastCollisions.end(), collisionPairs[k]);
    // The velocity is that of side A relative to side B, measured at the mean contact point.
    events.push_back({stay ? EventKind::CollisionStay : EventKind::CollisionEnter, a, b, first, count,
                      StartVelocity(*a, p) - StartVelocity(*b, p)});
  }
  std::swap(lastCollisionPairs, collisionPairs);
  sortedLastCollisions.assign(lastCollisionPairs.begin(), lastCollisionPairs.end());
  std::sort(sortedLastCollisions.begin(), sortedLastCollisions.end());
}

// Keeps pointers to departed colliders out of later exit reports. The plain and sorted lists must
// change together, and erasing keeps the order, so the binary searches still work.
void PhysicsWorld::Impl::ForgetPairs(const Collider* c) {
  auto involves = [c](const PairKey& k) { return k.a == c || k.b == c; };
  std::erase_if(lastTriggerPairs, involves);
  std::erase_if(sortedLastTriggers, involves);
  std::erase_if(lastCollisionPairs, involves);
  std::erase_if(sortedLastCollisions, involves);
}

// Calls each active component of one object, working from a snapshot because callbacks can change
// the component list. Before the first call the snapshot is current; after it, each pointer is
// looked up in a fresh list before it is used.
template <class Call>
void PhysicsWorld::Impl::DeliverToObject(GameObject& o, Call& call) {
  if (o.IsDestroyPending() || !o.ActiveInHierarchy()) return;
  const std::vector<Component*> targets = o.GetComponents<Component>();
  bool called = false;
  for (Component* c : targets) {
    if (called) {
      // An earlier callback may have destroyed this one; destroyed components leave the list.
      const std::vector<Component*> live = o.GetComponents<Component>();
      if (std::find(live.begin(), live.end(), c) == live.end()) continue;
    }
    if (o.IsDestroyPending() || !c->IsActiveAndEnabled()) continue;
    call(*c);
    called = true;
  }
}

// Tells the collider's own object first, then the object holding its body if that is a different
// one. Scripts on the body thus hear about colliders on child objects, and a shared object is not
// told twice.
template <class Call>
void PhysicsWorld::Impl::DeliverTo(Collider& c, Call&& call) {
  Rigidbody* rb = BodyOf(c);
  DeliverToObject(c.gameObject, call);
  if (rb && &rb->gameObject != &c.gameObject) DeliverToObject(rb->gameObject, call);
}

void PhysicsWorld::Impl::DispatchEvents() {
  // Events were collected before any callback ran, so each one is checked again: a collider that
  // has since been disabled, parked or taken out of this world gets no report.
  auto live = [this](const Collider* c) {
    const Collider::State& s = *c->Backend();
    return s.world == this && s.role != Role::Parked && c->IsActiveAndEnabled();
  };
  // Callbacks may enable, disable or destroy anything; the event list itself is only ours.
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event e = events[i];
    if (!live(e.a) || !live(e.b)) continue;
    switch (e.kind) {
      case EventKind::TriggerEnter:
        DeliverTo(*e.a, [&](Component& c) { c.OnTriggerEnter(*e.b); });
        // Side A's callbacks may have disabled either collider, so both are checked again before
        // side B hears of it.
        if (live(e.a) && live(e.b)) DeliverTo(*e.b, [&](Component& c) { c.OnTriggerEnter(*e.a); });
        break;
      case EventKind::TriggerExit:
        DeliverTo(*e.a, [&](Component& c) { c.OnTriggerExit(*e.b); });
        if (live(e.a) && live(e.b)) DeliverTo(*e.b, [&](Component& c) { c.OnTriggerExit(*e.a); });
        break;
      case EventKind::CollisionEnter:
      case EventKind::CollisionStay: {
        const bool enter = e.kind == EventKind::CollisionEnter;
        for (int side = 0; side < 2; ++side) {
          // This leaves the loop over the sides; the remaining events are still delivered.
          if (side == 1 && !(live(e.a) && live(e.b))) break;
          Collider* self = side == 0 ? e.a : e.b;
          Collider* other = side == 0 ? e.b : e.a;
          // One shared object is refilled for each side, so a callback that wants to keep contacts
          // has to copy them.
          Collision& col = scratchCollision;
          col.collider = other;
          col.gameObject = &other->gameObject;
          col.rigidbody = BodyOf(*other);
          col.transform = &other->transform;
          // The stored velocity is A relative to B, so side B receives it negated.
          col.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
          col.contacts.assign(eventContacts.begin() + static_cast<std::ptrdiff_t>(e.firstContact),
                              eventContacts.begin() + static_cast<std::ptrdiff_t>(e.firstContact + e.contactCount));
          // Side B sees the contact mirrored, so that the normal still points towards the
          // receiver's own collider. Only this copy changes; eventContacts keeps side A's view.
          if (side == 1)
            for (ContactPoint& cp : col.contacts) {
              cp.normal = -cp.normal;
              std::swap(cp.thisCollider, cp.otherCollider);
            }
          if (enter)
            DeliverTo(*self, [&](Component& c) { c.OnCollisionEnter(col); });
          else
            DeliverTo(*self, [&](Component& c) { c.OnCollisionStay(col); });
        }
        break;
      }
    }
  }
}

}  // namespace sl
