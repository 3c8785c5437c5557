// Meshes made in code and the matrices that place them: sizes, facing, and agreement with the
// scene's own transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/headless.h"
#include "platform/render/matrix.h"
#include "platform/render/mesh_builder.h"
#include "support/expect_near.h"

namespace sl::render {
namespace {

// Checks the generated meshes and the matrix functions by arithmetic alone, without drawing
// anything. The mesh tests build a kind and walk its vertex and index lists, three indices to a
// triangle, to measure size, winding, volume and bounding radius. The matrix tests push known
// points through a matrix and compare the result with a transform, a right angle or a clip
// position. Each test makes its own objects and shares only constant data, so their order does not
// matter.
struct MeshCase {
  MeshKind kind;
  const char* name;
  Vector3 min, max;
  bool convex;  // every face looks away from the centre
};

// The cylinder and the capsule are 2 tall with radius 0.5, and the plane is 10 by 10 at height 0.
// The volumes expected further down rest on the same sizes, so a changed size has to change in
// both tables.
const MeshCase kMeshes[] = {
    {MeshKind::Box, "box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {MeshKind::Sphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {MeshKind::Cylinder, "cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {MeshKind::Capsule, "capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {MeshKind::Plane, "plane", {-5, 0, -5}, {5, 0, 5}, false},
    {MeshKind::Wedge, "wedge", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
};

TEST(Meshes, HaveTheirSizesAndEveryTriangleFacesOutAlongItsNormals) {
  for (const auto& c : kMeshes) {
    SCOPED_TRACE(c.name);
    const MeshData m = BuildMesh(c.kind);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const auto& v : m.vertices) {
      lo = Vector3::Min(lo, v.position);
      hi = Vector3::Max(hi, v.position);
      EXPECT_NEAR(v.normal.Magnitude(), 1, 1e-4f);
    }
    testing::ExpectNear(lo, c.min, 1e-4f);
    testing::ExpectNear(hi, c.max, 1e-4f);
    // Averaging the vertices of a convex solid gives a point inside it. For the plane that point
    // lies in the surface itself, where the outward test would give 0 and fail, so its row is
    // marked not convex.
    Vector3 centre;  // a point inside (the wedge's ramp runs through the middle of its box)
    for (const auto& v : m.vertices) centre += v.position / static_cast<float>(m.vertices.size());
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      ASSERT_LT(m.indices[i + 2], m.vertices.size());
      const MeshVertex& a = m.vertices[m.indices[i]];
      const MeshVertex& b = m.vertices[m.indices[i + 1]];
      const MeshVertex& d = m.vertices[m.indices[i + 2]];
      // The cross product is twice the triangle's area long, so 0 means that corners coincide or
      // lie on one line. Its direction depends on the order of the corners, which ties the winding
      // to the stored normals.
      const Vector3 facing = Vector3::Cross(b.position - a.position, d.position - a.position);
      ASSERT_GT(facing.Magnitude(), 0) << "degenerate triangle " << i / 3;
      for (const MeshVertex* v : {&a, &b, &d}) EXPECT_GT(Vector3::Dot(facing, v->normal), 0) << "triangle " << i / 3;
      if (c.convex) {
        const Vector3 mid = (a.position + b.position + d.position) / 3;
        EXPECT_GT(Vector3::Dot(facing, mid - centre), 0) << "triangle " << i / 3;
      }
    }
  }
}

TEST(Meshes, ClosedSolidsHaveTheVolumeOfTheirShape) {
  // Signed volume from the divergence theorem: only right if every face points outwards and
  // nothing is missing.
  struct Case {
    MeshKind kind;
    // The tolerance is a fraction of the volume. Flat facets cut inside a curved surface, so round
    // shapes get 3 to 5 percent: the cylinder's 1.571 may be off by 0.047.
    double volume, tolerance;
  };
  const double pi = 3.14159265358979;
  const Case cases[] = {{MeshKind::Box, 1.0, 1e-5},
                        {MeshKind::Wedge, 0.5, 1e-5},
                        {MeshKind::Cylinder, pi * 0.25 * 2, 0.03},
                        {MeshKind::Sphere, 4.0 / 3 * pi * 0.125, 0.03},
                        {MeshKind::Capsule, 4.0 / 3 * pi * 0.125 + pi * 0.25, 0.05}};
  for (const auto& c : cases) {
    const MeshData m = BuildMesh(c.kind);
    double v = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const Vector3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                    d = m.vertices[m.indices[i + 2]].position;
      // One sixth of the triple product is the signed volume of the tetrahedron from the origin to
      // the triangle. On the unit box each face adds 1 × 0.5 / 3 = 1/6, and six faces make 1.
      v += Vector3::Dot(a, Vector3::Cross(b, d)) / 6.0;
    }
    EXPECT_NEAR(v, c.volume, c.volume * c.tolerance) << static_cast<int>(c.kind);
  }
}

TEST(Matrices, ModelMatrixPlacesPointsLikeTheTransform) {
  HeadlessRuntime run;
  Engine& e = run.GetEngine();
  GameObject* parent = e.CreateObject("parent");
  parent->transform.SetPosition({3, -1, 7});
  parent->transform.SetRotation(Quaternion::Euler(10, 40, -25));
  // The parent's scale has to stay even: an uneven one above a rotated child would shear it, and a
  // matrix built from position, rotation and scale cannot hold a shear.
  parent->transform.SetLocalScale({2, 2, 2});
  GameObject* child = e.CreateObject("child", parent);
  child->transform.SetLocalPosition({0.5f, 1, -2});
  child->transform.SetLocalRotation(Quaternion::Euler(-30, 5, 60));
  child->transform.SetLocalScale({1, 3, 0.5f});
  for (GameObject* o : {parent, child}) {
    const Transform& t = o->transform;
    const Mat4 model = Mat4::TRS(t.Position(), t.Rotation(), t.LossyScale());
    for (Vector3 p : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(-0.3f, 0.8f, 2)}) {
      const auto q = model.Apply(p);
      testing::ExpectNear({q[0], q[1], q[2]}, t.TransformPoint(p), 1e-4f);
      EXPECT_FLOAT_EQ(q[3], 1);
    }
  }
}

TEST(Matrices, NormalsStayPerpendicularUnderUnevenScaleAndMirrorsShow) {
  const Mat4 m = Mat4::TRS({1, 2, 3}, Quaternion::Euler(0, 30, 0), {4, 1, 0.5f});
  // Leaving out the rotation, the normal (1, -1, 1) scaled like a point becomes (4, -1, 0.5),
  // whose dot product with the scaled tangent (4, 1, 0) is 15. Divided by the scale it is (0.25,
  // -1, 2), and the product is 0.
  const auto n = m.NormalMatrix();
  // A surface spanned by two tangents keeps its normal perpendicular to both after transforming.
  const Vector3 t1(1, 1, 0), t2(0, 1, 1), normal = Vector3::Cross(t1, t2);
  auto apply3 = [&](Vector3 v) {
    // Subtracting the moved origin removes the translation, since tangents are directions and not
    // places.
    const auto a = m.Apply(v), o = m.Apply({0, 0, 0});
    return Vector3(a[0] - o[0], a[1] - o[1], a[2] - o[2]);
  };
  const Vector3 turned(n[0] * normal.x + n[3] * normal.y + n[6] * normal.z,
                       n[1] * normal.x + n[4] * normal.y + n[7] * normal.z,
                       n[2] * normal.x + n[5] * normal.y + n[8] * normal.z);
  EXPECT_NEAR(Vector3::Dot(turned, apply3(t1)), 0, 1e-4f);
  EXPECT_NEAR(Vector3::Dot(turned, apply3(t2)), 0, 1e-4f);
  EXPECT_GT(m.Determinant3(), 0);
  // Mirroring one axis makes the determinant negative, here -1, against 4 × 1 × 0.5 = 2 above.
  EXPECT_LT(Mat4::TRS({}, Quaternion::Identity(), {-1, 1, 1}).Determinant3(), 0);
}

TEST(Matrices, ProjectionKeepsOurAxesAndMapsTheClipPlanesToTheDepthRange) {
  const float nearPlane = 0.3f, farPlane = 1000;
  const Mat4 vp =
      Mat4::Perspective(60, 16.0f / 9, nearPlane, farPlane) * Mat4::View({0, 0, -5}, Quaternion::Identity());
  auto ndc = [&](Vector3 p) {
    const auto c = vp.Apply(p);
    return Vector3(c[0] / c[3], c[1] / c[3], c[2] / c[3]);
  };
  EXPECT_NEAR(ndc({0, 0, -5 + nearPlane}).z, -1, 1e-4f);
  EXPECT_NEAR(ndc({0, 0, -5 + farPlane}).z, 1, 1e-3f);
  EXPECT_GT(ndc({1, 0, 0}).x, 0);          // right stays right
  EXPECT_GT(ndc({0, 1, 0}).y, 0);          // up stays up
  EXPECT_LT(vp.Apply({0, 0, -10})[3], 0);  // behind the camera
  // The edge of the vertical field of view is the edge of the screen.
  EXPECT_NEAR(ndc({0, 5 * std::tan(30 * mathf::kDeg2Rad), 0}).y, 1, 1e-4f);

  // A camera turned to look along +x sees a point on +x straight ahead.
  const Mat4 turned = Mat4::View({0, 0, 0}, Quaternion::Euler(0, 90, 0));
  const auto ahead = turned.Apply({10, 0, 0});
  EXPECT_NEAR(ahead[0], 0, 1e-4f);
  EXPECT_NEAR(ahead[2], 10, 1e-4f);
}

TEST(Meshes, BoundingRadiusHoldsEveryVertexTightly) {
  for (MeshKind kind :
       {MeshKind::Box, MeshKind::Sphere, MeshKind::Cylinder, MeshKind::Capsule, MeshKind::Plane, MeshKind::Wedge}) {
    // Distance is measured from the mesh's own origin: the box's corners lie about 0.866 away, the
    // plane's about 7.07.
    float farthest = 0;
    for (const MeshVertex& v : BuildMesh(kind).vertices) farthest = std::max(farthest, v.position.Magnitude());
    EXPECT_LE(farthest, BoundingRadius(kind) + 1e-5f) << static_cast<int>(kind);
    EXPECT_GT(farthest, BoundingRadius(kind) * 0.99f) << static_cast<int>(kind) << " is tight";
  }
}

TEST(Matrices, SpheresOutsideTheViewAreToldApart) {
  // At the origin looking along +z, 90 degrees of view, square picture, clip planes 1 and 100.
  const Mat4 vp = Mat4::Perspective(90, 1, 1, 100) * Mat4::View({0, 0, 0}, Quaternion::Identity());
  struct Case {
    const char* name;
    Vector3 centre;
    float radius;
    bool inView;
  } cases[] = {
      {"ahead", {0, 0, 10}, 0.5f, true},
      {"behind", {0, 0, -10}, 0.5f, false},
      {"behind, reaching past the near plane", {0, 0, -1}, 2.5f, true},
      {"beyond the far plane", {0, 0, 105}, 2, false},
      {"reaching back over the far plane", {0, 0, 101}, 2, true},
      {"left of the view", {-15, 0, 10}, 1, false},
      {"left, reaching into the view", {-11, 0, 10}, 1, true},
      {"above the view", {0, 15, 10}, 1, false},
      {"below, reaching into the view", {0, -10.5f, 10}, 1, true},
  };
  for (const Case& c : cases) EXPECT_EQ(SphereInView(vp, c.centre, c.radius), c.inView) << c.name;
}

}  // namespace
}  // namespace sl::render
