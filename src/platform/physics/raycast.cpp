// Ray queries: Bullet's broadphase finds the candidates, the shape tests are our own closed forms.
// Bullet's convex ray test is iterative and loses centimetres on long boxes in single precision;
// a slab test in the shape's frame stays exact wherever the road is.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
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

bool ShapeRay(const RayShape& shape, const btTransform& pose, const btVector3& origin, const btVector3& dir, float maxT,
              float& t, btVector3& worldNormal) {
  const btVector3 o = pose.invXform(origin);
  const btVector3 d = pose.getBasis().transpose() * dir;
  btVector3 n;
  bool hit = false;
  switch (shape.type) {
    case BOX_SHAPE_PROXYTYPE:
      hit = Slab(shape.half, o, d, maxT, t, n);
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      hit = Sphere(btVector3(0, 0, 0), shape.radius, o, d, maxT, t, n);
      break;
    case CAPSULE_SHAPE_PROXYTYPE:
      hit = Capsule(shape.axis, shape.halfHeight, shape.radius, o, d, maxT, t, n);
      break;
    default:
      break;
  }
  if (hit) worldNormal = (pose.getBasis() * n).normalized();
  return hit;
}

// Whether a pose's basis is the identity (zeros of either sign).
bool Unrotated(const btMatrix3x3& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

bool Modest(const btVector3& v, float bound) {
  return std::fabs(v.x()) < bound && std::fabs(v.y()) < bound && std::fabs(v.z()) < bound;
}

struct RayCallback {
  btVector3 origin, dir;
  bool plain;  // finite, modest origin and direction: see TestPiece
  float maxT;
  LayerMask mask;
  bool nearestOnly;
  std::vector<RaycastHit>* all;
  std::uint64_t treeVersion;
  // The nearest hit so far (nearestOnly).
  bool found = false;
  float bestT = 0;
  btVector3 bestNormal;
  Collider* bestCollider = nullptr;
  Rigidbody* bestBody = nullptr;

  void Fill(RaycastHit& h, float t, const btVector3& n, Collider& c, Rigidbody* body) const {
    h.point = FromBt(origin + dir * t);
    h.normal = FromBt(n);
    h.distance = t;
    h.collider = &c;
    h.rigidbody = body;
    h.transform = &c.transform;
  }

  bool Wanted(const Collider& c) const { return !c.isTrigger && mask.Contains(c.gameObject.layer); }
  float Limit() const { return nearestOnly && found ? bestT : maxT; }

  void Test(Collider& c, const RayShape& shape, const btTransform& pose, Rigidbody* body) {
    if (!Wanted(c)) return;
    float t;
    btVector3 n;
    if (!ShapeRay(shape, pose, origin, dir, Limit(), t, n)) return;
    Record(t, n, c, body);
  }

  void Record(float t, const btVector3& n, Collider& c, Rigidbody* body) {
    found = true;
    if (!nearestOnly) {
      Fill(all->emplace_back(), t, n, c, body);
      return;
    }
    bestT = t;
    bestNormal = n;
    bestCollider = &c;
    bestBody = body;
  }

  // A box whose basis is the identity skips the rotations: rotating by ones and zeros gives the
  // same numbers, but for the sign of a zero, which the slab test never looks at while every half
  // extent is positive; and the rotated, normalised normal is the axis normal itself. "Modest"
  // origins (the ray's, the piece's) keep the zero products zeros (no overflow, no infinity).
  void TestPiece(Collider::State& c, const btCollisionObject& o) {
    if (!c.unrotatedBox || !plain) {
      Test(c.owner, c.rayShape, o.getWorldTransform(), nullptr);
      return;
    }
    if (!Wanted(c.owner)) return;
    float t;
    btVector3 n;
    if (Slab(c.rayShape.half, origin - o.getWorldTransform().getOrigin(), dir, Limit(), t, n))
      Record(t, n, c.owner, nullptr);
  }

  void TestBody(Rigidbody::State& s) {
    // The children's world poses are worked out once per world change, by the same product.
    if (s.rayPosesVersion != treeVersion) {
      const btTransform& com = s.body.getCenterOfMassTransform();
      s.rayPoses.resize(s.children.size());
      for (std::size_t i = 0; i < s.children.size(); ++i)
        s.rayPoses[i] = com * s.compound.getChildTransform(static_cast<int>(i));
      s.rayPosesVersion = treeVersion;
    }
    for (std::size_t i = 0; i < s.children.size(); ++i)
      Test(s.children[i]->owner, s.children[i]->rayShape, s.rayPoses[i], &s.owner);
  }

  // The ignored body never gets here: the walk leaves it out before its bounds are tested.
  void Process(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyObject) {
      TestBody(*static_cast<Rigidbody::State*>(o->getUserPointer()));
    } else if (o->getUserIndex() == kColliderObject) {
      auto* c = static_cast<Collider::State*>(o->getUserPointer());
      if (c->role == Role::Static) TestPiece(*c, *o);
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

// The box around a ray's segment, widened by 1e-5 of the coordinates' size: every leaf the bounds
// test (btRayAabb2) lets through overlaps it, so a leaf it misses is left out before that test
// with six compares. On an axis where the leaf lies past the widened end, the bounds test's entry
// (b − o) × (1 / d) is the length times (1 + 1e-5) give or take a few roundings of 2^-24, more
// than the length; on the near side of the start its exit is negative. Only for finite, modest
// rays (`plain`); without it the box holds everything.
struct SegmentBox {
  static constexpr float kAll = std::numeric_limits<float>::infinity();
  btVector3 lo{-kAll, -kAll, -kAll};
  btVector3 hi{kAll, kAll, kAll};

  static SegmentBox Of(const btVector3& o, const btVector3& d, float length) {
    SegmentBox b;
    for (int k = 0; k < 3; ++k) {
      const float end = o[k] + d[k] * length;
      const float widen = 1e-5f * (std::fabs(o[k]) + length) + 1e-30f;
      b.lo[k] = std::min(o[k], end) - widen;
      b.hi[k] = std::max(o[k], end) + widen;
    }
    return b;
  }
  bool Misses(const btVector3 bounds[2]) const {
    return bounds[0].x() > hi.x() || bounds[1].x() < lo.x() || bounds[0].y() > hi.y() || bounds[1].y() < lo.y() ||
           bounds[0].z() > hi.z() || bounds[1].z() < lo.z();
  }
};

// Up to this many leaves a tree's leaves are listed and all tested; a bigger tree needs its inner
// tests to cut whole branches.
constexpr int kFewLeaves = 8;

}  // namespace

namespace physics_detail {

RayShape RayShapeOf(const btCollisionShape& shape) {
  RayShape r;
  r.type = shape.getShapeType();
  switch (r.type) {
    case BOX_SHAPE_PROXYTYPE:
      r.half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      r.radius = static_cast<const btSphereShape&>(shape).getRadius();
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(shape);
      r.axis = c.getUpAxis();
      r.halfHeight = c.getHalfHeight();
      r.radius = c.getRadius();
      break;
    }
    default:
      break;
  }
  return r;
}

bool UnrotatedBox(const RayShape& shape, const btTransform& pose) {
  return shape.type == BOX_SHAPE_PROXYTYPE && shape.half.x() > 0 && shape.half.y() > 0 && shape.half.z() > 0 &&
         Unrotated(pose.getBasis()) && Modest(pose.getOrigin(), 1e30f);
}

}  // namespace physics_detail

// The leaves of each small tree in the order of Bullet's broadphase ray walk, with the bounds
// tested on leaves only. That gives the same leaves in the same order as the walk: Bullet keeps
// every inner volume around its children's, and the slab test is monotone in the box (each bound
// enters as (b - o) * inverse, which rounding keeps monotone), so a leaf whose bounds pass has
// ancestors whose bounds all pass. The walk goes to a node's second child first (Bullet's
// push-both-pop-one stack). Body triggers are left out: nothing in them could be hit.
void PhysicsWorld::Impl::ListRayTargets() {
  if (rayStack.empty()) rayStack.resize(64);
  for (int k = 0; k < 2; ++k) {
    // The resting set's list is good while the set is as it was.
    if (k == 1 && rayRestingVersion == restingSetVersion) continue;
    const btDbvt& set = broadphase.m_sets[k];
    std::vector<RayTarget>& list = rayTargets[k];
    list.clear();
    rayListed[k] = set.m_leaves <= kFewLeaves;
    if (!rayListed[k]) continue;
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
      static constexpr bool kNoTrigger = false;
      const int kind = o->getUserIndex();
      auto* piece = kind == kColliderObject ? static_cast<Collider::State*>(o->getUserPointer()) : nullptr;
      if (kind == kBodyObject || (piece && piece->role == Role::Static)) {
        RayTarget& t = list.emplace_back();
        t.bounds[0] = node->volume.Mins();
        t.bounds[1] = node->volume.Maxs();
        t.object = o;
        t.trigger = piece ? &piece->owner.isTrigger : &kNoTrigger;
        t.piece = piece;
        t.body = piece ? nullptr : static_cast<Rigidbody::State*>(o->getUserPointer());
      }
      node = depth > 0 ? rayStack[--depth] : nullptr;
    }
  }
  rayTargetsVersion = treeVersion;
  rayRestingVersion = restingSetVersion;
}

bool PhysicsWorld::Impl::Ray(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                             const Rigidbody* ignore, RaycastHit* nearest, std::vector<RaycastHit>* all) {
  SyncStructure();
  RayDirection& rd = lastRayDirection;
  if (!rd.set || !mathf::SameBits(rd.given.x, direction.x) || !mathf::SameBits(rd.given.y, direction.y) ||
      !mathf::SameBits(rd.given.z, direction.z)) {
    rd.given = direction;
    rd.unit = direction.Normalized();
    const btVector3 unit = ToBt(rd.unit);
    for (int k = 0; k < 3; ++k) {
      rd.inverse[k] = unit[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / unit[k];
      rd.signs[k] = rd.inverse[k] < 0;
    }
    rd.set = true;
  }
  const Vector3 d = rd.unit;
  if (d == Vector3::Zero() || !(maxDistance >= 0)) return false;
  const float length = std::min(maxDistance, kMaxRayLength);
  RayCallback cb;
  cb.origin = ToBt(origin);
  cb.dir = ToBt(d);
  cb.plain = Modest(cb.origin, 1e30f) && Modest(cb.dir, 2);
  cb.maxT = length;
  cb.mask = mask;
  cb.nearestOnly = nearest != nullptr;
  cb.all = all;
  cb.treeVersion = treeVersion;
  const btVector3& inverse = rd.inverse;
  unsigned* signs = rd.signs;
  SegmentBox box;
  if (cb.plain) box = SegmentBox::Of(cb.origin, cb.dir, length);
  const btCollisionObject* skip = ignore ? &ignore->Backend()->body : nullptr;
  if (rayTargetsVersion != treeVersion) ListRayTargets();
  // The moving set's tree, then the resting set's. Standalone triggers (checkpoints, the finish
  // line) are a good share of a track's pieces and are left out before their bounds test.
  for (int k = 0; k < 2; ++k) {
    if (!rayListed[k]) {
      WalkPruned(broadphase.m_sets[k].m_root, rayStack, cb, inverse, signs, length, skip);
      continue;
    }
    for (const RayTarget& t : rayTargets[k]) {
      if (*t.trigger || t.object == skip) continue;  // a piece is never the ignored body
      if (box.Misses(t.bounds)) continue;
      btScalar tmin;
      if (!btRayAabb2(cb.origin, inverse, signs, t.bounds, tmin, 0, length)) continue;
      if (t.piece)
        cb.TestPiece(*t.piece, *t.object);
      else
        cb.TestBody(*t.body);
    }
  }
  if (!cb.found) return false;
  if (nearest) cb.Fill(*nearest, cb.bestT, cb.bestNormal, *cb.bestCollider, cb.bestBody);
  return true;
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                           const Rigidbody* ignore) const {
  return impl_->Ray(origin, direction, maxDistance, mask, ignore, &hit, nullptr);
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
