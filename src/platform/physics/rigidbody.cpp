// Rigidbody: the component's side. Forces only accumulate here; the world applies them in its step.
#include "platform/core/game_object.h"
#include "platform/physics/physics_internal.h"

namespace sl {

Rigidbody::State::State(Rigidbody& rb)
    : owner(rb), body(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &compound, btVector3(0, 0, 0))) {
  // The ray queries cast this pointer back to a State when the index says kBodyObject, so the two
  // must be set together. The State must also stay at one address.
  body.setUserPointer(this);
  body.setUserIndex(physics_detail::kBodyObject);
}

Rigidbody::Rigidbody() : state_(std::make_unique<State>(*this)) {}

// The body leaves its world while its State still exists; Bullet would otherwise keep pointers to
// a freed body and shape.
Rigidbody::~Rigidbody() {
  if (state_ && state_->world) state_->world->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Of(GetEngine())) w->Backend().AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (state_->world) state_->world->RemoveBody(*this);
  // Whatever was accumulated and not yet applied is dropped, so a force added before disabling
  // cannot act after enabling again.
  state_->pending = false;
  state_->force = state_->accel = state_->linImpulse = state_->dv = Vector3::Zero();
  state_->torque = state_->angAccel = state_->angImpulse = state_->dw = Vector3::Zero();
}

void Rigidbody::SetKinematic(bool kinematic) {
  // Setting the same value again must not reach the lines below, which would stop a moving body.
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  State& s = *state_;
  // Held bodies start again from rest.
  s.body.setLinearVelocity(btVector3(0, 0, 0));
  s.body.setAngularVelocity(btVector3(0, 0, 0));
  if (!s.world) return;
  // Group, mask and mass change together: Bullet wants the body out of the world for that.
  const bool wasIn = s.inWorld;
  if (wasIn) s.world->RemoveFromWorld(s);
  s.world->ApplyMassProps(s);
  if (wasIn) s.world->AddToWorld(s);
}

Vector3 Rigidbody::Velocity() const { return FromBt(state_->body.getLinearVelocity()); }

void Rigidbody::SetVelocity(Vector3 v) {
  if (!kinematic_) state_->body.setLinearVelocity(ToBt(v));
}

Vector3 Rigidbody::AngularVelocity() const { return FromBt(state_->body.getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (!kinematic_) state_->body.setAngularVelocity(ToBt(w));
}

// Velocity of the centre of mass plus w × r. With w = (0, 2, 0) and a point at r = (1, 0, 0) from
// the centre, the turning adds (0, 0, −2).
Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  const Vector3 r = worldPoint - WorldCenterOfMass();
  return Velocity() + Vector3::Cross(AngularVelocity(), r);
}

Vector3 Rigidbody::CenterOfMass() const {
  if (state_->world) state_->world->SyncStructure();
  return state_->world ? state_->com : (state_->comSet ? state_->userCom : Vector3::Zero());
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
  State& s = *state_;
  s.userCom = local;
  s.comSet = true;
  if (s.world) s.world->MarkDirty(s);
}

// Const, yet it can bring the structure up to date and move the Bullet body to a changed
// transform, so the position returned is the one forces should take their lever arm from.
Vector3 Rigidbody::WorldCenterOfMass() const {
  State& s = *state_;
  if (!s.world) return transform.TransformPoint(CenterOfMass());
  s.world->SyncStructure();
  // A transform set since the last step counts at once for where forces act.
  if (s.inWorld && !PoseIsCurrent()) s.world->PlaceFromTransform(s);
  return FromBt(s.body.getCenterOfMassPosition());
}

bool Rigidbody::PoseIsCurrent() const {
  const State& s = *state_;
  const bool root = transform.Parent() == nullptr;
  // Forces ask several times a step: a root's chain hash follows from its version alone.
  if (root && agreed_ && transform.Version() == agreedVersion_ && s.poseHash == agreedHash_) return true;
  if (physics_detail::ChainHash(transform, nullptr) != s.poseHash) return false;
  // Remembered for roots alone: a child's chain also depends on its ancestors, which its own
  // version does not cover, so a child is hashed on each call.
  agreed_ = root;
  agreedVersion_ = transform.Version();
  agreedHash_ = s.poseHash;
  return true;
}

Vector3 Rigidbody::InertiaTensor() const {
  if (state_->world) state_->world->SyncStructure();
  // The stored tensor is for unit mass, so a new `mass` shows here at once.
  return state_->unitInertia * mass;
}

void Rigidbody::SetPosition(Vector3 p) {
  // The transform goes first, because PlaceFromTransform takes the pose from it.
  transform.SetPosition(p);
  if (state_->world && state_->inWorld) state_->world->PlaceFromTransform(*state_);
}

void Rigidbody::SetRotation(Quaternion q) {
  transform.SetRotation(q);
  if (state_->world && state_->inWorld) state_->world->PlaceFromTransform(*state_);
}

// Each mode has its own sum, since mass is not applied here. Calls add up in any order, and
// `pending` marks that there is something to apply.
void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  State& s = *state_;
  s.pending = true;
  switch (mode) {
    case ForceMode::Force:
      s.force += f;
      break;
    case ForceMode::Acceleration:
      s.accel += f;
      break;
    case ForceMode::Impulse:
      s.linImpulse += f;
      break;
    case ForceMode::VelocityChange:
      s.dv += f;
      break;
  }
}

void Rigidbody::AddRelativeForce(Vector3 localF, ForceMode mode) { AddForce(transform.Rotation() * localF, mode); }

void Rigidbody::AddForceAtPosition(Vector3 f, Vector3 worldPoint, ForceMode mode) {
  State& s = *state_;
  // Taken before anything is added: the call may re-place the body, and the arm must be measured
  // from the updated centre.
  const Vector3 r = worldPoint - WorldCenterOfMass();
  s.pending = true;
  switch (mode) {
    case ForceMode::Force:
      s.force += f;
      s.torque += Vector3::Cross(r, f);
      break;
    case ForceMode::Acceleration:
      s.accel += f;
      // The torque sum holds real torques, so an acceleration is first turned into a force by the
      // mass. With mass 2, r = (1, 0, 0) and f = (0, 3, 0), the torque is (0, 0, 6), while `accel`
      // still gets the plain 3. VelocityChange does the same with the angular impulse.
      s.torque += Vector3::Cross(r, f * mass);
      break;
    case ForceMode::Impulse:
      s.linImpulse += f;
      s.angImpulse += Vector3::Cross(r, f);
      break;
    case ForceMode::VelocityChange:
      s.dv += f;
      s.angImpulse += Vector3::Cross(r, f * mass);
      break;
  }
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
  State& s = *state_;
  s.pending = true;
  switch (mode) {
    case ForceMode::Force:
      s.torque += t;
      break;
    case ForceMode::Acceleration:
      s.angAccel += t;
      break;
    case ForceMode::Impulse:
      s.angImpulse += t;
      break;
    case ForceMode::VelocityChange:
      s.dw += t;
      break;
  }
}

void Rigidbody::AddRelativeTorque(Vector3 localT, ForceMode mode) { AddTorque(transform.Rotation() * localT, mode); }

}  // namespace sl
