#pragma once
// racerValues: one racer's results as the results screen shows them.
//
// The race session keeps two (the player's and the opponent's); the opponent's recorder
// (AI_Controller) fills the opponent's while it races. Plain data, no behaviour.

#include <string>

namespace game {

struct racerValues {
  std::string player_Name;  ///< display name
  float race_Time = 0;      ///< s
  float top_Speed = 0;      ///< speed read-out units (m/s × 2.23694 × 1.5)
};

}  // namespace game
