#pragma once
// The level table: each of the 30 levels' difficulty values, texts and rival, and the opponent
// slots of the gameplay scene, read from assets/levels.json.
//
//   auto table = LevelTable::Load(assets / "levels.json");   // throws LevelDataError
//   LevelDifficulty d = table.Difficulty(GameManager::CurrentLevelNo);
//   int slot = LevelTable::OpponentSlot(GameManager::CurrentLevelNo);
//
// The table repeats every ten levels (levels n, n + 10 and n + 20 share their values and, for
// n + 10, their opponent). `Drag_Value` is the drag the opponent's body gets at each player boost
// (1/s, linear drag of the rigid body); `Boost_Value` the engine `power` the player's car gets
// during a boost. A number outside 1..30 keeps the defaults 0.25 and 0.25.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct LevelDifficulty {
  float Drag_Value = 0.25f;
  float Boost_Value = 0.25f;
};

/// One level of the map.
struct LevelInfo {
  int level = 0;                           ///< 1..30
  std::string chapter, description, task;  ///< the race's interface texts
  std::string rival;                       ///< the rival's display name
  LevelDifficulty difficulty;
  /// The speed factor of the rival route's waypoints on this level (VehicleWaypoint::speed, times
  /// the driver's own speed, at most full accelerator): how hard the rival is pushed on this road.
  float rivalPace = 1;
};

/// One opponent slot of the gameplay scene (the index into GameManager::Enemy_Cars).
struct OpponentSlotInfo {
  int slot = 0;      ///< 0..20; 0 serves a race launched with no level number
  int car = 0;       ///< car template index (garage order) the opponent is built from
  float speed = 1;   ///< its driver's share of full accelerator, 0..1 (the route's pace scales it)
  bool jet = false;  ///< a jet that takes off from the track's take-off zone
  /// Its engine's power (GasMotor::power, which the player's boosts replace); 0: the car's own.
  float power = 0;
  /// A jet's speed-up in level flight (FlyJet::planeHorizontalSpeed, ten times the m/s it gains at
  /// each step); 0: the jet's own. Only a jet slot may set it.
  float jetSpeedUp = 0;
};

/// A malformed level file: the message names the file (when loaded from one) and the problem.
class LevelDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LevelTable {
 public:
  static constexpr int kLevelCount = 30;
  static constexpr int kSlotCount = 21;  ///< slots 0..20

  /// Opponent slot of a level: the number minus 10 from 11 on, the number itself below.
  static constexpr int OpponentSlot(int levelNo) { return levelNo >= 11 ? levelNo - 10 : levelNo; }

  /// Parses the JSON text; `source` names it in error messages. Every level 1..30 and every slot
  /// 0..20 must be present exactly once, with values in the ranges of kLevelNumbers
  /// (level_table.cpp). Load also refuses anything but a regular file of at most 4 MiB.
  static LevelTable Parse(std::string_view json, std::string_view source = "levels.json");
  static LevelTable Load(const std::filesystem::path& path);

  /// Difficulty of a level; the defaults outside 1..30.
  LevelDifficulty Difficulty(int levelNo) const;
  /// The level, or nullptr outside 1..30.
  const LevelInfo* Level(int levelNo) const;
  /// The slot, or nullptr outside 0..20.
  const OpponentSlotInfo* Slot(int slot) const;

  const std::vector<LevelInfo>& Levels() const { return levels_; }       ///< level 1 first
  const std::vector<OpponentSlotInfo>& Slots() const { return slots_; }  ///< slot 0 first

 private:
  static LevelTable ParseChecked(std::string_view json, std::string_view source);

  std::vector<LevelInfo> levels_;
  std::vector<OpponentSlotInfo> slots_;
};

}  // namespace game
