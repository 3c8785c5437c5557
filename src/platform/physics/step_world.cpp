// The dynamics world's step and the bodies' bounds, with work Bullet would repeat for the same
// inputs left out. Every shortcut compares all the inputs bit for bit, so results do not change.
#include <cstdint>
#include <cstring>

#include "platform/math/mathf.h"
#include "platform/physics/physics_internal.h"

namespace sl::physics_detail {

namespace {

// Bit patterns, all four lanes (Bullet's vectors carry a fourth): +0 and −0 differ, a NaN equals
// itself.
bool SameBits(const btVector3& a, const btVector3& b) {
  std::uint64_t x[2], y[2];
  std::memcpy(x, a.m_floats, sizeof x);
  std::memcpy(y, b.m_floats, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

bool SameBits(const btTransform& a, const btTransform& b) {
  return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis()[0], b.getBasis()[0]) &&
         SameBits(a.getBasis()[1], b.getBasis()[1]) && SameBits(a.getBasis()[2], b.getBasis()[2]);
}

using mathf::SameBits;  // a single float

}  // namespace

// ---------------------------------------------------------------- compound bounds

// Bullet's compound bounds are its local box (kept up to date by the compound itself) turned by the
// pose and widened by the margin; nothing else goes in.
bool CompoundShape::Matches(const btTransform& t) const {
  return SameBits(memo_.pose, t) && SameBits(memo_.localMin, m_localAabbMin) &&
         SameBits(memo_.localMax, m_localAabbMax) && SameBits(memo_.margin, m_collisionMargin) &&
         memo_.empty == (m_children.size() == 0);
}

void CompoundShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
  if (!memoSet_ || !Matches(t)) {
    btCompoundShape::getAabb(t, min_, max_);
    memo_.pose = t;
    memo_.localMin = m_localAabbMin;
    memo_.localMax = m_localAabbMax;
    memo_.margin = m_collisionMargin;
    memo_.empty = m_children.size() == 0;
    memoSet_ = true;
  }
  aabbMin = min_;
  aabbMax = max_;
}

// ---------------------------------------------------------------- bounds

void StepWorld::updateAabbs() {
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    if (m_forceUpdateAllAabbs || o->isActive()) UpdateAabb(*o);
  }
}

// Bullet's updateSingleAabb, which widens a moving body's bounds to cover its interpolated pose as
// well: after a step that pose is the current one bit for bit, and a box's union with itself is
// the box.
void StepWorld::UpdateAabb(btCollisionObject& o) {
  btVector3 aabbMin, aabbMax;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), aabbMin, aabbMax);
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  aabbMin -= threshold;
  aabbMax += threshold;
  if (getDispatchInfo().m_useContinuous && o.getInternalType() == btCollisionObject::CO_RIGID_BODY &&
      !o.isStaticOrKinematicObject() && !SameBits(o.getInterpolationWorldTransform(), o.getWorldTransform())) {
    btVector3 min2, max2;
    o.getCollisionShape()->getAabb(o.getInterpolationWorldTransform(), min2, max2);
    min2 -= threshold;
    max2 += threshold;
    aabbMin.setMin(min2);
    aabbMax.setMax(max2);
  }
  if (o.isStaticObject() || (aabbMax - aabbMin).length2() < btScalar(1e12))
    m_broadphasePairCache->setAabb(o.getBroadphaseHandle(), aabbMin, aabbMax, m_dispatcher1);
  else
    updateSingleAabb(&o);  // Bullet's own handling of a body flung too far
}

// ---------------------------------------------------------------- step

bool StepWorld::AnySwept() const {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) return true;
  return false;
}

void StepWorld::predictUnconstraintMotion(btScalar dt) {
  const int n = m_nonStaticRigidBodies.size();
  predictions_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    Prediction& p = predictions_[static_cast<std::size_t>(i)];
    p.body = nullptr;
    if (body->isStaticOrKinematicObject()) continue;
    // Bullet scales by pow(1 - damping, dt), which is exactly 1 for no damping; our bodies never
    // turn on its additional damping.
    if (body->getLinearDamping() != 0 || body->getAngularDamping() != 0) body->applyDamping(dt);
    body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
    p.body = body;
    p.from = body->getWorldTransform();
    p.v = body->getLinearVelocity();
    p.w = body->getAngularVelocity();
    p.dt = dt;
    p.to = body->getInterpolationWorldTransform();
  }
}

void StepWorld::createPredictiveContacts(btScalar dt) {
  if (AnySwept()) {
    btDiscreteDynamicsWorld::createPredictiveContacts(dt);
    return;
  }
  // Without a threshold Bullet's prediction here is thrown away; what is left is this.
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

void StepWorld::integrateTransforms(btScalar dt) {
  if (AnySwept() || m_applySpeculativeContactRestitution) {
    btDiscreteDynamicsWorld::integrateTransforms(dt);
    return;
  }
  const int n = m_nonStaticRigidBodies.size();
  for (int i = 0; i < n; ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1.f);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    const Prediction* p =
        static_cast<std::size_t>(i) < predictions_.size() ? &predictions_[static_cast<std::size_t>(i)] : nullptr;
    btTransform to;
    // The same pose, velocities and step integrate to the same pose.
    if (p && p->body == body && p->dt == dt && SameBits(p->from, body->getWorldTransform()) &&
        SameBits(p->v, body->getLinearVelocity()) && SameBits(p->w, body->getAngularVelocity()))
      to = p->to;
    else
      body->predictIntegratedTransform(dt, to);
    body->proceedToTransform(to);
  }
}

}  // namespace sl::physics_detail
