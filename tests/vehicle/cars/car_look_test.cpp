// The drawn cars: ten different outlines, standing on the road at ride height on their tyres,
// spokes that turn with the wheels, and no physics in any of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/presentation.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_builder.h"
#include "vehicle/cars/car_factory.h"
#include "vehicle/drag_strip.h"
#include "vehicle/vehicle_parent.h"
#include "vehicle/wheel.h"

namespace game {
namespace {

using sl::Vector3;
using testing::DragStrip;
using testing::ShippedCars;

Vector3 Times(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

/// One drawn mesh as triangles in world space.
struct Drawn {
  std::string name;
  std::vector<Vector3> corners;  // three per triangle
  float Lowest() const {
    float y = 1e9f;
    for (const Vector3& c : corners) y = std::min(y, c.y);
    return y;
  }
};

/// Every mesh under `root` as the renderer places it: a MeshRenderer's, and each copy of a
/// MeshInstances' (its pose inside the object, then the object's).
std::vector<Drawn> DrawnUnder(const sl::Transform& root) {
  std::vector<Drawn> out;
  const auto add = [&](const std::string& name, sl::MeshKind kind, Vector3 at, sl::Quaternion turn, Vector3 scale) {
    const sl::render::MeshData mesh = sl::render::BuildMesh(kind);
    Drawn d{name, {}};
    for (const std::uint32_t i : mesh.indices) d.corners.push_back(at + turn * Times(scale, mesh.vertices[i].position));
    out.push_back(std::move(d));
  };
  for (const sl::MeshRenderer* m : root.gameObject.GetComponentsInChildren<sl::MeshRenderer>(true))
    add(m->gameObject.name, m->mesh, m->transform.Position(), m->transform.Rotation(), m->transform.LossyScale());
  for (const sl::MeshInstances* m : root.gameObject.GetComponentsInChildren<sl::MeshInstances>(true)) {
    const sl::Transform& t = m->transform;
    for (const sl::MeshInstances::Instance& i : m->instances)
      add(m->gameObject.name, m->mesh, t.Position() + t.Rotation() * Times(i.position, t.LossyScale()),
          t.Rotation() * i.rotation, Times(i.scale, t.LossyScale()));
  }
  return out;
}

/// The body's side outline: the height of its top every 5 cm along the car, from 3 m behind the
/// middle of the wheelbase to 3 m ahead (0 where there is no body). A car standing at the origin.
std::vector<float> SideOutline(const std::vector<Drawn>& body) {
  std::vector<float> top;
  for (int k = -60; k <= 60; ++k) {
    const float z = static_cast<float>(k) * 0.05f;
    float high = 0;
    for (const Drawn& d : body)
      for (std::size_t t = 0; t + 2 < d.corners.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
          const Vector3 a = d.corners[t + static_cast<std::size_t>(e)];
          const Vector3 b = d.corners[t + static_cast<std::size_t>((e + 1) % 3)];
          if ((a.z - z) * (b.z - z) > 0 || a.z == b.z) continue;
          high = std::max(high, a.y + (b.y - a.y) * (z - a.z) / (b.z - a.z));
        }
    top.push_back(high);
  }
  return top;
}

TEST(CarLook, TheTenCarsHaveTheirOwnOutlines) {
  std::vector<std::vector<float>> outlines;
  for (const CarSpec& spec : ShippedCars()) {
    sl::HeadlessRuntime run;
    sl::GameObject* model = BuildCarModel(run.GetEngine(), spec);
    outlines.push_back(SideOutline(DrawnUnder(*model->transform.Find("Body Look"))));
  }
  ASSERT_EQ(outlines.size(), 10u);
  for (std::size_t a = 0; a < outlines.size(); ++a)
    for (std::size_t b = a + 1; b < outlines.size(); ++b) {
      float most = 0;
      for (std::size_t k = 0; k < outlines[a].size(); ++k)
        most = std::max(most, std::fabs(outlines[a][k] - outlines[b][k]));
      // A tenth of a metre somewhere: a roof, a bonnet or a tail that stands apart at a glance.
      EXPECT_GT(most, 0.1f) << ShippedCars()[a].name << " and " << ShippedCars()[b].name << " look alike";
    }
}

// Settled on its springs, each race car's tyres touch the road, the body stands at its ride height
// above it and the shadow lies on it; the garage's model stands the same way on its floor.
TEST(CarLook, TyresOnTheRoadAndTheBodyAtRideHeight) {
  for (std::size_t k = 0; k < ShippedCars().size(); ++k) {
    const CarSpec& spec = ShippedCars()[k];
    DragStrip strip;  // the road's top at y = 0
    sl::GameObject* race = strip.AddCar(spec);
    strip.run.RunSeconds(1);
    sl::GameObject* model = BuildCarModel(strip.engine, spec);
    model->transform.SetPosition({20, 0, 0});  // its floor: y = 0, away from the strip's car
    for (sl::GameObject* car : {race, model}) {
      SCOPED_TRACE(spec.name + (car == race ? " racing" : " in the garage"));
      int tyres = 0;
      for (const Drawn& d : DrawnUnder(car->transform)) {
        if (d.name == "Tire Look") {
          ++tyres;
          EXPECT_NEAR(d.Lowest(), 0, 0.02f) << "a tyre floats or sinks";
        }
      }
      EXPECT_EQ(tyres, 4);
      float body = 1e9f, shadow = 1e9f;
      for (const Drawn& d : DrawnUnder(*car->transform.Find("Body Look")))
        (d.name == "Shadow" ? shadow : body) = std::min(d.name == "Shadow" ? shadow : body, d.Lowest());
      EXPECT_NEAR(body, spec.shape.rideHeight, 0.04f) << "the body's underside";
      EXPECT_GT(body, 0.05f);
      EXPECT_GT(shadow, 0.0f) << "the shadow is under the road";
      EXPECT_LT(shadow, 0.03f) << "the shadow floats";
    }
  }
}

// The spokes ride on the rim the wheel spins, so they turn with the wheel speed as the car drives.
TEST(CarLook, SpokesTurnWithTheWheels) {
  DragStrip strip;
  sl::GameObject* car = strip.AddCar(ShippedCars()[5]);
  strip.run.RunSeconds(0.5f);
  const std::vector<Wheel*> wheels = car->GetComponentsInChildren<Wheel>();
  ASSERT_EQ(wheels.size(), 4u);
  std::vector<sl::Quaternion> before;
  for (const Wheel* w : wheels) {
    const sl::Transform* spokes = w->transform.Find("Rim/Spokes");
    ASSERT_NE(spokes, nullptr);
    ASSERT_EQ(spokes->Parent(), w->rim) << "the spokes sit on the rim that the wheel turns";
    before.push_back(sl::Quaternion::Inverse(w->transform.Rotation()) * spokes->Rotation());
  }
  car->GetComponent<VehicleParent>()->SetAccel(1);
  strip.run.RunSeconds(1);
  for (std::size_t k = 0; k < wheels.size(); ++k) {
    const sl::Transform* spokes = wheels[k]->transform.Find("Rim/Spokes");
    const sl::Quaternion now = sl::Quaternion::Inverse(wheels[k]->transform.Rotation()) * spokes->Rotation();
    EXPECT_GT(std::fabs(wheels[k]->currentRPM), 10) << k;
    EXPECT_LT(std::fabs(sl::Quaternion::Dot(now, before[k])), 0.9999f) << "wheel " << k << " spokes stood still";
  }
}

// The looks add no physics: the race car's colliders are its body and underside boxes alone, and
// the root holds its only rigid body.
TEST(CarLook, TheLooksAddNoPhysics) {
  for (const std::size_t k : {0u, 4u, 8u}) {
    DragStrip strip;
    sl::GameObject* car = strip.AddCar(ShippedCars()[k]);
    std::multiset<std::string> colliders;
    for (const sl::Collider* c : car->GetComponentsInChildren<sl::Collider>(true)) colliders.insert(c->gameObject.name);
    EXPECT_EQ(colliders, (std::multiset<std::string>{"Body", "Underside"})) << ShippedCars()[k].name;
    const std::vector<sl::Rigidbody*> bodies = car->GetComponentsInChildren<sl::Rigidbody>(true);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(&bodies[0]->gameObject, car);
  }
}

}  // namespace
}  // namespace game
