#include "scenes/strip_view.h"

// Sections: looks · small builders · the race's track · props common to every look · the looks'
// own props · the strip.

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/game_object.h"
#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"
#include "race/presentation/car_light_pool.h"
#include "race/presentation/staging_tree.h"
#include "race/presentation/start_presentation.h"
#include "race/presentation/timing_board.h"
#include "race/trigger_system.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scene_blocks.h"
#include "vehicle/global_control.h"

namespace game {

using sl::Color;
using sl::GameObject;
using sl::MeshInstances;
using sl::MeshKind;
using sl::Quaternion;
using sl::Vector3;

// ---------------------------------------------------------------- looks

StripLook StripLookForChapter(std::string_view chapter) {
  const std::size_t colon = chapter.find(':');
  std::string_view name = colon == std::string_view::npos ? chapter : chapter.substr(colon + 1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  if (name == "Back Streets") return StripLook::BackStreets;
  if (name == "Night Highway") return StripLook::NightHighway;
  if (name == "The Airfield") return StripLook::Airfield;
  return StripLook::Plain;
}

void ApplyStripLook(StripLook which, sl::SceneLook& look) {
  switch (which) {
    case StripLook::Plain:  // the day the strip had before it had looks
      look.skyZenith = {0.28f, 0.45f, 0.75f};
      look.skyHorizon = {0.45f, 0.62f, 0.85f};
      look.sunDirection = {0.35f, -0.8f, 0.45f};
      look.sunColor = {1.0f, 0.97f, 0.9f};
      look.skyAmbient = {0.42f, 0.47f, 0.56f};
      look.groundAmbient = {0.22f, 0.2f, 0.18f};
      look.fogStart = 0.4f;
      return;
    // Dusk: an orange sky under violet, the sun low behind the start line, so the cars' tails the
    // chase camera sees keep their paint.
    case StripLook::BackStreets:
      look.skyZenith = {0.16f, 0.15f, 0.36f};
      look.skyHorizon = {0.93f, 0.56f, 0.36f};
      look.sunDirection = Vector3{0.45f, -0.3f, 0.84f}.Normalized();
      look.sunColor = {1.0f, 0.68f, 0.42f};
      look.skyAmbient = {0.42f, 0.36f, 0.42f};
      look.groundAmbient = {0.2f, 0.15f, 0.14f};
      look.fogStart = 0.25f;
      return;
    case StripLook::NightHighway:  // night: a weak moon, the lamps and the cars' lights do the rest
      look.skyZenith = {0.01f, 0.012f, 0.035f};
      look.skyHorizon = {0.05f, 0.06f, 0.1f};
      look.sunDirection = Vector3{-0.3f, -0.75f, 0.45f}.Normalized();
      look.sunColor = {0.2f, 0.23f, 0.34f};
      look.skyAmbient = {0.12f, 0.13f, 0.19f};
      look.groundAmbient = {0.05f, 0.05f, 0.06f};
      look.fogStart = 0.15f;
      return;
    case StripLook::Airfield:  // a clear day, the sun high
      look.skyZenith = {0.2f, 0.44f, 0.86f};
      look.skyHorizon = {0.74f, 0.84f, 0.95f};
      look.sunDirection = Vector3{0.3f, -0.85f, 0.35f}.Normalized();
      look.sunColor = {1.0f, 0.97f, 0.9f};
      look.skyAmbient = {0.46f, 0.52f, 0.62f};
      look.groundAmbient = {0.26f, 0.25f, 0.2f};
      look.fogStart = 0.45f;
      return;
  }
}

namespace {

// ---------------------------------------------------------------- small builders

/// A solid box: a collider of `size` with its look on a child, so the collider keeps scale 1.
GameObject* Solid(sl::Engine& e, const std::string& name, GameObject* parent, Vector3 at, Vector3 size, Color color) {
  GameObject* o = Child(e, name, parent, at);
  o->AddComponent<sl::BoxCollider>()->size = size;
  Block(e, "Look", o, {}, size, color);
  return o;
}

/// One kind of repeated prop: an object under `parent` whose copies are added to the result.
MeshInstances* Kind(sl::Engine& e, GameObject* parent, const std::string& name, MeshKind mesh, Color color,
                    float emission = 0) {
  auto* m = Child(e, name, parent)->AddComponent<MeshInstances>();
  m->mesh = mesh;
  m->color = color;
  m->emission = emission;
  return m;
}

/// 0..1 from an index: the same strip every time (the engine's random is the race's, untouched here).
float Scatter(int i, int salt) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ static_cast<std::uint32_t>(salt) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

namespace palette {
constexpr Color kAsphalt{0.16f, 0.16f, 0.18f};
constexpr Color kPaint{0.92f, 0.92f, 0.9f};
constexpr Color kWall{0.55f, 0.55f, 0.6f};
constexpr Color kBarrier{0.85f, 0.25f, 0.15f};
constexpr Color kConcrete{0.58f, 0.57f, 0.55f};
constexpr Color kSteel{0.35f, 0.37f, 0.4f};
constexpr Color kRubber{0.03f, 0.03f, 0.03f, 0.35f};
constexpr Color kLamp{1.0f, 0.93f, 0.75f};
constexpr Color kSodium{1.0f, 0.62f, 0.28f};
}  // namespace palette

// The strip's layout around the race's fixed points (gameplay_scene.h's strip namespace).
constexpr float kBack = -60;  // the road starts behind the staging area
constexpr float kHalfWidth = 7;
constexpr float kLength = strip::kBarrierZ + 15 - kBack;
constexpr float kMiddle = kBack + kLength * 0.5f;
// The grandstands: one pair at the start, one before the finish, on both sides of the road.
constexpr float kStandsAt[] = {-26, strip::kFinishZ - 32};
constexpr float kStandLength = 36;
constexpr float kStandInner = 13;  // |x| of the stands' front
constexpr int kTiers = 3;
constexpr float kTierDepth = 1.6f;

bool BesideStands(float z, float margin) {
  for (float z0 : kStandsAt)
    if (z > z0 - margin && z < z0 + kStandLength + margin) return true;
  return false;
}

// ---------------------------------------------------------------- the race's track

/// The road, its paint, the side walls, the end barrier: the colliders and tags the race's results
/// depend on, exactly where the race expects them.
void BuildTrack(sl::Engine& e, StripLook which) {
  GameObject* road = e.CreateObject("Road");
  road->tag = "Road";
  road->transform.SetPosition({0, -0.5f, kMiddle});
  road->AddComponent<sl::BoxCollider>()->size = {kHalfWidth * 2, 1, kLength};
  Block(e, "Surface", road, {}, {kHalfWidth * 2, 1, kLength}, palette::kAsphalt);

  GameObject* scenery = e.CreateObject("Scenery");
  const Color ground = which == StripLook::BackStreets    ? Color(0.3f, 0.28f, 0.27f)
                       : which == StripLook::NightHighway ? Color(0.1f, 0.13f, 0.1f)
                       : which == StripLook::Airfield     ? Color(0.36f, 0.52f, 0.26f)
                                                          : Color(0.22f, 0.42f, 0.2f);
  Block(e, "Grass", scenery, {0, -0.52f, kMiddle}, {240, 1, kLength + 200}, ground);
  MeshInstances* paint = Kind(e, scenery, "Lines", MeshKind::Box, palette::kPaint);
  paint->Add({0, 0.004f, kMiddle}, {0.15f, 0.01f, kLength});  // the centre line
  for (float x : {-kHalfWidth + 0.3f, kHalfWidth - 0.3f}) paint->Add({x, 0.004f, kMiddle}, {0.15f, 0.01f, kLength});
  paint->Add({0, 0.005f, strip::kStartZ - 0.15f}, {kHalfWidth * 2, 0.01f, 0.3f});  // the start line
  // A chequered finish line.
  MeshInstances* black = Kind(e, scenery, "Finish Squares Black", MeshKind::Box, Color::Black());
  for (int i = 0; i < 14; ++i)
    (i % 2 == 0 ? paint : black)
        ->Add(
            {-kHalfWidth + 0.5f + static_cast<float>(i), 0.005f, strip::kFinishZ + 0.25f + (i % 2 == 0 ? 0.0f : 0.5f)},
            {1, 0.01f, 0.5f});
  MeshInstances* posts = Kind(e, scenery, "Finish Gantry Posts", MeshKind::Box, palette::kWall);
  for (float x : {-kHalfWidth - 1.2f, kHalfWidth + 1.2f}) posts->Add({x, 3, strip::kFinishZ}, {0.4f, 6, 0.4f});
  Block(e, "Finish Gantry", scenery, {0, 6.2f, strip::kFinishZ}, {kHalfWidth * 2 + 3, 0.8f, 0.4f}, palette::kBarrier);

  const Color wall = which == StripLook::NightHighway ? Color(0.4f, 0.4f, 0.42f) : palette::kWall;
  for (float x : {-kHalfWidth - 0.5f, kHalfWidth + 0.5f})
    Solid(e, "Side Wall", nullptr, {x, 0.5f, kMiddle}, {1, 1, kLength}, wall);
  GameObject* barrier =
      Solid(e, "Barrier", nullptr, {0, 1.5f, strip::kBarrierZ + 0.5f}, {kHalfWidth * 2, 3, 1}, palette::kBarrier);
  barrier->AddComponent<RestrictTrigger>();

  e.CreateObject("Global Control")->AddComponent<GlobalControl>();
}

/// Spectators at the fences in front of the stands: each picks one of six cheers and a size as it
/// appears, and turns to watch the player's car.
void BuildSpectators(sl::Engine& e) {
  GameObject* crowd = e.CreateObject("Audience");
  const Color shirts[] = {{0.85f, 0.2f, 0.2f},  {0.2f, 0.45f, 0.85f}, {0.95f, 0.8f, 0.2f},
                          {0.25f, 0.7f, 0.35f}, {0.9f, 0.9f, 0.9f},   {0.6f, 0.3f, 0.7f}};
  int n = 0;
  for (float z0 : {strip::kStagingZ - 6, strip::kFinishZ - 16})
    for (float side : {-1.0f, 1.0f})
      for (int i = 0; i < 8; ++i, ++n) {
        const float z = z0 + static_cast<float>(i) * 2.6f + (side > 0 ? 1.3f : 0);
        GameObject* fan = Child(e, "Spectator", crowd, {side * (9.5f + static_cast<float>(i % 2) * 1.4f), 0, z});
        GameObject* look = Child(e, "Look", fan);
        Block(e, "Body", look, {0, 1.05f, 0}, {0.55f, 1.1f, 0.35f}, shirts[n % 6]);
        Block(e, "Head", look, {0, 1.85f, 0}, {0.36f, 0.36f, 0.36f}, Color(0.93f, 0.76f, 0.62f));
        auto* animator = fan->AddComponent<sl::Animator>();
        const sl::Ref<GameObject> body = look;
        for (int cheer = 1; cheer <= 6; ++cheer) {
          // Each cheer is a hop of its own height and pace.
          const float period = 0.45f + 0.08f * static_cast<float>(cheer);
          const float hop = 0.08f + 0.04f * static_cast<float>(cheer % 3);
          const auto at = [body](float y) {
            return [body, y] {
              if (GameObject* b = body.Get()) b->transform.SetLocalPosition({0, y, 0});
            };
          };
          sl::AnimationClipDef clip{"Cheer " + std::to_string(cheer), period, true, {}};
          // Moved in one by one: a list in braces would copy each call and what it holds.
          clip.events.reserve(2);
          clip.events.push_back({0.001f, at(hop)});
          clip.events.push_back({period * 0.5f, at(0)});
          animator->BindInteger("i", cheer, clip.name);
          animator->AddClip(std::move(clip));
        }
        fan->AddComponent<Audience>();
      }
}

// ---------------------------------------------------------------- props common to every look

/// Stepped stands behind the spectators with a seated crowd, and red and white crowd barriers
/// between the side walls and the spectators.
void BuildStands(sl::Engine& e, GameObject* root, StripLook which) {
  GameObject* stands = Child(e, "Grandstands", root);
  MeshInstances* tiers = Kind(e, stands, "Grandstand Tiers", MeshKind::Box, palette::kConcrete);
  MeshInstances* backs = Kind(e, stands, "Grandstand Backs", MeshKind::Box, palette::kSteel);
  const Color shirts[] = {{0.8f, 0.22f, 0.2f}, {0.22f, 0.4f, 0.8f}, {0.92f, 0.78f, 0.25f}, {0.85f, 0.85f, 0.85f}};
  MeshInstances* seated[4];
  for (int i = 0; i < 4; ++i)
    seated[i] = Kind(e, stands, "Seated Crowd " + std::to_string(i + 1), MeshKind::Box, shirts[i]);
  MeshInstances* heads = Kind(e, stands, "Seated Heads", MeshKind::Box, Color(0.9f, 0.74f, 0.6f));
  MeshInstances* red = Kind(e, stands, "Crowd Barriers Red", MeshKind::Box, palette::kBarrier);
  MeshInstances* white = Kind(e, stands, "Crowd Barriers White", MeshKind::Box, palette::kPaint);
  int n = 0;
  for (float z0 : kStandsAt)
    for (float side : {-1.0f, 1.0f}) {
      const float zMid = z0 + kStandLength * 0.5f;
      for (int t = 0; t < kTiers; ++t) {
        const float x = side * (kStandInner + kTierDepth * (static_cast<float>(t) + 0.5f));
        const float h = 0.8f + 0.9f * static_cast<float>(t);
        tiers->Add({x, h * 0.5f, zMid}, {kTierDepth, h, kStandLength});
        for (float z = z0 + 1; z < z0 + kStandLength - 0.5f; z += 2.2f, ++n) {
          if (Scatter(n, 7) < 0.2f) continue;  // an empty seat here and there
          const float jitter = (Scatter(n, 3) - 0.5f) * 0.5f;
          seated[n % 4]->Add({x, h + 0.35f, z + jitter}, {0.5f, 0.7f, 0.42f});
          heads->Add({x, h + 0.86f, z + jitter}, {0.3f, 0.3f, 0.3f});
        }
      }
      const float back = side * (kStandInner + kTierDepth * kTiers + 0.2f);
      backs->Add({back, 2.6f, zMid}, {0.4f, 5.2f, kStandLength});
      for (int i = 0; i * 2 < static_cast<int>(kStandLength); ++i)
        (i % 2 == 0 ? red : white)->Add({side * 8.6f, 0.5f, z0 + 1 + 2.0f * static_cast<float>(i)}, {0.5f, 1, 1.9f});
    }
  if (which == StripLook::NightHighway)  // the barriers' paint would vanish in the dark
    for (MeshInstances* m : {red, white}) m->emission = 0.25f;
}

/// Flood-light towers down both sides, clear of the stands.
void BuildLightTowers(sl::Engine& e, GameObject* root, StripLook which) {
  GameObject* towers = Child(e, "Light Towers", root);
  MeshInstances* poles = Kind(e, towers, "Light Tower Poles", MeshKind::Cylinder, palette::kSteel);
  MeshInstances* heads = Kind(e, towers, "Light Tower Heads", MeshKind::Box, Color(0.2f, 0.2f, 0.22f));
  const bool dark = which == StripLook::NightHighway || which == StripLook::BackStreets;
  MeshInstances* lamps = Kind(e, towers, "Light Tower Lamps", MeshKind::Box, palette::kLamp, dark ? 1.0f : 0.35f);
  for (float z = -40; z <= strip::kBarrierZ - 20; z += 80)
    for (float side : {-1.0f, 1.0f}) {
      const float x = side * 11.5f;
      poles->Add({x, 7, z}, {0.35f, 7, 0.35f});
      heads->Add({x - side * 0.3f, 14.3f, z}, {0.5f, 1.3f, 2.6f});
      lamps->Add({x - side * 0.56f, 14.3f, z}, {0.05f, 1.1f, 2.4f});  // the bank of lamps, one glowing face
    }
}

/// Rubber laid down in both lanes around the start line: darker where more tyres have spun.
void BuildBurnoutMarks(sl::Engine& e, GameObject* root) {
  MeshInstances* rubber = Kind(e, root, "Burnout Marks", MeshKind::Box, palette::kRubber);
  for (float lane : {strip::kPlayerLaneX, strip::kRivalLaneX})
    for (float track : {-0.78f, 0.78f}) {
      const float x = lane + track;
      rubber->Add({x, 0.003f, 6}, {0.42f, 0.004f, 36});               // -12 .. 24
      rubber->Add({x, 0.003f, 3}, {0.34f, 0.004f, 18});               // -6 .. 12
      rubber->Add({x + track * 0.1f, 0.003f, 1}, {0.3f, 0.004f, 8});  // the launch itself
    }
}

/// The staging tree just past the start line between the lanes, a column of bulbs per lane on
/// both faces (the drivers behind the line see one, the intro camera in front the other).
StagingTree* BuildStagingTree(sl::Engine& e, GameObject* root) {
  GameObject* tree = Child(e, "Staging Tree", root, {0, 0, strip::kStartZ + 1.2f});
  MeshInstances* frame = Kind(e, tree, "Tree Frame", MeshKind::Box, Color(0.12f, 0.12f, 0.13f));
  frame->Add({0, 0.8f, 0}, {0.16f, 1.6f, 0.16f});   // the post
  frame->Add({0, 2.7f, 0}, {0.9f, 2.4f, 0.22f});    // the housing
  frame->Add({0, 3.98f, 0}, {0.5f, 0.16f, 0.16f});  // the cap
  MeshInstances* lenses = Kind(e, tree, "Tree Lenses", MeshKind::Sphere, Color(0.18f, 0.17f, 0.15f));
  auto* lights = tree->AddComponent<StagingTree>();
  lights->lineZ = strip::kStartZ;
  lights->litStaging = Kind(e, tree, "Tree Lit Staging", MeshKind::Sphere, Color(1.0f, 0.95f, 0.7f), 1);
  lights->litAmber = Kind(e, tree, "Tree Lit Ambers", MeshKind::Sphere, Color(1.0f, 0.62f, 0.05f), 1);
  lights->litGreen = Kind(e, tree, "Tree Lit Green", MeshKind::Sphere, Color(0.2f, 1.0f, 0.3f), 1);
  for (int lane = 0; lane < StagingTree::kLanes; ++lane) {
    const float x = lane == 0 ? -0.22f : 0.22f;
    for (int bulb = 0; bulb < StagingTree::kBulbs; ++bulb) {
      // The staging bulbs are small and close together, the ambers and green big.
      const float y = bulb < 2 ? 3.72f - 0.26f * static_cast<float>(bulb) : 3.02f - 0.4f * static_cast<float>(bulb - 2);
      for (float face : {-0.12f, 0.12f}) {
        const Vector3 at{x, y, face};
        lights->bulbPositions[static_cast<std::size_t>(lane)][static_cast<std::size_t>(bulb)].push_back(at);
        lenses->Add(at, bulb < 2 ? Vector3{0.16f, 0.16f, 0.06f} : Vector3{0.26f, 0.26f, 0.07f});
      }
    }
  }
  lights->bulbScale = {0.28f, 0.28f, 0.09f};
  return lights;
}

/// A board beside each lane just past the finish, facing the arriving cars.
std::array<TimingBoard*, 2> BuildTimingBoards(sl::Engine& e, GameObject* root) {
  std::array<TimingBoard*, 2> boards{};
  const Color trims[] = {{0.2f, 0.45f, 0.9f}, {0.85f, 0.2f, 0.15f}};  // the player's lane, the rival's
  for (int lane = 0; lane < 2; ++lane) {
    const float side = lane == 0 ? -1.0f : 1.0f;
    GameObject* board =
        Child(e, lane == 0 ? "Timing Board Player" : "Timing Board Rival", root, {side * 11, 0, strip::kFinishZ + 12});
    MeshInstances* frame = Kind(e, board, "Board Frame", MeshKind::Box, Color(0.05f, 0.05f, 0.06f));
    frame->Add({0, 5.5f, 0}, {5.2f, 3.4f, 0.3f});
    for (float x : {-1.8f, 1.8f}) frame->Add({x, 1.9f, 0.1f}, {0.25f, 3.8f, 0.25f});
    Kind(e, board, "Board Trim", MeshKind::Box, trims[lane], 0.4f)->Add({0, 7.3f, -0.05f}, {5.2f, 0.22f, 0.3f});
    auto* t = board->AddComponent<TimingBoard>();
    t->lane = lane;
    t->segments = Kind(e, board, "Board Digits", MeshKind::Box, Color(1.0f, 0.55f, 0.12f), 1);
    t->digitHeight = 1.1f;
    t->timeOrigin = {-2.2f, 5.75f, -0.2f};
    t->speedOrigin = {-1.0f, 4.2f, -0.2f};
    boards[static_cast<std::size_t>(lane)] = t;
  }
  return boards;
}

// ---------------------------------------------------------------- the looks' own props

/// Lamps on posts along both sides outside the stands, each with an arm over the wall and a
/// pool of light on the road (a translucent glowing disc: no per-pixel light).
void BuildStreetLights(sl::Engine& e, GameObject* root, float spacing, float height, Color light, float poolAlpha) {
  GameObject* lights = Child(e, "Street Lights", root);
  MeshInstances* poles = Kind(e, lights, "Street Light Poles", MeshKind::Cylinder, palette::kSteel);
  MeshInstances* arms = Kind(e, lights, "Street Light Arms", MeshKind::Box, palette::kSteel);
  MeshInstances* lamps = Kind(e, lights, "Street Light Lamps", MeshKind::Box, light, 1);
  MeshInstances* pools =
      Kind(e, lights, "Street Light Pools", MeshKind::Cylinder, Color(light.r, light.g, light.b, poolAlpha), 1);
  for (float z = kBack + 20; z <= strip::kBarrierZ; z += spacing)
    for (float side : {-1.0f, 1.0f}) {
      const float zs = z + (side > 0 ? spacing * 0.5f : 0);  // staggered across the road
      if (BesideStands(zs, 3)) continue;
      const float x = side * 9.2f;
      poles->Add({x, height * 0.5f, zs}, {0.18f, height * 0.5f, 0.18f});
      // The arm ends over the wall, clear of the lanes a jet climbs over.
      arms->Add({side * 8.1f, height, zs}, {2.2f, 0.12f, 0.14f});
      lamps->Add({side * 7.3f, height - 0.1f, zs}, {0.7f, 0.16f, 0.34f});
      // Cylinders squashed flat, a bright core inside a wide halo: one hard-edged disc reads as a
      // stain on the road rather than light falling on it.
      pools->Add({side * 4.6f, 0.012f, zs}, {8, 0.002f, 8});
      pools->Add({side * 5.0f, 0.014f, zs}, {4, 0.002f, 4});
    }
}

/// Dusk in the back streets: blocks of houses and warehouses down both sides, windows lit.
void BuildBackStreets(sl::Engine& e, GameObject* root) {
  GameObject* town = Child(e, "Buildings", root);
  const Color walls[] = {{0.45f, 0.26f, 0.2f}, {0.5f, 0.48f, 0.45f}, {0.62f, 0.53f, 0.4f}};
  MeshInstances* blocks[3];
  for (int i = 0; i < 3; ++i) blocks[i] = Kind(e, town, "Buildings " + std::to_string(i + 1), MeshKind::Box, walls[i]);
  MeshInstances* roofs = Kind(e, town, "Roof Edges", MeshKind::Box, Color(0.2f, 0.19f, 0.2f));
  MeshInstances* windows = Kind(e, town, "Lit Windows", MeshKind::Box, Color(1.0f, 0.78f, 0.42f), 1);
  int n = 0;
  for (float z = kBack - 20; z < strip::kBarrierZ + 40; z += 24)
    for (float side : {-1.0f, 1.0f}) {
      ++n;
      const float depth = 12 + 8 * Scatter(n, 1);
      const float height = 8 + 22 * Scatter(n, 2);
      const float width = 16 + 6 * Scatter(n, 4);
      const float inner = 24 + 4 * Scatter(n, 5);
      const float x = side * (inner + depth * 0.5f);
      blocks[n % 3]->Add({x, height * 0.5f, z}, {depth, height, width});
      roofs->Add({x, height + 0.2f, z}, {depth + 0.4f, 0.4f, width + 0.4f});
      for (float y = 2.5f; y < height - 1.5f; y += 3.2f)
        if (Scatter(n * 17 + static_cast<int>(y), 6) < 0.45f)  // some floors are lit
          windows->Add({side * (inner - 0.05f), y, z}, {0.1f, 0.9f, width * 0.75f});
    }
  BuildStreetLights(e, root, 40, 7, Color(1.0f, 0.8f, 0.5f), 0.12f);
}

/// Night on the highway: sodium lamps with their pools on the road, the cars' headlamp pools,
/// reflectors on the walls and between the lanes, a city's lit towers far off.
void BuildNightHighway(sl::Engine& e, GameObject* root) {
  BuildStreetLights(e, root, 40, 10, palette::kSodium, 0.17f);
  auto* headlamps = Child(e, "Headlamp Pools", root)->AddComponent<CarLightPool>();
  headlamps->pools =
      Kind(e, &headlamps->gameObject, "Headlamp Light", MeshKind::Cylinder, Color(1.0f, 0.96f, 0.85f, 0.2f), 1);
  GameObject* road = Child(e, "Road Furniture", root);
  MeshInstances* reflectors = Kind(e, road, "Reflectors", MeshKind::Box, Color(1.0f, 0.85f, 0.4f), 1);
  for (float z = kBack + 4; z < strip::kBarrierZ; z += 16) {
    reflectors->Add({0, 0.02f, z}, {0.12f, 0.03f, 0.2f});
    for (float side : {-1.0f, 1.0f}) reflectors->Add({side * (kHalfWidth + 0.02f), 0.75f, z + 8}, {0.04f, 0.1f, 0.25f});
  }
  GameObject* city = Child(e, "Skyline", root);
  MeshInstances* towers = Kind(e, city, "Skyline Towers", MeshKind::Box, Color(0.06f, 0.065f, 0.085f));
  MeshInstances* windows = Kind(e, city, "Skyline Windows", MeshKind::Box, Color(0.95f, 0.85f, 0.55f), 1);
  MeshInstances* beacons = Kind(e, city, "Skyline Beacons", MeshKind::Box, Color(1.0f, 0.15f, 0.1f), 1);
  int n = 0;
  for (float z = kBack; z < strip::kBarrierZ + 200; z += 55)
    for (float side : {-1.0f, 1.0f}) {
      ++n;
      const float x = side * (70 + 30 * Scatter(n, 1));
      const float height = 25 + 50 * Scatter(n, 2);
      const float width = 14 + 10 * Scatter(n, 3);
      towers->Add({x, height * 0.5f, z}, {width, height, width});
      for (float y = 6; y < height - 3; y += 9)
        if (Scatter(n * 31 + static_cast<int>(y), 4) < 0.55f)
          windows->Add({x - side * (width * 0.5f + 0.05f), y, z}, {0.1f, 1.2f, width * 0.7f});
      if (height > 55) beacons->Add({x, height + 0.6f, z}, {0.8f, 0.8f, 0.8f});
    }
}

/// The airfield: the strip is the runway, with concrete shoulders, edge lights and threshold bars;
/// hangars and a control tower stand well back from where the jets climb out.
void BuildAirfield(sl::Engine& e, GameObject* root) {
  GameObject* runway = Child(e, "Runway", root);
  MeshInstances* shoulders = Kind(e, runway, "Runway Shoulders", MeshKind::Box, Color(0.52f, 0.52f, 0.5f));
  MeshInstances* stripes = Kind(e, runway, "Runway Markings", MeshKind::Box, palette::kPaint);
  MeshInstances* edgeLights = Kind(e, runway, "Runway Edge Lights", MeshKind::Box, Color(1.0f, 0.95f, 0.7f), 1);
  const float from = 60, to = strip::kBarrierZ + 10;
  for (float side : {-1.0f, 1.0f}) {
    shoulders->Add({side * 17, -0.02f, (from + to) * 0.5f}, {18, 0.02f, to - from});
    stripes->Add({side * 25.6f, 0.0f, (from + to) * 0.5f}, {0.5f, 0.02f, to - from});
    // Threshold bars before the jets' take-off zone.
    for (int i = 0; i < 5; ++i)
      stripes->Add({side * (11 + 2.6f * static_cast<float>(i)), 0.0f, strip::kTakeOffZ - 30}, {1.2f, 0.02f, 14});
  }
  for (float z = from; z <= to; z += 20)
    if (!BesideStands(z, 1))
      for (float side : {-1.0f, 1.0f}) edgeLights->Add({side * 8.6f, 0.25f, z}, {0.25f, 0.25f, 0.25f});

  GameObject* hangars = Child(e, "Hangars", root);
  MeshInstances* halls = Kind(e, hangars, "Hangar Halls", MeshKind::Cylinder, Color(0.66f, 0.68f, 0.7f));
  MeshInstances* doors = Kind(e, hangars, "Hangar Doors", MeshKind::Box, Color(0.3f, 0.33f, 0.36f));
  // Half-buried cylinders lying across the strip's direction, doors facing the runway.
  const Quaternion across = Quaternion::Euler(0, 0, 90);
  for (auto [x, z] : {std::pair{58.0f, 240.0f}, {58.0f, 300.0f}, {-58.0f, 90.0f}, {-58.0f, 520.0f}}) {
    halls->Add({x, 0, z}, {28, 20, 28}, across);
    doors->Add({x - (x > 0 ? 20.1f : -20.1f), 5, z}, {0.3f, 10, 20});
  }
  GameObject* tower = Child(e, "Control Tower", root, {-46, 0, 190});
  Kind(e, tower, "Tower Shaft", MeshKind::Cylinder, Color(0.85f, 0.85f, 0.82f))->Add({0, 9, 0}, {4, 9, 4});
  Kind(e, tower, "Tower Cab", MeshKind::Box, Color(0.3f, 0.45f, 0.55f), 0.2f)->Add({0, 19.5f, 0}, {7, 3, 7});
  Kind(e, tower, "Tower Roof", MeshKind::Box, Color(0.25f, 0.25f, 0.27f))->Add({0, 21.2f, 0}, {7.6f, 0.4f, 7.6f});
}

}  // namespace

// ---------------------------------------------------------------- the strip

StripBuild BuildStrip(sl::Engine& e, StripLook which) {
  StripBuild out;
  BuildTrack(e, which);
  BuildSpectators(e);

  GameObject* root = e.CreateObject("Strip Props");
  out.look = root->AddComponent<sl::SceneLook>();
  ApplyStripLook(which, *out.look);
  BuildStands(e, root, which);
  BuildLightTowers(e, root, which);
  BuildBurnoutMarks(e, root);
  out.tree = BuildStagingTree(e, root);
  out.boards = BuildTimingBoards(e, root);
  switch (which) {
    case StripLook::BackStreets:
      BuildBackStreets(e, root);
      break;
    case StripLook::NightHighway:
      BuildNightHighway(e, root);
      break;
    case StripLook::Airfield:
      BuildAirfield(e, root);
      break;
    case StripLook::Plain:
      break;
  }
  return out;
}

}  // namespace game
