#include "vehicle/cars/car_factory.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"
#include "vehicle/cars/car_body.h"
#include "vehicle/drive_force.h"
#include "vehicle/engine_sound.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/steering_control.h"
#include "vehicle/suspension.h"
#include "vehicle/vehicle_assist.h"
#include "vehicle/vehicle_parent.h"
#include "vehicle/wheel.h"

namespace game {

using sl::Vector3;

// ---------------------------------------------------------------- building

namespace {

constexpr float kFloor = 0.25f;  // floor pan depth: deep enough that a flat landing never reaches the shell

sl::GameObject* Child(sl::Engine& engine, sl::GameObject* parent, const std::string& name, Vector3 at = {}) {
  sl::GameObject* o = engine.CreateObject(name, parent);
  o->transform.SetLocalPosition(at);
  return o;
}

sl::BoxCollider* Box(sl::GameObject* o, Vector3 center, Vector3 size) {
  auto* box = o->AddComponent<sl::BoxCollider>();
  box->center = center;
  box->size = size;
  return box;
}

/// A corner's mount as the race places it: on the axle, its forward axis pointing outward.
sl::GameObject* CornerMount(sl::Engine& engine, sl::GameObject* root, const AxleSpec& axle, bool right,
                            const std::string& name) {
  const float side = right ? 1.0f : -1.0f;
  sl::GameObject* mount = Child(engine, root, name, {side * axle.halfTrack, axle.mountHeight, axle.z});
  mount->transform.SetLocalRotation(sl::Quaternion::Euler(0, 90 * side, 0));
  return mount;
}

struct BuiltWheel {
  Suspension* suspension;
  Wheel* wheel;
};

BuiltWheel BuildCorner(sl::Engine& engine, sl::GameObject* root, const CarSpec& spec, const AxleSpec& axle, bool right,
                       const std::string& name) {
  sl::GameObject* mount = CornerMount(engine, root, axle, right, "Suspension " + name);
  sl::GameObject* wheelObject = Child(engine, mount, "Wheel", {0, -axle.suspensionDistance, 0});
  auto* wheel = wheelObject->AddComponent<Wheel>();
  wheelObject->AddComponent<DriveForce>();
  wheel->tireRadius = axle.tireRadius;
  wheel->rimRadius = axle.rimRadius;
  wheel->tireWidth = axle.tireWidth;
  wheel->rimWidth = axle.rimWidth;
  wheel->forwardFriction = axle.forwardFriction;
  wheel->sidewaysFriction = axle.sidewaysFriction;
  wheel->forwardCurveStretch = axle.forwardCurveStretch;
  wheel->sidewaysCurveStretch = axle.sidewaysCurveStretch;
  wheel->slipDependence = spec.slipDependence;
  wheel->generateHardCollider = false;
  auto* landing = wheelObject->AddComponent<sl::AudioSource>();
  wheel->impactSnd = landing;
  wheel->tireHitClips = {sl::MakeClip("click", 0.2f), sl::MakeClip("click", 0.3f)};
  wheel->rimHitClip = sl::MakeClip("crash", 0.4f);

  // The suspension steps after its wheel: the wheel's ray then starts from the suspension's pose of
  // the previous step, which the contact point's "+ velocity × step" carries to the present, so
  // spring and friction both act under the wheel. The other order puts the friction one step ahead
  // of the wheel, which makes a car weave at drag-strip speeds.
  mount->AddComponent<DriveForce>();
  auto* sus = mount->AddComponent<Suspension>();
  sus->suspensionDistance = axle.suspensionDistance;
  sus->springForce = axle.springForce;
  sus->springDampening = axle.springDampening;
  sus->brakeForce = axle.brakeForce;
  sus->ebrakeForce = axle.driven ? axle.brakeForce : 0;
  sus->steerRangeMin = -axle.steerDegrees;
  sus->steerRangeMax = axle.steerDegrees;
  sus->steerEnabled = axle.steerDegrees != 0;
  sus->driveEnabled = axle.driven;
  sus->camberCurve = sl::Curve::Linear(0, 0, 1, 0);  // drag cars run upright wheels
  sus->generateHardCollider = false;                 // the bump stop and the underside box do its job

  BuildWheelLook(engine, wheelObject, spec, axle, &axle == &spec.front);

  sus->wheel = wheel;
  wheel->suspensionParent = sus;
  return {sus, wheel};
}

}  // namespace

sl::GameObject* BuildCar(sl::Engine& engine, const CarSpec& spec, const std::string& tag) {
  sl::GameObject* root = engine.CreateObject(spec.name);
  root->tag = tag;

  auto* body = root->AddComponent<sl::Rigidbody>();
  body->mass = spec.mass;
  body->angularDrag = spec.angularDrag;
  auto* vp = root->AddComponent<VehicleParent>();
  vp->centerOfMassOffset = spec.centerOfMass;
  auto* assist = root->AddComponent<VehicleAssist>();
  assist->downforce = spec.downforce;
  assist->driftSpinAssist = spec.driftSpinAssist;

  // Body: a floor pan that never counts as a crash, and the shell above it.
  const Vector3 size = spec.bodySize;
  sl::GameObject* shell = Child(engine, root, "Body");
  shell->tag = tag;
  Box(shell, {0, spec.bodyClearance + kFloor + (size.y - kFloor) * 0.5f, 0}, {size.x, size.y - kFloor, size.z});
  sl::GameObject* floor = Child(engine, root, "Underside");
  floor->tag = "Underside";
  Box(floor, {0, spec.bodyClearance + kFloor * 0.5f, 0}, {size.x, kFloor, size.z});

  BuildCarBody(engine, root, spec);

  // Engine, with its sound and flames at the tail.
  sl::GameObject* engineObject = Child(engine, root, "Engine", {0, spec.bodyClearance + 0.3f, size.z * 0.3f});
  engineObject->AddComponent<DriveForce>();
  auto* motor = engineObject->AddComponent<GasMotor>();
  AddEngineSound(engine, *engineObject, *motor, spec.sound);
  motor->ignition = true;
  motor->power = spec.power;
  motor->torqueCurve = spec.torqueCurve;
  motor->inertia = spec.inertia;
  motor->minPitch = spec.minPitch;
  motor->maxPitch = spec.maxPitch;
  auto* boostLoop = Child(engine, engineObject, "Boost Sound")->AddComponent<sl::AudioSource>();
  boostLoop->clip = sl::MakeClip("boost", 1.5f);
  boostLoop->loop = true;
  boostLoop->volume = 0.5f;  // the whoosh over the engine, not instead of it
  motor->boostLoopSnd = boostLoop;
  motor->boostStart = sl::MakeClip("whoosh", 0.8f);
  motor->boostEnd = sl::MakeClip("blowoff", 0.5f);
  for (float x : {-0.4f, 0.4f}) {
    // Exhaust tips at the tail, below the engine object.
    sl::GameObject* flame = Child(engine, engineObject, x < 0 ? "Flame L" : "Flame R", {x, -0.2f, -size.z * 0.8f});
    auto* ps = flame->AddComponent<sl::ParticleSystem>();
    ps->emissionRate = 80;
    motor->boostParticles.emplace_back(ps);
  }

  // Gearbox: reverse, neutral and the forward gears.
  sl::GameObject* box = Child(engine, root, "Transmission");
  auto* boxInput = box->AddComponent<DriveForce>();
  auto* gearbox = box->AddComponent<GearboxTransmission>();
  for (float r : spec.gearRatios) gearbox->gears.push_back({r, 0, 0});
  gearbox->startGear = spec.startGear;
  gearbox->shiftDelay = spec.shiftDelay;
  gearbox->autoCalculateRpmRanges = true;  // ready for automatic shifting
  gearbox->shiftThreshold = 0.5f;
  motor->outputDrives = {boxInput};
  motor->transmission = gearbox;

  // Wheels in the car root's fixed order: FL, FR, RL, RR.
  const BuiltWheel corners[4] = {
      BuildCorner(engine, root, spec, spec.front, false, "FL"), BuildCorner(engine, root, spec, spec.front, true, "FR"),
      BuildCorner(engine, root, spec, spec.rear, false, "RL"), BuildCorner(engine, root, spec, spec.rear, true, "RR")};
  for (const BuiltWheel& c : corners) {
    vp->wheels.emplace_back(c.wheel);
    gearbox->outputDrives.emplace_back(c.suspension->gameObject.GetComponent<DriveForce>());
  }
  corners[0].suspension->oppositeWheel = corners[1].suspension;
  corners[1].suspension->oppositeWheel = corners[0].suspension;
  corners[2].suspension->oppositeWheel = corners[3].suspension;
  corners[3].suspension->oppositeWheel = corners[2].suspension;

  sl::GameObject* steeringObject = Child(engine, root, "Steering Wheel", {-0.35f, spec.bodyClearance + 0.7f, 0.3f});
  auto* steering = steeringObject->AddComponent<SteeringControl>();
  steering->steerRate = spec.steerRate;
  for (const BuiltWheel& c : corners)
    if (c.suspension->steerEnabled) steering->steeredWheels.emplace_back(c.suspension);
  steering->rotate = true;
  steering->maxDegreesRotation = 270;

  vp->engine = motor;
  auto* crash = Child(engine, root, "Crash Sound")->AddComponent<sl::AudioSource>();
  vp->crashSnd = crash;
  vp->crashClips = {sl::MakeClip("crash", 0.8f), sl::MakeClip("crash", 0.6f)};
  auto* sparks = Child(engine, root, "Sparks")->AddComponent<sl::ParticleSystem>();
  sparks->loop = false;
  sparks->duration = 0.4f;
  vp->sparks = sparks;
  return root;
}

sl::GameObject* BuildCarModel(sl::Engine& engine, const CarSpec& spec, sl::GameObject* parent) {
  sl::GameObject* root = engine.CreateObject(spec.name, parent);
  BuildCarBody(engine, root, spec);
  const struct {
    const AxleSpec& axle;
    bool right;
    const char* name;
  } corners[] = {{spec.front, false, "Wheel FL"},
                 {spec.front, true, "Wheel FR"},
                 {spec.rear, false, "Wheel RL"},
                 {spec.rear, true, "Wheel RR"}};
  for (const auto& c : corners) {
    // At rest the tyre stands on the ground: the wheel's centre is one tyre radius up.
    sl::GameObject* mount = CornerMount(engine, root, c.axle, c.right, c.name);
    BuildWheelLook(engine, Child(engine, mount, "Wheel", {0, c.axle.tireRadius - c.axle.mountHeight, 0}), spec, c.axle,
                   &c.axle == &spec.front);
  }
  return root;
}

sl::Factory CarTemplate(CarSpec spec, std::string tag) {
  return [spec = std::move(spec), tag = std::move(tag)](sl::Engine& engine) { return BuildCar(engine, spec, tag); };
}

}  // namespace game
