#pragma once
// The gameplay scene: one straight drag strip that serves every level (build index 1, "Gameplay").
//
//   auto content = std::make_shared<const GameplayContent>(GameplayContent::Load(assets));  // throws ContentError
//   GameManager::CurrentLevelNo = 7;  GameManager::Car_Index = 2;   // the menu's race launch
//   engine.RegisterScene("Gameplay", 1, [content](sl::Engine& e) { BuildGameplayScene(e, *content); });
//
// World (metres, +z down the strip, y up, the road's top at y = 0):
//   "Road"               the surface, tagged "Road", from z = −60 to the barrier beyond the run-off
//   start line z = 0     every car stands with its nose on or just behind it
//   player's lane        x = kPlayerLaneX: the spawner, and the shared route the player's car steers by
//   rival's lane         x = kRivalLaneX: the level's opponent in its slot (of 0..20; the other slots
//                        stay empty), switched off until the race session picks it, its route, and the
//                        jets' route with the take-off zone
//   finish line          a trigger box across the road whose near face is at kFinishZ, tall enough to
//                        catch a jet flying over it
//   run-off, barrier     the road goes on to kBarrierZ, where a wall (a restricted-area barrier) ends it
// plus the strip's props and the level's chapter look (strip_view.h: stands, spectators, staging
// tree, timing boards, the sky), the camera rig (the chase camera, which follows the player's car
// from the start, → drift → main camera with its boost effect and shake; the cut-scene cameras as
// plain objects), the start animation with its timed start request, the race session with its
// progress bars, and the interface on a 1024 × 576 canvas (gauges, race buttons, prompts, texts,
// the end panels with their read-outs, the retry timer).
//
// The scene adds the engine systems it needs when they are missing: the physics world, the
// interface events and the tweens. Analytics is the application's to install (services/analytics.h);
// without it the race sends nothing.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game_data/level_table.h"
#include "game_data/settings.h"
#include "platform/core/engine.h"
#include "vehicle/cars/car_factory.h"

namespace game {

/// A malformed or inconsistent asset file; the message names the file.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The race content read from assets/ once at start-up and shared by every gameplay scene load.
struct GameplayContent {
  static constexpr int kCarCount = 10;  ///< the garage's cars, indices 0..9

  std::vector<CarSpec> cars;                 ///< garage order (assets/cars.json)
  std::shared_ptr<const LevelTable> levels;  ///< levels and opponent slots (assets/levels.json)
  /// The store and web addresses the menu's links open: the settings' (the application copies
  /// them in at start-up; Load leaves them empty, and an empty address is refused when opened).
  StoreLinks links;

  /// The opponent of each slot (car, driver speed, jet), slot 0 first.
  const std::vector<OpponentSlotInfo>& Opponents() const { return levels->Slots(); }
  /// The car data of a slot's opponent.
  const CarSpec& OpponentCar(int slot) const;

  /// Reads cars.json and levels.json from `assets` and checks that they fit together (ten cars,
  /// every opponent's car among them). Throws ContentError naming the file at fault.
  static GameplayContent Load(const std::filesystem::path& assets);
  /// The same checks on texts already read (a content bundle's entries); the sources name them.
  static GameplayContent Parse(std::string_view carsJson, const std::string& carSource, std::string_view levelsJson,
                               const std::string& levelSource);
};

/// What a gameplay scene is built as, beyond the level and car.
struct GameplaySceneOptions {
  /// The tutorial race (tutorial_scene.h): no opponents, and the race session and the finish line
  /// in tutorial mode.
  bool tutorial = false;
};

/// Builds the gameplay scene for the level and car in GameManager::CurrentLevelNo / Car_Index.
/// Call as a scene builder (inside the engine's build scope).
void BuildGameplayScene(sl::Engine& engine, const GameplayContent& content, const GameplaySceneOptions& options = {});

/// The strip's layout, for tools that measure a race on it.
namespace strip {
inline constexpr float kStartZ = 0;      ///< the start line
inline constexpr float kFinishZ = 402;   ///< near face of the finish trigger
inline constexpr float kBarrierZ = 705;  ///< the wall at the end of the run-off
inline constexpr float kPlayerLaneX = -2.5f;
inline constexpr float kRivalLaneX = 2.5f;
inline constexpr float kTakeOffZ = 160;  ///< middle of the jets' take-off zone
/// Where a car's root stands: every body up to 4.5 m long has its nose on or behind the line.
inline constexpr float kStagingZ = -2.25f;
}  // namespace strip

/// Names of the race buttons on the canvas (what a player presses).
inline constexpr const char* kAcceleratorButton = "Btn_Accelerate";
inline constexpr const char* kGearUpButton = "Btn_GearUp";
inline constexpr const char* kGearDownButton = "Btn_GearDown";

}  // namespace game
