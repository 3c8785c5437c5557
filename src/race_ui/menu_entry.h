#pragma once
// How the menu scene "Menu" opens after a race: the menu controller's two statics
// (MainMenuController.DirectLS and MainMenuController.isSecondLoad), which the race screens set
// just before loading "Menu" and the menu intro reads. They live for the whole run, across scene
// loads. The menu is not built yet; until it is, the race screens and the menu meet here.

namespace game {

struct MainMenuEntry {
  /// Open straight on the garage. Set by the next-level button; the menu intro clears it.
  static inline bool DirectLS = false;
  /// The menu's full first-start opening has run in this run of the application. Cleared after
  /// the last level so that the full opening plays again.
  static inline bool isSecondLoad = false;
};

}  // namespace game
