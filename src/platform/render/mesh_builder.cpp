#include "platform/render/mesh_builder.h"

#include <cmath>

#include "platform/math/mathf.h"

namespace sl::render {

namespace {

constexpr int kSegments = 24;  // around round shapes
constexpr int kRings = 12;     // pole to pole on spheres

class Builder {
 public:
  MeshData data;

  std::uint32_t Vertex(Vector3 p, Vector3 n) {
    data.vertices.push_back({p, n.Normalized()});
    return static_cast<std::uint32_t>(data.vertices.size() - 1);
  }
  // Adds a triangle, turned so that it faces along `outward`.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward) {
    const Vector3 pa = data.vertices[a].position, pb = data.vertices[b].position, pc = data.vertices[c].position;
    if (Vector3::Dot(Vector3::Cross(pb - pa, pc - pa), outward) < 0) std::swap(b, c);
    data.indices.insert(data.indices.end(), {a, b, c});
  }
  // A flat four-cornered face with one normal (corners in order around it).
  void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal) {
    const std::uint32_t ia = Vertex(a, normal), ib = Vertex(b, normal), ic = Vertex(c, normal), id = Vertex(d, normal);
    Triangle(ia, ib, ic, normal);
    Triangle(ia, ic, id, normal);
  }
  // Triangles of a grid of rows × columns vertices laid out row by row from `first`.
  void Grid(std::uint32_t first, int rows, int columns, Vector3 centre) {
    for (int r = 0; r + 1 < rows; ++r)
      for (int c = 0; c + 1 < columns; ++c) {
        const auto at = [&](int rr, int cc) { return first + static_cast<std::uint32_t>(rr * columns + cc); };
        const std::uint32_t a = at(r, c), b = at(r, c + 1), d = at(r + 1, c), e = at(r + 1, c + 1);
        // Facing: away from the shape's centre line at this spot (all round shapes are convex).
        const auto outward = [&](std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
          const Vector3 mid =
              (data.vertices[i0].position + data.vertices[i1].position + data.vertices[i2].position) / 3;
          const Vector3 n = data.vertices[i0].normal + data.vertices[i1].normal + data.vertices[i2].normal;
          return n.SqrMagnitude() > 1e-8f ? n : mid - centre;
        };
        if (Area(a, b, e) > 1e-10f) Triangle(a, b, e, outward(a, b, e));
        if (Area(a, e, d) > 1e-10f) Triangle(a, e, d, outward(a, e, d));
      }
  }

 private:
  float Area(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    const Vector3 pa = data.vertices[a].position;
    return Vector3::Cross(data.vertices[b].position - pa, data.vertices[c].position - pa).Magnitude();
  }
};

Vector3 Around(int i, float radius, float y) {
  const float a = mathf::kPi * 2 * static_cast<float>(i) / kSegments;
  return {std::cos(a) * radius, y, std::sin(a) * radius};
}

// A cap disc at height y facing up (+1) or down (-1).
void Cap(Builder& b, float radius, float y, float facing) {
  const Vector3 n(0, facing, 0);
  const std::uint32_t centre = b.Vertex({0, y, 0}, n);
  b.Vertex(Around(0, radius, y), n);
  for (int i = 1; i <= kSegments; ++i) {
    const std::uint32_t v = b.Vertex(Around(i, radius, y), n);
    b.Triangle(centre, v - 1, v, n);
  }
}

MeshData Box() {
  Builder b;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (float s : {-1.0f, 1.0f}) {
      Vector3 n, u, v;
      n[axis] = s;
      u[(axis + 1) % 3] = h;
      v[(axis + 2) % 3] = h;
      const Vector3 c = n * h;
      b.Quad(c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  return b.data;
}

// Rings of latitude from the bottom pole to the top; `stretch` splits the sphere at its equator
// and moves the halves apart (a capsule).
MeshData Rounded(float radius, float stretch) {
  Builder b;
  const int rows = kRings + 1 + (stretch > 0 ? 1 : 0);
  const auto first = static_cast<std::uint32_t>(b.data.vertices.size());
  for (int ring = 0; ring <= kRings; ++ring) {
    const int copies = (stretch > 0 && ring == kRings / 2) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      const float lat = -mathf::kPi / 2 + mathf::kPi * static_cast<float>(ring) / kRings;
      float offset = 0;
      if (stretch > 0) offset = (ring < kRings / 2 || (ring == kRings / 2 && copy == 0)) ? -stretch : stretch;
      for (int i = 0; i <= kSegments; ++i) {
        const Vector3 dir = Around(i, std::cos(lat), std::sin(lat));
        b.Vertex(dir * radius + Vector3(0, offset, 0), dir);
      }
    }
  }
  b.Grid(first, rows, kSegments + 1, Vector3::Zero());
  return b.data;
}

MeshData Cylinder() {
  Builder b;
  const float r = 0.5f, h = 1.0f;
  const auto first = static_cast<std::uint32_t>(b.data.vertices.size());
  for (float y : {-h, h})
    for (int i = 0; i <= kSegments; ++i) {
      const Vector3 p = Around(i, r, y);
      b.Vertex(p, {p.x, 0, p.z});
    }
  b.Grid(first, 2, kSegments + 1, Vector3::Zero());
  Cap(b, r, h, 1);
  Cap(b, r, -h, -1);
  return b.data;
}

MeshData Plane() {
  Builder b;
  const float h = 5;
  const int cells = 10;  // a grid, so per-vertex fog and lighting stay smooth on a long road
  const auto first = static_cast<std::uint32_t>(b.data.vertices.size());
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      b.Vertex({-h + 2 * h * static_cast<float>(x) / cells, 0, -h + 2 * h * static_cast<float>(z) / cells},
               Vector3::Up());
  b.Grid(first, cells + 1, cells + 1, Vector3::Down());
  return b.data;
}

MeshData Wedge() {
  Builder b;
  const float h = 0.5f;
  const Vector3 slope = Vector3(0, 1, -1).Normalized();
  b.Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, Vector3::Down());  // bottom
  b.Quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, Vector3::Forward());   // front wall
  b.Quad({-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, slope);              // ramp
  for (float s : {-1.0f, 1.0f}) {                                               // sides
    const Vector3 n(s, 0, 0);
    const std::uint32_t a = b.Vertex({s * h, -h, -h}, n), c = b.Vertex({s * h, -h, h}, n),
                        d = b.Vertex({s * h, h, h}, n);
    b.Triangle(a, c, d, n);
  }
  return b.data;
}

}  // namespace

MeshData BuildMesh(MeshKind kind) {
  switch (kind) {
    case MeshKind::Box:
      return Box();
    case MeshKind::Sphere:
      return Rounded(0.5f, 0);
    case MeshKind::Cylinder:
      return Cylinder();
    case MeshKind::Capsule:
      return Rounded(0.5f, 0.5f);
    case MeshKind::Plane:
      return Plane();
    case MeshKind::Wedge:
      return Wedge();
  }
  return Box();
}

float BoundingRadius(MeshKind kind) {
  switch (kind) {
    case MeshKind::Sphere:
      return 0.5f;
    case MeshKind::Capsule:
      return 1.0f;  // the poles
    case MeshKind::Cylinder:
      return 1.1180340f;  // a rim: sqrt(0.5² + 1²)
    case MeshKind::Plane:
      return 7.0710678f;  // a corner of the 10 × 10 square
    case MeshKind::Box:
    case MeshKind::Wedge:
      return 0.8660254f;  // a corner of the unit cube
  }
  return 7.0710678f;
}

}  // namespace sl::render
