#pragma once
// The built-in meshes, made in code. Sizes at scale 1, centred on the object's position:
//   Box       1 × 1 × 1
//   Sphere    diameter 1
//   Cylinder  diameter 1, height 2 along y
//   Capsule   diameter 1, height 2 along y (hemispherical ends)
//   Plane     10 × 10 in x–z, facing up (seen from above only)
//   Wedge     a 1 × 1 × 1 ramp: flat bottom, rising along +z to a vertical face at z = +0.5
// Every triangle's (b - a) × (c - a) points out of the surface, along its vertices' normals.

#include <cstdint>
#include <vector>

#include "platform/core/presentation.h"
#include "platform/math/vector.h"

namespace sl::render {

struct MeshVertex {
  Vector3 position;
  Vector3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
};

MeshData BuildMesh(MeshKind kind);

/// Radius of the smallest sphere about the object's position that holds the mesh at scale 1.
float BoundingRadius(MeshKind kind);

}  // namespace sl::render
