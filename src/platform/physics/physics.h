#pragma once
// Rigid-body physics: bodies, colliders, contacts, triggers and ray casts.
//
// Add a PhysicsWorld to the engine once (`engine.AddSystem<PhysicsWorld>(engine)`); bodies and colliders
// are then ordinary components. Each physics step (0.02 s of game time, after every FixedUpdate)
// the world:
//   1. picks up transforms that game code moved (teleports) and colliders that were added,
//      removed, enabled, disabled or resized,
//   2. steps the simulation once by the step length (no sub-steps),
//   3. writes body poses back to their transforms,
//   4. delivers OnTriggerEnter/Exit and OnCollisionEnter/Stay to the components of the objects
//      involved (the collider's own object and, if different, the object of its rigid body).
// The backend (Bullet) never appears in this header.
//
// Conventions: metres, kilograms, seconds; angular velocity in rad/s about world axes; forces in
// newtons. Drag acts each step as v ← v × clamp(1 − drag × Δt, 0, 1) (the backend's own damping is
// off). The same inputs give the same results on the same build.
//
// Timing: forces and impulses added during FixedUpdate act in the step that follows in the same
// fixed step; added elsewhere, in the next step. Velocities read back unchanged until that step.
// Transforms moved by game code (teleports, moved static colliders, resized colliders) are picked
// up at the start of the next step; added or removed colliders and bodies at once by queries.
// Contacts are found at the poses the step starts from; callbacks report those contacts.
// Collisions count as touching within 1 cm (ContactPoint::separation <= 0.01); triggers only on
// a real overlap. Disabling or destroying a collider drops its contacts without exit callbacks.
// Friction combines the two colliders' dynamicFriction, bounciness likewise, by their average.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/layers.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace sl {

class Rigidbody;
class Collider;

enum class ForceMode {
  Force,           ///< N, scaled by the step length and divided by the mass
  Acceleration,    ///< m/s², scaled by the step length, mass ignored
  Impulse,         ///< N·s, divided by the mass
  VelocityChange,  ///< m/s, mass ignored
};

/// Per-axis locks (bit set).
enum RigidbodyConstraints : std::uint32_t {
  FreezeNone = 0,
  FreezePositionX = 1u << 0,
  FreezePositionY = 1u << 1,
  FreezePositionZ = 1u << 2,
  FreezeRotationX = 1u << 3,
  FreezeRotationY = 1u << 4,
  FreezeRotationZ = 1u << 5,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};

struct PhysicsMaterial {
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0;
  static PhysicsMaterial Frictionless() { return {0, 0, 0}; }
};

struct RaycastHit {
  Vector3 point;       ///< world
  Vector3 normal;      ///< world, unit
  float distance = 0;  ///< from the ray origin, m
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  ///< the body the collider belongs to; nullptr for static ground
  Transform* transform = nullptr;  ///< the collider's object
};

struct ContactPoint {
  Vector3 point;   ///< world
  Vector3 normal;  ///< world, unit, pointing from the other collider towards this one
  float separation = 0;
  Collider* thisCollider = nullptr;  ///< own collider (a child collider where it is one)
  Collider* otherCollider = nullptr;
};

/// What a component receives in OnCollisionEnter/Stay; everything refers to the *other* side,
/// except ContactPoint::thisCollider.
struct Collision {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;  ///< the other collider's own object (its tag and layer)
  Rigidbody* rigidbody = nullptr;    ///< the other collider's body; nullptr for static colliders
  Transform* transform = nullptr;    ///< the other collider's own object's transform
  /// Own velocity minus the other's at the contact, m/s, as the bodies moved into the step (so an
  /// impact reports its speed, not the speed left after the solver stopped it).
  Vector3 relativeVelocity;
  std::vector<ContactPoint> contacts;
};

class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  /// The world added to this engine, or nullptr.
  static PhysicsWorld* Of(const Engine& engine);

  Vector3 Gravity() const;
  void SetGravity(Vector3 g);  ///< default (0, −9.81, 0)

  /// Nearest hit along the ray within maxDistance. Triggers are never hit, nor colliders the ray
  /// starts inside. `direction` need not be unit length. `ignore`: a body whose colliders the
  /// query skips (a car casting its wheel rays past itself). Exact for boxes, spheres and capsules
  /// (no iterative solver), so long roads give millimetre hits far from the origin.
  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
               LayerMask mask = LayerMask::Everything(), const Rigidbody* ignore = nullptr) const;
  /// Every hit (one per collider), sorted by distance.
  std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                     LayerMask mask = LayerMask::Everything(), const Rigidbody* ignore = nullptr) const;
  /// Nearest hit on the segment from → to.
  bool Linecast(Vector3 from, Vector3 to, RaycastHit& hit, LayerMask mask = LayerMask::Everything(),
                const Rigidbody* ignore = nullptr) const;

  void PhysicsStep(float dt) override;
  void OnObjectDestroyed(GameObject& object) override;

  struct Impl;  ///< backend state, defined in the .cpp
  Impl& Backend() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

/// A dynamic (or kinematic) body; its colliders are on its object and on child objects that have
/// no rigid body of their own. Physics owns the transform of a body: game code moves a body through
/// this interface (or by setting its transform, which counts as a teleport).
class Rigidbody : public Component {
 public:
  // Authored.
  float mass = 1;             ///< kg
  float drag = 0;             ///< 1/s, linear
  float angularDrag = 0.05f;  ///< 1/s
  bool useGravity = true;
  float maxAngularVelocity = 7;  ///< rad/s
  std::uint32_t constraints = FreezeNone;

  Rigidbody();
  ~Rigidbody() override;

  bool IsKinematic() const { return kinematic_; }
  /// A kinematic body holds still (or follows its transform) and ignores forces.
  void SetKinematic(bool kinematic);

  Vector3 Velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 AngularVelocity() const;
  void SetAngularVelocity(Vector3 w);
  /// Velocity of the body's material at a world point.
  Vector3 GetPointVelocity(Vector3 worldPoint) const;

  /// Centre of mass in the body's local frame. Until set, the centroid of the colliders (volume
  /// weighted). Setting it leaves the object where it is and the inertia unchanged.
  Vector3 CenterOfMass() const;
  void SetCenterOfMass(Vector3 local);
  Vector3 WorldCenterOfMass() const;
  /// Moments of inertia (kg·m²) about the body's local axes through the colliders' centroid,
  /// computed from the colliders (uniform density) and mass; (1, 1, 1) × mass with no colliders.
  Vector3 InertiaTensor() const;

  Vector3 Position() const { return transform.Position(); }
  Quaternion Rotation() const { return transform.Rotation(); }
  /// Teleports: sets the pose at once, keeping velocities.
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);

  /// Forces and torques are world vectors (Relative: local); worldPoint is a world point. For
  /// AddForceAtPosition with Acceleration or VelocityChange, f × mass acts at the point. For
  /// AddTorque, Acceleration and VelocityChange change the angular velocity directly (inertia
  /// ignored). Kinematic bodies ignore them.
  void AddForce(Vector3 f, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 localF, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 f, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 t, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 localT, ForceMode mode = ForceMode::Force);

  void OnEnable() override;
  void OnDisable() override;

  struct State;  ///< backend state
  State* Backend() const { return state_.get(); }

 private:
  friend class PhysicsWorld;
  bool PoseIsCurrent() const;
  bool kinematic_ = false;
  std::unique_ptr<State> state_;
  // The last transform version and world pose hash found to agree: a body without a parent whose
  // transform is unchanged needs no new hash of its chain to know they still do.
  mutable std::uint64_t agreedVersion_ = 0, agreedHash_ = 0;
  mutable bool agreed_ = false;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  PhysicsMaterial material;  ///< dynamicFriction and bounciness are used; read at each contact

  Collider();
  ~Collider() override;
  /// The rigid body this collider belongs to (own object or the nearest above), or nullptr.
  Rigidbody* AttachedRigidbody() const;
  /// Call after changing the shape's size or centre at run time.
  void MarkShapeChanged() { shapeVersion_++; }
  std::uint64_t ShapeVersion() const { return shapeVersion_; }

  void OnEnable() override;
  void OnDisable() override;

  struct State;  ///< backend state
  State* Backend() const { return state_.get(); }

 private:
  std::uint64_t shapeVersion_ = 0;
  std::unique_ptr<State> state_;
};

class BoxCollider : public Collider {
 public:
  Vector3 center;                 ///< local
  Vector3 size = Vector3::One();  ///< local, full extents
};

class SphereCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
  float height = 2;   ///< total, including the caps
  int direction = 1;  ///< axis: 0 x, 1 y, 2 z
};

}  // namespace sl
