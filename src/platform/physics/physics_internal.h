#pragma once
// Backend state behind physics.h. Only the physics .cpp files include this (it pulls in Bullet).
//
// Layout: every dynamic or kinematic body is one btRigidBody whose shape is a btCompoundShape with
// one child per non-trigger collider, offset so that the body origin is the centre of mass. Static
// colliders and all triggers are standalone btCollisionObjects. Collision objects point back to
// their state through the user pointer, with the user index telling which kind it is; every
// collider's btCollisionShape points back to its Collider.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/physics.h"

namespace sl {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

namespace physics_detail {

// What a btCollisionObject's user pointer is.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

// Collision groups. Static pieces never pair with each other or with kinematic bodies; triggers
// pair with anything that moves.
constexpr int kGroupDynamic = 1 << 0;
constexpr int kGroupStatic = 1 << 1;
constexpr int kGroupKinematic = 1 << 2;
constexpr int kGroupStaticTrigger = 1 << 3;
constexpr int kGroupBodyTrigger = 1 << 4;
constexpr int kMaskAll = -1;
constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger;
constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;

// A collision counts as touching within this gap; triggers need a real overlap.
constexpr float kCollisionSkin = 0.01f;

enum class Role {
  Parked,       // registered but not simulated (no shape, or its body is disabled)
  Child,        // a child of its body's compound
  Static,       // standalone static collision object (solid or trigger)
  BodyTrigger,  // standalone trigger that follows its body
};

// Hash of the poses along a transform's parent chain (stop excluded): changes whenever any of
// them is set by game code or the chain itself changes.
std::uint64_t ChainHash(const Transform& t, const Transform* stop);

// Shape of a collider in its object's frame, scale applied.
struct ShapeInfo {
  std::unique_ptr<btCollisionShape> shape;
  Vector3 center;  // in the object's frame, scaled
  float volume = 0;
  Vector3 unitInertia;  // per kg, about the shape's centre, in the object's axes
};
ShapeInfo BuildShape(const Collider& c);

// What a ray test reads of a shape, taken once when the shape is built (the same values Bullet's
// getters give: a box's half extents with its margin, a capsule's axis, half height and radius).
struct RayShape {
  int type = INVALID_SHAPE_PROXYTYPE;
  btVector3 half{0, 0, 0};
  float radius = 0;
  float halfHeight = 0;
  int axis = 1;
};
RayShape RayShapeOf(const btCollisionShape& shape);
// Whether rays may test the shape at this pose as an axis-aligned box (see raycast.cpp).
bool UnrotatedBox(const RayShape& shape, const btTransform& pose);

// A body's compound. Bullet asks for its bounds at the pose the step starts from, at the pose it
// predicts, and (for queries) at the pose it ends at, which is mostly the predicted one: the last
// answer is kept with everything it is worked out from, so the same question gets it again.
class CompoundShape : public btCompoundShape {
 public:
  CompoundShape() : btCompoundShape(false, 0) {}
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;

 private:
  struct Memo {
    btTransform pose;
    btVector3 localMin, localMax;
    btScalar margin = 0;
    bool empty = false;
  };
  bool Matches(const btTransform& t) const;
  mutable Memo memo_;
  mutable bool memoSet_ = false;
  mutable btVector3 min_, max_;
};

// The dynamics world with the step's repeated work cut where it would give the same bits again:
// damping of zero (a factor of exactly 1) is not applied, predictive contacts are not predicted for
// bodies without a swept-motion threshold (none of ours has one), and a body whose pose and
// velocities the solver left bit for bit as they were predicted from moves to the predicted pose
// without integrating again; bounds are not taken twice at one pose. Anything else (a threshold,
// speculative restitution, a body flung too far) takes Bullet's own path.
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override;  // in the step, and by the world after it for queries

 protected:
  void predictUnconstraintMotion(btScalar dt) override;
  void createPredictiveContacts(btScalar dt) override;
  void integrateTransforms(btScalar dt) override;

 private:
  void UpdateAabb(btCollisionObject& o);
  bool AnySwept() const;
  struct Prediction {
    const btRigidBody* body = nullptr;
    btTransform from;
    btVector3 v, w;
    btScalar dt = 0;
    btTransform to;
  };
  std::vector<Prediction> predictions_;  // per m_nonStaticRigidBodies entry, this step's
};

}  // namespace physics_detail

struct Collider::State {
  explicit State(Collider& c) : owner(c) {}
  Collider& owner;
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  std::size_t index = 0;                // in world->colliders

  physics_detail::Role role = physics_detail::Role::Parked;
  Rigidbody::State* body = nullptr;  // for Child and BodyTrigger
  bool needsResolve = true;

  std::unique_ptr<btCollisionShape> shape;
  physics_detail::RayShape rayShape;          // of `shape`
  std::unique_ptr<btCollisionObject> object;  // Static and BodyTrigger
  std::uint64_t builtShapeVersion = ~std::uint64_t{0};
  bool builtTrigger = false;
  std::uint64_t chainHash = 0;
  bool unrotatedBox = false;  // Static: UnrotatedBox of its shape and pose

  // Pose of the shape in the body object's frame (Child, BodyTrigger), and mass data.
  btTransform local = btTransform::getIdentity();
  Vector3 center;
  float volume = 0;
  Vector3 unitInertia;
};

struct Rigidbody::State {
  explicit State(Rigidbody& rb);
  Rigidbody& owner;
  PhysicsWorld::Impl* world = nullptr;  // set while registered
  std::size_t index = 0;                // in world->bodies

  physics_detail::CompoundShape compound;  // before body: the body points at it
  btRigidBody body;
  std::vector<Collider::State*> children;  // compound child i is children[i]
  std::vector<Collider::State*> triggers;

  bool inWorld = false;
  bool dirty = true;  // compound or mass data must be rebuilt
  Vector3 com;        // local centre of mass in use
  Vector3 userCom;
  bool comSet = false;
  Vector3 unitInertia{1, 1, 1};
  float builtMass = -1;
  std::uint32_t builtConstraints = ~0u;
  std::uint64_t poseHash = 0;

  // Pending forces, world frame, consumed by the next step.
  bool pending = false;
  Vector3 force, accel, linImpulse, dv;
  Vector3 torque, angAccel, angImpulse, dw;

  // Motion the last step started from (contact reports).
  Vector3 v0, w0, com0;

  // World poses of the compound's children as rays last needed them, good while the world's
  // treeVersion is rayPosesVersion.
  std::vector<btTransform> rayPoses;
  std::uint64_t rayPosesVersion = ~std::uint64_t{0};
};

struct PhysicsWorld::Impl {
  explicit Impl(Engine& e);
  ~Impl();

  Engine& engine;
  // Bullet's default pools hold 4,096 manifolds and algorithms, written through at every world's
  // birth (fresh pages each); a race has at most four manifolds at once, and more than the pool
  // holds come from the heap, so results are the same.
  btDefaultCollisionConfiguration config{PoolSizes()};
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
  }
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  physics_detail::StepWorld world{&dispatcher, &broadphase, &solver, &config};
  Vector3 gravity{0, -9.81f, 0};

  std::vector<Rigidbody::State*> bodies;
  std::vector<Collider::State*> colliders;
  bool structureDirty = false;

  // Registration (component enable/disable/destroy).
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);

  // Brings the backend up to date with registrations and dirty bodies.
  void SyncStructure() {
    if (structureDirty) SyncStructureNow();
  }
  void SyncStructureNow();
  void Resolve(Collider::State& c);
  void Detach(Collider::State& c, bool forgetPairs);
  void ClearCompound(Rigidbody::State& s);
  void Rebuild(Rigidbody::State& s);
  void ApplyMassProps(Rigidbody::State& s);
  void ApplyConstraints(Rigidbody::State& s);
  void AddToWorld(Rigidbody::State& s);
  void RemoveFromWorld(Rigidbody::State& s);
  void PlaceFromTransform(Rigidbody::State& s);  // teleport to the object's pose
  void PlaceBodyTriggers(Rigidbody::State& s);
  void PlacePiece(Collider::State& c);  // a static piece's pose, from its transform
  void MarkDirty(Rigidbody::State& s) {
    s.dirty = true;
    structureDirty = true;
  }

  void Step(float dt);
  void PollColliders();
  void PreStep(Rigidbody::State& s, float dt);
  void WriteBack(Rigidbody::State& s);

  // Contacts.
  struct PairKey {
    Collider* a = nullptr;
    Collider* b = nullptr;
    friend bool operator==(const PairKey& x, const PairKey& y) { return x.a == y.a && x.b == y.b; }
    friend bool operator<(const PairKey& x, const PairKey& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
  };
  enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter, CollisionStay };
  struct Event {
    EventKind kind;
    Collider* a;
    Collider* b;
    std::size_t firstContact = 0, contactCount = 0;  // into eventContacts, a's view
    Vector3 relativeVelocity;                        // a minus b
  };
  // Pairs touching after the last step (discovery order, and sorted for look-ups); the working
  // lists are kept between steps so that steady state allocates nothing.
  std::vector<PairKey> triggerPairs, sortedTriggers, lastTriggerPairs, sortedLastTriggers;
  std::vector<PairKey> collisionPairs, lastCollisionPairs, sortedLastCollisions;
  std::vector<Collider*> collisionSides;  // per collision pair: the side reported as "a"
  std::vector<ContactPoint> scratchContacts;
  std::vector<std::size_t> scratchOwners, pairStarts, pairFill;
  std::vector<Event> events;
  std::vector<ContactPoint> eventContacts;
  Collision scratchCollision;

  void CollectContacts();
  void DispatchEvents();
  void ForgetPairs(const Collider* c);
  template <class Call>
  void DeliverTo(Collider& c, Call&& call);
  template <class Call>
  void DeliverToObject(GameObject& o, Call& call);

  // Rises whenever a collision object may have moved, changed shape or joined or left the
  // broadphase trees: every step, every structural change, every teleport. Whatever rays keep
  // between queries is good only while it holds still, so code that moves a collision object or
  // touches the broadphase by hand (outside Step, Detach, Add/RemoveFromWorld, PlaceFromTransform)
  // must call TreeChanged too.
  std::uint64_t treeVersion = 0;
  void TreeChanged() {
    ++treeVersion;
    ++restingSetVersion;
  }
  // Rises with treeVersion, except for a step that left the broadphase's resting set (pieces that
  // have not moved for a while, m_sets[1]) as it was: see Step.
  std::uint64_t restingSetVersion = 0;

  // Queries. A small tree's leaves that a ray could hit, in the order of Bullet's walk, are
  // listed once per treeVersion (the resting set's once per restingSetVersion); a big tree is
  // walked per ray on a kept stack.
  struct RayTarget {
    btVector3 bounds[2];  // the leaf's volume, min and max
    const btCollisionObject* object;
    const bool* trigger;               // the piece's isTrigger, read at each ray; false for a body
    Collider::State* piece = nullptr;  // a static piece, or
    Rigidbody::State* body = nullptr;  // a body
  };
  std::vector<RayTarget> rayTargets[2];  // per broadphase set
  bool rayListed[2] = {false, false};    // whether the set's leaves are listed
  std::uint64_t rayTargetsVersion = ~std::uint64_t{0};
  std::uint64_t rayRestingVersion = ~std::uint64_t{0};  // restingSetVersion of rayTargets[1]
  std::vector<const btDbvtNode*> rayStack;
  // The last ray's direction as given and what was worked out from it: a car's wheels cast along
  // the same axis one after the other.
  struct RayDirection {
    Vector3 given, unit;
    btVector3 inverse;
    unsigned signs[3] = {0, 0, 0};
    bool set = false;
  } lastRayDirection;
  void ListRayTargets();
  /// Nearest (into `nearest`, untouched on a miss) or every hit (appended to `all`); whether any.
  bool Ray(Vector3 origin, Vector3 dir, float maxDistance, LayerMask mask, const Rigidbody* ignore, RaycastHit* nearest,
           std::vector<RaycastHit>* all);
};

}  // namespace sl
