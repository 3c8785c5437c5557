#pragma once
// The menu scene's views, each built by its own function so that the scene builder only places
// and wires them: the garage (garage_view.cpp) and the level map with its rivals
// (level_map_view.cpp). The main panel, the fade, the loading overlay, the pop-ups and the
// wiring of the menu controller are the scene builder's (menu_scene.cpp). Every view is built
// hidden; the menu controller's transitions show it.

#include <vector>

#include "platform/core/engine.h"
#include "scenes/gameplay_scene.h"

namespace sl {
class Button;
class GameObject;
class Text;
}  // namespace sl

namespace game {

class Car_Selection;
class MenuNavigation;
class LevelChecker;
class New_LeaderBoard;
class SliderMenu;
class selectOpponent;

/// The garage: its interface panel (CarSelectPanel) on `canvas`, and its 3D scenery with the
/// platform of cars (CarsSelectionEnvironment), both inactive.
struct GarageView {
  sl::GameObject* panel = nullptr;        ///< CarSelectPanel
  sl::GameObject* environment = nullptr;  ///< CarsSelectionEnvironment (platform, cars, lights)
  /// The environment's camera, which frames the car in view; shown and hidden with the
  /// environment. Untagged, so a camera tagged "MainCamera" elsewhere draws instead: the menu's
  /// `mainCamera` is either this object (tag it) or a camera given this object's pose.
  sl::GameObject* camera = nullptr;
  Car_Selection* garage = nullptr;
  sl::Button* back = nullptr;  ///< the garage's Back button (the scene builder binds it)
  sl::Text* coins = nullptr;   ///< one of the menu's three coin read-outs
};
GarageView BuildGarageView(sl::Engine& engine, sl::GameObject* canvas, const GameplayContent& content,
                           MenuNavigation* menu);

/// The level map: its interface panel (RivalSelection) and scenery (RivalsEnvironment), inactive.
struct LevelMapView {
  sl::GameObject* panel = nullptr;        ///< RivalSelection
  sl::GameObject* environment = nullptr;  ///< RivalsEnvironment
  SliderMenu* slider = nullptr;
  New_LeaderBoard* rivals = nullptr;
  selectOpponent* play = nullptr;
  std::vector<sl::Button*> levelButtons;  ///< allLevels: one per level, level 1 first
  std::vector<LevelChecker*> levelGrids;  ///< the locks on the level buttons and on the slides
  sl::Button* back = nullptr;             ///< the level map's Back button (the scene builder binds it)
  sl::Text* coins = nullptr;              ///< one of the menu's three coin read-outs
};
LevelMapView BuildLevelMapView(sl::Engine& engine, sl::GameObject* canvas, const GameplayContent& content,
                               MenuNavigation* menu);

}  // namespace game
