#include "vehicle/cars/car_body.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/math/quaternion.h"

namespace game {

using sl::Color;
using sl::MeshKind;
using sl::Vector3;

namespace {

constexpr Color kGlass{0.11f, 0.15f, 0.21f, 0.82f};  // tinted: the road shows through a little
constexpr Color kHeadLight{1.0f, 0.96f, 0.82f, 1};
constexpr Color kTailLight{0.92f, 0.08f, 0.05f, 1};
constexpr Color kTyre{0.06f, 0.06f, 0.07f, 1};
constexpr Color kShadow{0, 0, 0, 0.3f};  // two overlapping patches: darker in the middle
constexpr float kRoof = 0.06f;           // roof panel thickness
constexpr float kArchGap = 0.04f;        // arch edge to tyre
constexpr float kMinPart = 0.005f;       // thinner parts are left out

Color Scaled(Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, c.a); }

/// A span along one axis.
struct Span {
  float lo, hi;
  float Mid() const { return (lo + hi) * 0.5f; }
  float Size() const { return hi - lo; }
};

/// The body's side outline in the car's frame, from the shape clamped into one that holds
/// together around the axles: the ends, the beltline and the slopes down to the nose and tail.
struct Outline {
  float front, rear, half;  // body ends (z) and half width (x)
  float ride, arch, belt, roof;
  float noseTip, tailTop;  // heights at the very ends
  float noseRun, tailRun;

  explicit Outline(const CarSpec& spec) {
    const CarShape& s = spec.shape;
    const float length = std::max(s.length, 1.0f);
    front = s.offset + length * 0.5f;
    rear = s.offset - length * 0.5f;
    half = std::max(s.width, 0.5f) * 0.5f;
    ride = std::max(s.rideHeight, 0.02f);
    belt = std::max(s.beltline, ride + 0.1f);
    roof = std::max(s.height, belt + 0.15f);
    // The band under the arch tops is cut away at the wheels; above it the body runs whole.
    arch = std::clamp(2 * std::max(spec.front.tireRadius, spec.rear.tireRadius) + kArchGap, ride + 0.05f, belt - 0.04f);
    noseRun = std::clamp(s.noseLength, 0.0f, length * 0.45f);
    tailRun = std::clamp(s.tailLength, 0.0f, length * 0.45f);
    noseTip = std::clamp(belt - s.noseDrop, ride + 0.1f, belt);
    tailTop = std::clamp(belt - s.tailDrop, ride + 0.1f, belt);
  }

  /// Height of the body's top (without the cabin) at `z`.
  float TopAt(float z) const {
    z = std::clamp(z, rear, front);
    if (noseRun > 0 && z > front - noseRun) return noseTip + (belt - noseTip) * (front - z) / noseRun;
    if (tailRun > 0 && z < rear + tailRun) return tailTop + (belt - tailTop) * (z - rear) / tailRun;
    return belt;
  }
  /// The lower of the body's top at two places.
  float LowestTop(float z0, float z1) const { return std::min(TopAt(z0), TopAt(z1)); }
};

class Parts {
 public:
  Parts(sl::Engine& engine, sl::GameObject* parent) : engine_(engine), parent_(parent) {}

  /// A box spanning `x`, `y`, `z` in the parent's frame; nothing when it would be too thin.
  sl::GameObject* Box(const char* name, Span x, Span y, Span z, Color color, float glow = 0) {
    if (x.Size() < kMinPart || y.Size() < kMinPart || z.Size() < kMinPart) return nullptr;
    return Mesh(name, MeshKind::Box, {x.Mid(), y.Mid(), z.Mid()}, {x.Size(), y.Size(), z.Size()}, color, glow);
  }
  /// A ramp over `z` rising from `y.lo` to `y.hi`, high at the front end or at the rear end.
  sl::GameObject* Ramp(const char* name, Span x, Span y, Span z, bool highAtFront, Color color) {
    if (x.Size() < kMinPart || y.Size() < kMinPart || z.Size() < kMinPart) return nullptr;
    sl::GameObject* o =
        Mesh(name, MeshKind::Wedge, {x.Mid(), y.Mid(), z.Mid()}, {x.Size(), y.Size(), z.Size()}, color, 0);
    if (!highAtFront) o->transform.SetLocalRotation(sl::Quaternion::Euler(0, 180, 0));
    return o;
  }
  sl::MeshInstances* Instances(const char* name, MeshKind kind, Color color, float glow = 0) {
    sl::GameObject* o = engine_.CreateObject(name, parent_);
    auto* mi = o->AddComponent<sl::MeshInstances>();
    mi->mesh = kind;
    mi->color = color;
    mi->emission = glow;
    return mi;
  }
  static void AddBox(sl::MeshInstances* to, Span x, Span y, Span z) {
    if (x.Size() < kMinPart || y.Size() < kMinPart || z.Size() < kMinPart) return;
    to->Add({x.Mid(), y.Mid(), z.Mid()}, {x.Size(), y.Size(), z.Size()});
  }

 private:
  sl::GameObject* Mesh(const char* name, MeshKind kind, Vector3 at, Vector3 size, Color color, float glow) {
    sl::GameObject* o = engine_.CreateObject(name, parent_);
    o->transform.SetLocalPosition(at);
    o->transform.SetLocalScale(size);
    auto* mesh = o->AddComponent<sl::MeshRenderer>();
    mesh->mesh = kind;
    mesh->color = color;
    mesh->emission = glow;
    return o;
  }

  sl::Engine& engine_;
  sl::GameObject* parent_;
};

/// Where a wheel arch is cut: the tyre plus a gap each way along the car.
Span Arch(const AxleSpec& axle) {
  const float reach = axle.tireRadius + kArchGap;
  return {axle.z - reach, axle.z + reach};
}

}  // namespace

sl::GameObject* BuildCarBody(sl::Engine& engine, sl::GameObject* root, const CarSpec& spec) {
  const CarShape& shape = spec.shape;
  const Outline o(spec);
  const Color paint = spec.paint;
  sl::GameObject* look = engine.CreateObject("Body Look", root);
  Parts parts(engine, look);
  const Span across{-o.half, o.half};
  const Span frontArch = Arch(spec.front), rearArch = Arch(spec.rear);

  // The body: the whole block above the arches first (the tail panel the race camera sees), the
  // band under it cut away at the wheels, then each end's slope.
  parts.Box("Lower Body", across, {o.arch, o.belt}, {o.rear + o.tailRun, o.front - o.noseRun}, paint);
  parts.Box("Sill", across, {o.ride, o.arch}, {rearArch.hi, frontArch.lo}, paint);
  const auto end = [&](bool isFront) {
    const float tip = isFront ? o.noseTip : o.tailTop;
    const float edge = isFront ? o.front : o.rear;
    const float slopeStart = isFront ? o.front - o.noseRun : o.rear + o.tailRun;
    const float archOuter = isFront ? frontArch.hi : rearArch.lo;
    // From `inner` out to `outer` along the car: empty (left out) when they are the wrong way round.
    const auto outward = [isFront](float inner, float outer) {
      return isFront ? Span{inner, outer} : Span{outer, inner};
    };
    parts.Box(isFront ? "Nose Skirt" : "Tail Skirt", across, {o.ride, std::min(o.arch, tip)}, outward(archOuter, edge),
              paint);
    // Between the skirt and the block above the arches: under the slope when the end stands above
    // the arch tops, or ahead of the slope when it drops below them.
    if (tip >= o.arch)
      parts.Box(isFront ? "Nose" : "Tail", across, {o.arch, tip}, outward(slopeStart, edge), paint);
    else
      parts.Box(isFront ? "Nose" : "Tail", across, {tip, o.arch}, outward(archOuter, slopeStart), paint);
    parts.Ramp(isFront ? "Bonnet" : "Boot", across, {tip, o.belt}, outward(slopeStart, edge), !isFront, paint);
  };
  end(true);
  end(false);

  // The glasshouse: a glass box under the roof, the windscreen and rear window sloping from the
  // roof's ends down into the body (their feet sink in where the body top is lower).
  const float roofFront = std::min(shape.cabinPosition + std::max(shape.cabinLength, 0.3f) * 0.5f, o.front - 0.1f);
  const float roofRear = std::max(roofFront - std::max(shape.cabinLength, 0.3f), o.rear + 0.1f);
  const float screenFoot = std::min(roofFront + std::max(shape.windscreen, 0.0f), o.front - 0.05f);
  const float rearFoot = std::max(roofRear - std::max(shape.rearWindow, 0.0f), o.rear + 0.05f);
  const float glassTop = o.roof - kRoof;
  const Span glassAcross{-o.half * 0.84f, o.half * 0.84f};
  parts.Box("Cabin", glassAcross, {o.LowestTop(roofRear, roofFront) - 0.02f, glassTop}, {roofRear, roofFront}, kGlass);
  parts.Ramp("Windscreen", glassAcross, {o.LowestTop(roofFront, screenFoot) - 0.02f, glassTop}, {roofFront, screenFoot},
             false, kGlass);
  parts.Ramp("Rear Window", glassAcross, {o.LowestTop(rearFoot, roofRear) - 0.02f, glassTop}, {rearFoot, roofRear},
             true, kGlass);
  parts.Box("Roof", {-o.half * 0.86f, o.half * 0.86f}, {glassTop, o.roof}, {roofRear - 0.01f, roofFront + 0.01f},
            paint);

  // The pillar behind the doors and the mirrors at the windscreen's foot.
  sl::MeshInstances* details = parts.Instances("Paint Details", MeshKind::Box, paint);
  const float pillar = roofRear + (roofFront - roofRear) * 0.35f;
  Parts::AddBox(details, {-o.half * 0.85f, o.half * 0.85f}, {o.TopAt(pillar) - 0.01f, glassTop},
                {pillar - 0.05f, pillar + 0.05f});
  const float mirror = std::max(screenFoot - 0.12f, roofRear);
  // Mirrors stand out of the glass's sides, just above the waist.
  const Span mirrorHeight{o.TopAt(mirror) + 0.03f, o.TopAt(mirror) + 0.11f};
  const Span mirrorAlong{mirror - 0.05f, mirror + 0.05f};
  Parts::AddBox(details, {o.half * 0.82f, o.half + 0.08f}, mirrorHeight, mirrorAlong);
  Parts::AddBox(details, {-o.half - 0.08f, -o.half * 0.82f}, mirrorHeight, mirrorAlong);

  // Trim: the dark wheel wells seen through the arches, bumpers, grille, a pickup's bed, the spoiler.
  const Color trim = shape.trim;
  sl::MeshInstances* trims = parts.Instances("Trim", MeshKind::Box, trim);
  for (const bool isFront : {true, false}) {
    const AxleSpec& axle = isFront ? spec.front : spec.rear;
    const Span arch = isFront ? frontArch : rearArch;
    const float tyre = isFront ? shape.frontTireWidth : shape.rearTireWidth;
    const float inner = axle.halfTrack - tyre * 0.5f - 0.03f;
    Parts::AddBox(trims, {-inner, inner}, {o.ride + 0.02f, std::min(o.arch, o.LowestTop(arch.lo, arch.hi)) - 0.01f},
                  arch);
  }
  const auto faceHeight = [&](float tip) { return tip - o.ride; };
  const float frontBumper = std::clamp(faceHeight(std::min(o.arch, o.noseTip)) * 0.4f, 0.06f, 0.2f);
  const float rearBumper = std::clamp(faceHeight(std::min(o.arch, o.tailTop)) * 0.4f, 0.06f, 0.2f);
  Parts::AddBox(trims, {-o.half - 0.01f, o.half + 0.01f}, {o.ride + 0.01f, o.ride + frontBumper},
                {o.front - 0.06f, o.front + 0.06f});
  Parts::AddBox(trims, {-o.half - 0.01f, o.half + 0.01f}, {o.ride + 0.01f, o.ride + rearBumper},
                {o.rear - 0.06f, o.rear + 0.06f});
  const float lamp = std::clamp(faceHeight(o.noseTip) * 0.18f, 0.05f, 0.11f);
  const float lampInner = o.half - 0.36f;
  Parts::AddBox(trims, {-lampInner + 0.04f, lampInner - 0.04f}, {o.ride + frontBumper + 0.02f, o.noseTip - 0.04f},
                {o.front - 0.01f, o.front + 0.012f});
  if (shape.bedLength > 0) {
    const Span bed{std::max({rearFoot - shape.bedLength, o.rear + o.tailRun + 0.05f, o.rear + 0.07f}),
                   rearFoot - 0.05f};
    Parts::AddBox(trims, {-o.half + 0.07f, o.half - 0.07f}, {o.belt - 0.01f, o.belt + 0.006f}, bed);
    // Its walls: both sides and the tailgate stand above the floor.
    const Span wall{o.belt, o.belt + 0.1f};
    Parts::AddBox(details, {-o.half, -o.half + 0.07f}, wall, {bed.lo - 0.07f, bed.hi + 0.05f});
    Parts::AddBox(details, {o.half - 0.07f, o.half}, wall, {bed.lo - 0.07f, bed.hi + 0.05f});
    Parts::AddBox(details, {-o.half + 0.07f, o.half - 0.07f}, wall, {bed.lo - 0.07f, bed.lo});
  }
  if (shape.spoiler == SpoilerKind::lip) {
    const Span z{o.rear + 0.01f, o.rear + 0.1f};
    const float top = o.TopAt(z.hi);
    Parts::AddBox(trims, {-o.half * 0.95f, o.half * 0.95f}, {top - 0.01f, top + shape.spoilerHeight}, z);
  } else if (shape.spoiler == SpoilerKind::wing) {
    const Span z{o.rear + 0.06f, o.rear + 0.36f};
    const float foot = o.TopAt(z.Mid());
    const float plank = foot + shape.spoilerHeight;
    trims->Add({0, plank, z.Mid()}, {o.half * 1.9f, 0.035f, z.Size()}, sl::Quaternion::Euler(-8, 0, 0));
    for (const float side : {-1.0f, 1.0f}) {
      Parts::AddBox(trims, {side * o.half * 0.5f - 0.025f, side * o.half * 0.5f + 0.025f}, {foot - 0.01f, plank},
                    {z.Mid() - 0.05f, z.Mid() + 0.05f});
      Parts::AddBox(trims, {side * o.half * 0.96f - 0.012f, side * o.half * 0.96f + 0.012f},
                    {plank - 0.08f, plank + 0.06f}, {z.lo - 0.02f, z.hi + 0.02f});
    }
  }

  // Lights on the nose and tail panels, just under their top edges.
  sl::MeshInstances* heads = parts.Instances("Head Lights", MeshKind::Box, kHeadLight, 0.8f);
  sl::MeshInstances* tails = parts.Instances("Tail Lights", MeshKind::Box, kTailLight, 0.7f);
  const float tailLamp = std::clamp(faceHeight(o.tailTop) * 0.18f, 0.05f, 0.11f);
  for (const float side : {-1.0f, 1.0f}) {
    const Span x{side > 0 ? lampInner : -o.half + 0.08f, side > 0 ? o.half - 0.08f : -lampInner};
    Parts::AddBox(heads, x, {o.noseTip - 0.03f - lamp, o.noseTip - 0.03f}, {o.front - 0.01f, o.front + 0.02f});
    Parts::AddBox(tails, x, {o.tailTop - 0.03f - tailLamp, o.tailTop - 0.03f}, {o.rear - 0.02f, o.rear + 0.01f});
  }

  // A soft shadow: two flat dark patches on the road, the smaller one doubling the dark under the car.
  sl::MeshInstances* shadow = parts.Instances("Shadow", MeshKind::Cylinder, kShadow);
  const float middle = (o.front + o.rear) * 0.5f, length = o.front - o.rear;
  shadow->Add({0, 0.012f, middle}, {o.half * 2.1f, 0.001f, length * 1.0f});
  shadow->Add({0, 0.014f, middle}, {o.half * 2.6f, 0.001f, length * 1.14f});
  return look;
}

void BuildWheelLook(sl::Engine& engine, sl::GameObject* wheelObject, const CarSpec& spec, const AxleSpec& axle,
                    bool front) {
  const CarShape& shape = spec.shape;
  const float width = std::max(front ? shape.frontTireWidth : shape.rearTireWidth, 0.05f);
  const float radius = axle.tireRadius;
  const float rim = radius * std::clamp(shape.rimSize, 0.2f, 0.95f);
  sl::GameObject* rimObject = engine.CreateObject("Rim", wheelObject);
  sl::GameObject* tire = engine.CreateObject("Tire", rimObject);
  // The built-in cylinder stands along y; each look lies down along the axle (z).
  const auto lying = [&](sl::GameObject* parent, const char* name, float r, float w, Color color) {
    sl::GameObject* o = engine.CreateObject(name, parent);
    o->transform.SetLocalRotation(sl::Quaternion::Euler(90, 0, 0));
    o->transform.SetLocalScale({r * 2, w * 0.5f, r * 2});
    auto* mesh = o->AddComponent<sl::MeshRenderer>();
    mesh->mesh = MeshKind::Cylinder;
    mesh->color = color;
  };
  lying(tire, "Tire Look", radius, width, kTyre);
  lying(rimObject, "Rim Look", rim, width + 0.01f, Scaled(shape.rimColor, 0.4f));
  // Spokes from the hub to the rim, standing out of both faces so that the spin shows.
  sl::GameObject* spokesObject = engine.CreateObject("Spokes", rimObject);
  auto* spokes = spokesObject->AddComponent<sl::MeshInstances>();
  spokes->color = shape.rimColor;
  const int count = std::clamp(shape.spokes, 2, 12);
  const float thick = std::max(0.03f, rim * 0.22f);
  for (int i = 0; i < count; ++i) {
    const float degrees = 360.0f * static_cast<float>(i) / static_cast<float>(count);
    const float radians = degrees * 3.14159265f / 180;
    spokes->Add(Vector3(std::cos(radians), std::sin(radians), 0) * (rim * 0.48f), {rim * 0.9f, thick, width + 0.03f},
                sl::Quaternion::Euler(0, 0, degrees));
  }
  spokes->Add({0, 0, 0}, {rim * 0.38f, rim * 0.38f, width + 0.035f});  // the hub
}

}  // namespace game
