#include "race_ui/ui_controller.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "race/game_manager.h"

namespace game {

void UIController::Awake() {
  UC = this;
  GetEngine().SetTimeScale(1);
  sl::debug::Log(std::string(" GameManager._justPlayThisLevel : ") +
                 (GameManager::_justPlayThisLevel ? "true" : "false"));
}

// Filled in by the interface controller: the panels, progress, ads and analytics of the race end.
void UIController::LevelComplete() {
  ++levelCompleteCalls;
  sl::debug::Log("UIController.LevelComplete: the win panel is filled in by the interface controller");
}

// Filled in by the interface controller: the loss panel, failure count and retry timer.
void UIController::LevelFail() {
  ++levelFailCalls;
  sl::debug::Log("UIController.LevelFail: the loss panel is filled in by the interface controller");
}

// Filled in by the interface controller: showing RestrictPrompt for 2 s.
void UIController::Restrict_() {
  ++restrictCalls;
  sl::debug::Log("UIController.Restrict_: the restricted-area prompt is filled in by the interface controller");
}

void UIController::Btn_Start_Input() {
  if (GameManager* gm = GM.Get()) gm->Start_Input();
}

void UIController::Btn_GearUp() {
  if (GameManager* gm = GM.Get()) gm->GearUp();
}

void UIController::Btn_GearDown() {
  if (GameManager* gm = GM.Get()) gm->GearDown();
}

void UIController::Btn_Accelerate_Down(sl::GameObject* btn) {
  if (GameManager* gm = GM.Get()) gm->Accelerate_Pressed = true;
  if (btn) btn->transform.SetLocalScale({0.8f, 0.8f, 0.8f});
}

void UIController::Btn_Accelerate_Up(sl::GameObject* btn) {
  if (GameManager* gm = GM.Get()) gm->Accelerate_Pressed = false;
  if (btn) btn->transform.SetLocalScale({1, 1, 1});
}

}  // namespace game
