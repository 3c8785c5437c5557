// The display model of a car: the race car's looks without its physics, wheels on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/presentation.h"
#include "vehicle/cars/car_factory.h"
#include "vehicle/drag_strip.h"
#include "vehicle/wheel.h"

namespace game {
namespace {

using testing::ShippedCars;

/// Every mesh under `root` (a MeshRenderer's, or each copy of a MeshInstances'): its path below the
/// root, shape, colour, glow and pose relative to the root.
std::vector<std::string> Looks(const sl::Transform& root) {
  std::vector<std::string> out;
  const auto path = [&](const sl::Transform& of) {
    std::string p;
    for (const sl::Transform* t = &of; t && t != &root; t = t->Parent()) p = "/" + t->gameObject.name + p;
    return p;
  };
  const auto add = [&](const std::string& where, sl::MeshKind mesh, sl::Color color, float glow, sl::Vector3 at,
                       sl::Vector3 scale) {
    // Rounding leaves -0.000 and 0.000 apart: a hair either side of zero reads as zero.
    for (float* v : {&at.x, &at.y, &at.z})
      if (std::fabs(*v) < 5e-4f) *v = 0;
    out.push_back(fmt::format("{} {} {:.3f} {:.3f} {:.3f} {:.2f} at {:.3f} {:.3f} {:.3f} scale {:.3f} {:.3f} {:.3f}",
                              where, static_cast<int>(mesh), color.r, color.g, color.b, glow, at.x, at.y, at.z, scale.x,
                              scale.y, scale.z));
  };
  for (const sl::MeshRenderer* m : root.gameObject.GetComponentsInChildren<sl::MeshRenderer>(true))
    add(path(m->transform), m->mesh, m->color, m->emission, root.InverseTransformPoint(m->transform.Position()),
        m->transform.LocalScale());
  for (const sl::MeshInstances* m : root.gameObject.GetComponentsInChildren<sl::MeshInstances>(true))
    for (const sl::MeshInstances::Instance& i : m->instances)
      add(path(m->transform), m->mesh, m->color, m->emission,
          root.InverseTransformPoint(m->transform.TransformPoint(i.position)), i.scale);
  return out;
}

TEST(CarModel, ShowsTheRaceCarsBodyAndWheelsWithoutItsPhysics) {
  for (const int index : {0, 4, 9}) {
    const CarSpec& spec = ShippedCars()[static_cast<std::size_t>(index)];
    sl::HeadlessRuntime run;
    sl::Engine& engine = run.GetEngine();
    sl::GameObject* race = engine.Instantiate(CarTemplate(spec, "Player"));
    sl::GameObject* shelf = engine.CreateObject("Shelf");
    sl::GameObject* model = BuildCarModel(engine, spec, shelf);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, spec.name);
    EXPECT_EQ(model->transform.Parent(), &shelf->transform);

    // Looks only: every component of the model draws.
    for (const sl::GameObject* o : engine.Objects()) {
      if (!o->transform.IsChildOf(model->transform) && o != model) continue;
      for (const auto& c : o->Components())
        EXPECT_TRUE(dynamic_cast<const sl::MeshRenderer*>(c.get()) || dynamic_cast<const sl::MeshInstances*>(c.get()))
            << o->name << " in car " << index;
    }

    EXPECT_EQ(Looks(*model->transform.Find("Body Look")), Looks(*race->transform.Find("Body Look"))) << index;

    // Each wheel's look is the race wheel's, and its tyre stands on the ground.
    const std::vector<Wheel*> wheels = race->GetComponentsInChildren<Wheel>();
    ASSERT_EQ(wheels.size(), 4u);
    const char* corners[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
    for (std::size_t k = 0; k < 4; ++k) {
      const sl::Transform* wheel = model->transform.Find(std::string(corners[k]) + "/Wheel");
      ASSERT_NE(wheel, nullptr) << corners[k];
      EXPECT_EQ(Looks(*wheel), Looks(wheels[k]->transform)) << corners[k];
      const AxleSpec& axle = k < 2 ? spec.front : spec.rear;
      const sl::Vector3 centre = model->transform.InverseTransformPoint(wheel->Position());
      EXPECT_NEAR(centre.x, (k % 2 ? 1 : -1) * axle.halfTrack, 1e-4f) << corners[k];
      EXPECT_NEAR(centre.y, axle.tireRadius, 1e-4f) << corners[k];
      EXPECT_NEAR(centre.z, axle.z, 1e-4f) << corners[k];
    }
  }
}

}  // namespace
}  // namespace game
