#pragma once
// Transform: position, rotation and scale of a scene object, relative to its parent.
//
// Every GameObject has exactly one, as its `transform` member. World values are computed through
// the parent chain on demand (hierarchies here are shallow). Units are metres and degrees; axes
// x right, y up, z forward; Euler angles apply z, then x, then y and read back in [0, 360).
// Interface elements use the same transform: x and y of the local position offset the element
// from its anchor, the rotation about z turns it and the scale scales it around its pivot.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace sl {

class GameObject;

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(GameObject& owner) : gameObject(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject;

  // Local pose, relative to the parent.
  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    Touch(kPositionCached);
  }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) {
    localRotation_ = q.Normalized();
    inverseKept_ = false;
    Touch(kRotationCached);
  }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    unitScale_ = s.x == 1 && s.y == 1 && s.z == 1;
    Touch(0);
  }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  // World pose. Read far more often than they change: the cached answer is inline.
  Vector3 Position() const { return (cached_ & kPositionCached) ? worldPosition_ : WorkOutPosition(); }
  void SetPosition(Vector3 p);
  Quaternion Rotation() const { return (cached_ & kRotationCached) ? worldRotation_ : WorkOutRotation(); }
  void SetRotation(Quaternion q);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
  }
  /// Product of the scales up the chain (exact while rotations and non-uniform scales don't mix).
  Vector3 LossyScale() const;

  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }

  /// Local point → world point, and back.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  /// Directions ignore position and scale.
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(Rotation()) * world; }
  /// Vectors ignore position but not scale.
  Vector3 TransformVector(Vector3 local) const;
  Vector3 InverseTransformVector(Vector3 world) const;

  void Translate(Vector3 delta, Space relativeTo = Space::Self);
  void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
  void RotateAround(Vector3 point, Vector3 axis, float degrees);
  /// Turns the object so that its forward axis points at `target` (world point).
  void LookAt(Vector3 target, Vector3 worldUp = Vector3::Up());

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  /// Re-parents (nullptr: to the scene root). With worldPositionStays the world pose is kept,
  /// otherwise the local values are kept. Refuses to make an object its own ancestor.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  /// Detaches every child, keeping their world poses.
  void DetachChildren();
  Transform& Root();
  std::size_t ChildCount() const { return children_.size(); }
  Transform& GetChild(std::size_t i) const { return *children_[i]; }
  const std::vector<Transform*>& Children() const { return children_; }
  /// Child by name, or a path of names separated by '/'; nullptr when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;
  std::size_t SiblingIndex() const;
  void SetAsLastSibling();
  void SetAsFirstSibling();

  /// Grows on every change of this transform's local pose (not its parents'); systems that mirror
  /// poses elsewhere (physics bodies) compare it to notice teleports.
  std::uint64_t Version() const { return version_; }

 private:
  friend class Engine;
  // Position() and Rotation() keep their last answer: they depend only on this transform's local
  // position or rotation and the whole local pose of every ancestor. Invalidation: a local change
  // drops what it affects here (`own`) and every cache below, so an answer read from the cache
  // is the one the parent chain would give, bit for bit. `cachedBelow_` marks the ancestors of
  // every cached answer, so the drop only visits the branches that hold one.
  enum : unsigned char { kPositionCached = 1, kRotationCached = 2 };
  Vector3 WorkOutPosition() const;
  Quaternion WorkOutRotation() const;
  void Touch(unsigned char own) {
    ++version_;
    cached_ &= static_cast<unsigned char>(~own);
    DropBelow();
  }
  void DropBelow() const {
    if (!cachedBelow_) return;
    cachedBelow_ = false;
    for (Transform* child : children_) {
      child->cached_ = 0;
      child->DropBelow();
    }
  }
  void MarkCached(unsigned char what) const {
    cached_ |= what;
    for (const Transform* p = parent_; p && !p->cachedBelow_; p = p->parent_) p->cachedBelow_ = true;
  }

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  // Walks from world to local space divide by the scale and turn by the inverse rotation at every
  // level, most often of an unscaled object whose rotation has not changed since the last walk.
  Quaternion InverseLocalRotation() const {
    if (!inverseKept_) {
      inverseLocalRotation_ = Quaternion::Inverse(localRotation_);
      inverseKept_ = true;
    }
    return inverseLocalRotation_;
  }
  mutable Quaternion inverseLocalRotation_;
  mutable bool inverseKept_ = false;
  bool unitScale_ = true;  ///< dividing by a scale of 1 changes no bit
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint64_t version_ = 0;
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable unsigned char cached_ = 0;
  mutable bool cachedBelow_ = false;
};

}  // namespace sl
