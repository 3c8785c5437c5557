// Ray queries: Bullet's broadphase finds the candidates, the shape tests are our own closed forms.
// Bullet's convex ray test is iterative and loses centimetres on long boxes in single precision;
// a slab test in the shape's frame stays exact wherever the road is.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/game_object.h"
#include "platform/physics/physics_internal.h"

namespace sl {

using namespace physics_detail;

namespace {

constexpr float kMaxRayLength = 1e6f;

// Ray (o, unit d) against a shape in its own frame. Hits at t in [0, maxT]; a ray that starts
// inside the shape does not hit it.
bool Slab(const btVector3& half, const btVector3& o, const btVector3& d, float maxT, float& t, btVector3& n) {
  float enter = -std::numeric_limits<float>::infinity();
  float exit = maxT;
  int axis = -1;
  float sign = 0;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(d[k]) < 1e-12f) {
      if (o[k] < -half[k] || o[k] > half[k]) return false;
      continue;
    }
    float t1 = (-half[k] - o[k]) / d[k];
    float t2 = (half[k] - o[k]) / d[k];
    float s = -1;  // entering through the −k face
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > enter) {
      enter = t1;
      axis = k;
      sign = s;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  if (axis < 0 || enter < 0) return false;
  t = enter;
  n = btVector3(0, 0, 0);
  n[axis] = sign;
  return true;
}

bool Sphere(const btVector3& c, float r, const btVector3& o, const btVector3& d, float maxT, float& t, btVector3& n) {
  const btVector3 m = o - c;
  const float cc = m.dot(m) - r * r;
  if (cc <= 0) return false;  // starts inside
  const float b = m.dot(d);
  if (b > 0) return false;  // pointing away
  const float disc = b * b - cc;
  if (disc < 0) return false;
  const float hit = -b - std::sqrt(disc);
  if (hit < 0 || hit > maxT) return false;
  t = hit;
  n = (m + d * hit) / r;
  return true;
}

bool Capsule(int axis, float halfHeight, float r, const btVector3& o, const btVector3& d, float maxT, float& t,
             btVector3& n) {
  // Inside: closer to the core segment than the radius.
  btVector3 onAxis(0, 0, 0);
  onAxis[axis] = std::clamp(o[axis], -halfHeight, halfHeight);
  if ((o - onAxis).length2() <= r * r) return false;
  bool found = false;
  float best = maxT;
  // Side of the cylinder.
  btVector3 op = o, dp = d;
  op[axis] = 0;
  dp[axis] = 0;
  const float a = dp.dot(dp);
  if (a > 1e-12f) {
    const float b = op.dot(dp);
    const float c = op.dot(op) - r * r;
    const float disc = b * b - a * c;
    if (disc >= 0) {
      const float hit = (-b - std::sqrt(disc)) / a;
      const float along = o[axis] + d[axis] * hit;
      if (hit >= 0 && hit <= best && along >= -halfHeight && along <= halfHeight) {
        best = hit;
        n = (op + dp * hit) / r;
        found = true;
      }
    }
  }
  // Caps.
  for (float end : {-halfHeight, halfHeight}) {
    btVector3 c(0, 0, 0);
    c[axis] = end;
    float hit;
    btVector3 capNormal;
    if (Sphere(c, r, o, d, best, hit, capNormal) && (!found || hit < best)) {
      best = hit;
      n = capNormal;
      found = true;
    }
  }
  if (found) t = best;
  return found;
}

bool ShapeRay(const btCollisionShape& shape, const btTransform& pose, const btVector3& origin, const btVector3& dir,
              float maxT, float& t, btVector3& worldNormal) {
  const btVector3 o = pose.invXform(origin);
  const btVector3 d = pose.getBasis().transpose() * dir;
  btVector3 n;
  bool hit = false;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      hit = Slab(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), o, d, maxT, t, n);
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      hit = Sphere(btVector3(0, 0, 0), static_cast<const btSphereShape&>(shape).getRadius(), o, d, maxT, t, n);
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(shape);
      hit = Capsule(c.getUpAxis(), c.getHalfHeight(), c.getRadius(), o, d, maxT, t, n);
      break;
    }
    default:
      break;
  }
  if (hit) worldNormal = (pose.getBasis() * n).normalized();
  return hit;
}

struct RayCallback {
  btVector3 origin, dir;
  float maxT;
  LayerMask mask;
  const Rigidbody* ignore;
  RaycastHit* nearest;
  std::vector<RaycastHit>* all;
  bool found = false;

  void Test(Collider& c, const btCollisionShape& shape, const btTransform& pose, Rigidbody* body) {
    if (c.isTrigger || !mask.Contains(c.gameObject.layer)) return;
    float t;
    btVector3 n;
    const float limit = nearest && found ? nearest->distance : maxT;
    if (!ShapeRay(shape, pose, origin, dir, limit, t, n)) return;
    RaycastHit h;
    h.point = FromBt(origin + dir * t);
    h.normal = FromBt(n);
    h.distance = t;
    h.collider = &c;
    h.rigidbody = body;
    h.transform = &c.transform;
    found = true;
    if (nearest) *nearest = h;
    if (all) all->push_back(h);
  }

  // Whether Process could find anything in the object: standalone triggers (checkpoints, the
  // finish line) are a good share of a track's pieces, and this costs less than their bounds test.
  static bool MayHit(const btCollisionObject* o) {
    if (o->getUserIndex() != kColliderObject) return true;
    const auto* c = static_cast<const Collider::State*>(o->getUserPointer());
    return c->role == Role::Static && !c->owner.isTrigger;
  }

  // The ignored body never gets here: the walk leaves it out before its bounds are tested.
  void Process(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyObject) {
      auto* s = static_cast<Rigidbody::State*>(o->getUserPointer());
      const btTransform& com = s->body.getCenterOfMassTransform();
      for (std::size_t i = 0; i < s->children.size(); ++i)
        Test(s->children[i]->owner, *s->compound.getChildShape(static_cast<int>(i)),
             com * s->compound.getChildTransform(static_cast<int>(i)), &s->owner);
    } else if (o->getUserIndex() == kColliderObject) {
      auto* c = static_cast<Collider::State*>(o->getUserPointer());
      if (c->role == Role::Static) Test(c->owner, *c->shape, o->getWorldTransform(), nullptr);
    }
  }
};

// Bullet's own walk, for a big tree: inner nodes' bounds are tested too, so that a branch the ray
// misses is cut whole.
[[gnu::noinline]] void WalkPruned(const btDbvtNode* node, std::vector<const btDbvtNode*>& stack, RayCallback& cb,
                                  const btVector3& inverse, unsigned signs[3], float length,
                                  const btCollisionObject* skip) {
  std::size_t depth = 0;
  while (node) {
    const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
    btScalar tmin;
    if (btRayAabb2(cb.origin, inverse, signs, bounds, tmin, 0, length)) {
      if (node->isinternal()) {
        if (depth == stack.size()) stack.resize(2 * depth);
        stack[depth++] = node->childs[0];
        node = node->childs[1];
        continue;
      }
      const auto* o =
          static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject);
      if (o != skip) cb.Process(o);
    }
    node = depth > 0 ? stack[--depth] : nullptr;
  }
}

}  // namespace

void PhysicsWorld::Impl::Ray(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                             const Rigidbody* ignore, RaycastHit* nearest, std::vector<RaycastHit>* all) {
  SyncStructure();
  const Vector3 d = direction.Normalized();
  if (d == Vector3::Zero() || !(maxDistance >= 0)) return;
  const float length = std::min(maxDistance, kMaxRayLength);
  RayCallback cb;
  cb.origin = ToBt(origin);
  cb.dir = ToBt(d);
  cb.maxT = length;
  cb.mask = mask;
  cb.ignore = ignore;
  cb.nearest = nearest;
  cb.all = all;
  btVector3 inverse;
  unsigned signs[3];
  for (int k = 0; k < 3; ++k) {
    inverse[k] = cb.dir[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / cb.dir[k];
    signs[k] = inverse[k] < 0;
  }
  const btCollisionObject* skip = ignore ? &ignore->Backend()->body : nullptr;
  // Bullet's broadphase ray walk: the moving set's tree, then the resting set's, each in Bullet's
  // order. In a small tree only the leaves' bounds are tested, which gives the same leaves in the
  // same order: Bullet keeps every inner volume around its children's, and the slab test is
  // monotone in the box (each bound enters as (b - o) * inverse, which rounding keeps monotone),
  // so a leaf whose bounds pass has ancestors whose bounds all pass. A big tree needs its inner
  // tests to cut whole branches; up to a handful of leaves, testing them all costs less.
  // The walk goes straight on to a node's second child and keeps the first for later, which is
  // the order of Bullet's push-both-pop-one stack.
  constexpr int kFewLeaves = 8;
  if (rayStack.empty()) rayStack.resize(64);
  for (const btDbvt& set : broadphase.m_sets) {
    if (set.m_leaves > kFewLeaves) {
      WalkPruned(set.m_root, rayStack, cb, inverse, signs, length, skip);
      continue;
    }
    const btDbvtNode* node = set.m_root;
    std::size_t depth = 0;
    while (node) {
      while (node->isinternal()) {
        if (depth == rayStack.size()) rayStack.resize(2 * depth);
        rayStack[depth++] = node->childs[0];
        node = node->childs[1];
      }
      const auto* o =
          static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject);
      if (o != skip && RayCallback::MayHit(o)) {
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        btScalar tmin;
        if (btRayAabb2(cb.origin, inverse, signs, bounds, tmin, 0, length)) cb.Process(o);
      }
      node = depth > 0 ? rayStack[--depth] : nullptr;
    }
  }
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                           const Rigidbody* ignore) const {
  RaycastHit best;
  best.distance = std::numeric_limits<float>::infinity();
  impl_->Ray(origin, direction, maxDistance, mask, ignore, &best, nullptr);
  if (!best.collider) return false;
  hit = best;
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                                                 const Rigidbody* ignore) const {
  std::vector<RaycastHit> hits;
  impl_->Ray(origin, direction, maxDistance, mask, ignore, nullptr, &hits);
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

bool PhysicsWorld::Linecast(Vector3 from, Vector3 to, RaycastHit& hit, LayerMask mask, const Rigidbody* ignore) const {
  return Raycast(from, to - from, hit, (to - from).Magnitude(), mask, ignore);
}

}  // namespace sl
