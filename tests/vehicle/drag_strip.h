#pragma once
// Headless drag strip for the vehicle tests: a flat road, the physics world, the scene's vehicle
// settings and the race flag on, and a driver that holds full throttle and shifts by a policy.
//
//   DragStrip strip;
//   RunResult r = strip.Drive(cars[3], ShiftPolicy::AtBandEntry);   // 402 m from a standing start

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "vehicle/cars/car_factory.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/global_control.h"
#include "vehicle/vehicle_parent.h"
#include "vehicle/wheel.h"

namespace game::testing {

/// The shipped car list (assets/cars.json), read once.
inline const std::vector<CarSpec>& ShippedCars() {
  static const std::vector<CarSpec> cars = LoadCars(std::filesystem::path(SL_ASSET_DIR) / "cars.json");
  return cars;
}

/// One frame = one physics step of 0.02 s, so the frame-driven parts (targetPitch, the driver)
/// see every step.
class DragStrip {
 public:
  static constexpr float kStep = 0.02f;
  static constexpr float kRoadLength = 800;

  DragStrip() : engine(run.GetEngine()) {
    engine.AddSystem<sl::PhysicsWorld>(engine);
    sl::GameObject* road = engine.CreateObject("Road");
    road->tag = "Road";
    auto* box = road->AddComponent<sl::BoxCollider>();
    box->size = {40, 1, kRoadLength};
    road->transform.SetPosition({0, -0.5f, kRoadLength * 0.5f - 50});
    engine.CreateObject("Global Control")->AddComponent<GlobalControl>();
  }
  ~DragStrip() { Wheel::groundContact = true; }  // a test may have closed the gate
  DragStrip(const DragStrip&) = delete;
  DragStrip& operator=(const DragStrip&) = delete;

  /// A car standing (just above) the road at `at`, facing +z.
  sl::GameObject* AddCar(const CarSpec& spec, sl::Vector3 at = {}, const std::string& tag = "Player") {
    return engine.Instantiate(CarTemplate(spec, tag), at + sl::Vector3(0, 0.02f, 0), sl::Quaternion::Identity());
  }

  sl::HeadlessRuntime run{kStep};
  sl::Engine& engine;
};

enum class ShiftPolicy {
  AtBandEntry,      ///< the perfect shift: as soon as targetPitch reaches the band
  Early,            ///< 0.3 s before targetPitch would reach the band
  Late,             ///< 0.3 s after targetPitch has left the band
  HoldThroughBand,  ///< after targetPitch has left the band (measures the time spent in it)
};

struct RunResult {
  float quarterMileTime = 0;  ///< s from the launch to 402 m; 0 when not reached
  float trapSpeed = 0;        ///< m/s at 402 m
  float minPitch = 0, maxPitch = 0;
  std::vector<float> bandSeconds;  ///< time inside the perfect band, per forward gear
  float maxLaneError = 0;          ///< m, sideways from the start line
  int topGearReached = 0;          ///< forward gear number (1 = first)
  bool finite = true;              ///< no NaN or infinity in the body or the drive records
};

struct DriveOptions {
  bool boostAfterShifts = false;  ///< hold the boost button for 1 s after each shift, as a perfect shift does
  float settleSeconds = 1;        ///< standing on the springs before the launch
  float maxSeconds = 30;
};

/// Settles the car, then holds full throttle from a standing start until 402 m (or maxSeconds).
inline RunResult DriveQuarterMile(const CarSpec& spec, ShiftPolicy policy, DriveOptions options = {}) {
  const float settleSeconds = options.settleSeconds, maxSeconds = options.maxSeconds;
  DragStrip strip;
  sl::GameObject* car = strip.AddCar(spec);
  auto* vp = car->GetComponent<VehicleParent>();
  auto* body = car->GetComponent<sl::Rigidbody>();
  auto* motor = car->GetComponentInChildren<GasMotor>();
  auto* gearbox = car->GetComponentInChildren<GearboxTransmission>();
  strip.run.RunFrames(static_cast<int>(std::lround(settleSeconds / DragStrip::kStep)));

  RunResult r;
  r.bandSeconds.assign(static_cast<std::size_t>(gearbox->gears.size()), 0.0f);
  const sl::Vector3 start = body->Position();
  const float early = spec.Early_Shift_Value, late = spec.Late_Shift_Value;
  const int lastGear = static_cast<int>(gearbox->gears.size()) - 1;
  const int firstForward = gearbox->firstGear;
  float t = 0, prevPitch = 0, prevZ = 0, shiftAt = -1, boostUntil = -1;
  r.minPitch = 1e9f;
  vp->SetAccel(1);
  while (t < maxSeconds) {
    vp->SetBoost(t < boostUntil);
    strip.run.RunFrames(1);
    t += DragStrip::kStep;
    const sl::Vector3 p = body->Position();
    const float pitch = motor->targetPitch;
    const bool cutting = gearbox->shiftTime > 0;
    r.finite = r.finite && std::isfinite(p.x + p.y + p.z) && std::isfinite(pitch) &&
               std::isfinite(body->Velocity().SqrMagnitude());
    r.minPitch = std::fmin(r.minPitch, pitch);
    r.maxPitch = std::fmax(r.maxPitch, pitch);
    r.maxLaneError = std::fmax(r.maxLaneError, std::fabs(p.x - start.x));
    const int gear = gearbox->currentGear;
    if (!cutting && pitch > early && pitch < late && gear >= firstForward)
      r.bandSeconds[static_cast<std::size_t>(gear - firstForward)] += DragStrip::kStep;
    r.topGearReached = std::max(r.topGearReached, gear - firstForward + 1);

    const float z = p.z - start.z;
    if (z >= 402 && r.quarterMileTime == 0) {
      const float back = (z - 402) / std::fmax(1e-3f, z - prevZ);
      r.quarterMileTime = t - back * DragStrip::kStep;
      r.trapSpeed = body->Velocity().z;
      break;
    }
    prevZ = z;

    if (gear < lastGear && !cutting) {
      bool shift = false;
      switch (policy) {
        case ShiftPolicy::AtBandEntry:
          shift = pitch >= early;
          break;
        case ShiftPolicy::Early:
          shift = pitch + (pitch - prevPitch) / DragStrip::kStep * 0.3f >= early;
          break;
        case ShiftPolicy::Late:
        case ShiftPolicy::HoldThroughBand:
          if (pitch >= late && shiftAt < 0) shiftAt = t + (policy == ShiftPolicy::Late ? 0.3f : 0.0f);
          shift = shiftAt >= 0 && t >= shiftAt - 1e-4f;
          break;
      }
      if (shift) {
        gearbox->Shift(1);
        shiftAt = -1;
        if (options.boostAfterShifts) boostUntil = t + 1;
      }
    }
    prevPitch = pitch;
  }
  return r;
}

}  // namespace game::testing
