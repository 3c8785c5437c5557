#pragma once
// Race flags of the race session controller that other subsystems read.
//
// The controller itself (`GameManager`) arrives with the race session; until then its static
// flags live here so that the vehicle simulation can read them. They survive scene loads.

namespace game {

struct GameManagerStatics {
  /// The race is running. The wheels of every car update their ground contact only while it is
  /// set, so before the start every car reports no grounded wheel. Set at race start, cleared at
  /// creation of the race scene and by a reset.
  static inline bool Update_Meter = false;
};

}  // namespace game
