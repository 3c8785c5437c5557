/*
 * Places objects in a parent hierarchy by storing local position, rotation and scale and deriving
 * world values through the parent chain. Conversions recurse: towards the world each level applies
 * scale, rotation, then position, and the inverse starts at the root and undoes them in reverse.
 * World setters turn their argument into a local value first, so the parent must already be the
 * intended one. SetParent keeps the parent pointer and the children lists in step, and the order
 * of those lists is the sibling order.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/game_object.h"

namespace sl {

namespace {
Vector3 SafeDivide(Vector3 v, Vector3 s) {
  // A zero scale has no inverse, so that axis becomes 0 instead of infinity or NaN.
  auto d = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Vector3 Transform::WorkOutPosition() const {
  worldPosition_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
  MarkCached(kPositionCached);
  return worldPosition_;
}

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quaternion Transform::WorkOutRotation() const {
  worldRotation_ = parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
  MarkCached(kRotationCached);
  return worldRotation_;
}

void Transform::SetRotation(Quaternion q) {
  // World rotation is parent * local, so the parent's inverse has to be multiplied on the left.
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->Rotation()) * q : q);
}

// Multiplies scales axis by axis and ignores rotations, so it is only approximate when a rotated
// child sits under a parent with uneven scale.
Vector3 Transform::LossyScale() const {
  return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  // Multiplying by a scale of 1 changes no bit either.
  const Vector3 inParent = localRotation_ * (unitScale_ ? local : Vector3::Scale(localScale_, local)) + localPosition_;
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

// With position (1,0,0), scale 2, no rotation and no parent, world (5,0,0) becomes (4,0,0) and
// then (2,0,0).
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vector3 turned = InverseLocalRotation() * (inParent - localPosition_);
  return unitScale_ ? turned : SafeDivide(turned, localScale_);
}

// Leaves out position at every level, but scale still changes the length.
Vector3 Transform::TransformVector(Vector3 local) const {
  const Vector3 inParent = localRotation_ * (unitScale_ ? local : Vector3::Scale(localScale_, local));
  return parent_ ? parent_->TransformVector(inParent) : inParent;
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
  const Vector3 inParent = parent_ ? parent_->InverseTransformVector(world) : world;
  const Vector3 turned = InverseLocalRotation() * inParent;
  return unitScale_ ? turned : SafeDivide(turned, localScale_);
}

void Transform::Translate(Vector3 delta, Space relativeTo) {
  SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
  const Quaternion r = Quaternion::Euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * Rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
  const Quaternion r = Quaternion::AngleAxis(degrees, axis);
  // Orbits the position and then turns the object by the same rotation, so it keeps the same side
  // towards the point.
  SetPosition(point + r * (Position() - point));
  SetRotation(r * Rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  const Vector3 dir = target - Position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (dir.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && (parent == this || parent->IsChildOf(*this))) return;  // would make a loop
  // Read before relinking, because these values are worked out through the old parent.
  const Vector3 worldPos = Position();
  const Quaternion worldRot = Rotation();
  const Vector3 worldScale = LossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // A world scale of 2 under a parent whose world scale is 4 gives a local scale of 0.5.
    SetLocalScale(parent_ ? SafeDivide(worldScale, parent_->LossyScale()) : worldScale);
  }
  // Without worldPositionStays no setter has run, yet the new parent changes the world pose.
  Touch(kPositionCached | kRotationCached);
  gameObject.RefreshActivity();
}

void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// "Body/Wheel" looks for a direct child "Body" and then for "Wheel" directly under it. If that
// fails, the search goes on to the next child named "Body".
Transform* Transform::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* c : children_) {
    if (c->gameObject.name != head) continue;
    if (slash == std::string_view::npos) return c;
    if (Transform* deeper = c->Find(path.substr(slash + 1))) return deeper;
  }
  return nullptr;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

// Linear in the number of siblings; a root has no sibling list and reports 0.
std::size_t Transform::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetAsLastSibling() {
  if (!parent_) return;
  // Erasing first keeps the child listed once and leaves the others in their order.
  std::erase(parent_->children_, this);
  parent_->children_.push_back(this);
}

void Transform::SetAsFirstSibling() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_->children_.insert(parent_->children_.begin(), this);
}

}  // namespace sl
