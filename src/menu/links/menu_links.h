#pragma once
// The menu as the rest of the game meets it: the main menu controller's statics, which the race,
// its interface and the level map read or set across scene loads, and the calls the garage and the
// level map make of the menu controller. The menu controller (MainMenuController, src/menu)
// derives from both, so `MainMenuController::DirectLS` and these are the same variables; the race
// and its interface include only this header and never the menu. Main thread only.

#include <string>

#include "platform/core/component.h"

namespace game {

/// The menu controller's statics; they keep their values for the whole run of the application.
struct MainMenuStatics {
  /// Open the menu scene on the garage. Set by the next-level button before "Menu" loads; the
  /// menu intro consumes and clears it.
  static inline bool DirectLS = false;
  /// The menu's full first-start opening has run in this run of the application. Cleared after
  /// the last level so that the full opening plays again.
  static inline bool isSecondLoad = false;
  /// The rival of the level chosen on the level map; the race copies it into the opponent's
  /// results record.
  static inline std::string opponentName;
  /// The level number last launched from the level map (0 before any race in this run); the
  /// level map opens on the level after it.
  static inline int currentLevel = 0;
};

/// What the garage and the level map ask of the menu controller of their scene.
class MenuNavigation : public sl::Component {
 public:
  /// An owned car was chosen: move from the garage to the level map.
  virtual void CarSelectPanel_To_TrackSelection() = 0;
  /// Start the race of `levelIndex` (1..30): counts the start for the rating pop-up, stores the
  /// level as `currentLevel` and runs the race-start transition.
  virtual void TrackSelection_To_GamePlay(int levelIndex) = 0;
  /// Writes `text` into the menu's three coin read-outs (after a purchase with coins).
  virtual void SetCoinTexts(const std::string& text) = 0;
};

}  // namespace game
