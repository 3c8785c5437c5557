#pragma once
// WireRaceSession: the one place that sets the references between the parts of a race session,
// the race controller (GameManager), its interface controller (UIController) and the scene objects
// they act on. The gameplay scene builder and the race tests' scenes both build their parts and
// hand them here, so a test scene is wired exactly as the game's is.
//
// Call it from a scene builder, after the parts exist and before the build scope closes (nothing
// reads these references before Awake). A missing (null) part leaves its references unset; the
// race skips a missing optional reference.

#include <memory>
#include <vector>

namespace sl {
class Component;
class GameObject;
class Slider;
class Text;
}  // namespace sl

namespace game {

class Distance_Calculator;
class GameManager;
class LevelTable;
class TriggerSystem;
class UIController;
class VehicleMenu;

struct RaceSession {
  // The session's components.
  GameManager* race = nullptr;
  UIController* ui = nullptr;
  Distance_Calculator* distances = nullptr;  ///< progress bars, on the race's object
  VehicleMenu* spawner = nullptr;            ///< the player car's spawner
  TriggerSystem* finishLine = nullptr;
  sl::Component* chaseCamera = nullptr;  ///< behind links::ChaseCamera
  sl::Component* winCutScene = nullptr;  ///< behind links::CutSceneCamera

  // Scene objects the race controller acts on.
  sl::GameObject* mainCamera = nullptr;
  sl::GameObject* firstWaypoint = nullptr;
  sl::GameObject* destination = nullptr;  ///< the finish point the progress bars measure to
  sl::GameObject* engineSound = nullptr;
  sl::GameObject* tireScreech = nullptr;
  sl::GameObject* startAnimation = nullptr;
  float startAnimationGo = -1;            ///< GameManager::startAnimGoTime
  sl::GameObject* introCamera = nullptr;  ///< behind links::IntroCamera
  sl::GameObject* shiftBlinker = nullptr;
  sl::GameObject* finalFlag = nullptr;     ///< GameManager::_FinalShashka
  sl::GameObject* finishBanner = nullptr;  ///< GameManager::levelFinishShashka
  sl::Text* coinsWinText = nullptr;
  std::vector<sl::GameObject*> opponents = {};  ///< by slot; nullptr where the scene built none
  std::shared_ptr<const LevelTable> levels = {};

  // Readouts the spawner points the new car at.
  sl::Text* speedText = nullptr;
  sl::Text* gearText = nullptr;
  sl::Slider* boostMeter = nullptr;
};

/// Sets the references between the parts. Needs `race` and `ui`; does nothing without them.
void WireRaceSession(const RaceSession& s);

}  // namespace game
