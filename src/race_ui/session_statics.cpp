/*
 * Overwrites the static state shared by the race, its interface, the menu and the retry timer with
 * starting values. References are set to null; the objects behind them are not destroyed here.
 */
#include "race_ui/session_statics.h"

#include "menu/links/menu_links.h"
#include "race/game_manager.h"
#include "race/trigger_system.h"
#include "race_ui/retry_timer.h"
#include "race_ui/ui_controller.h"
#include "vehicle/wheel.h"

namespace game {

void ResetRaceSessionStatics() {
  // This runs first, so the assignments below have the last word on the fields they name.
  GameManager::Reset();
  Wheel::groundContact = true;  // no race holds the wheels off the ground
  GameManager::GM = nullptr;
  GameManager::UC = nullptr;
  GameManager::CurrentLevelNo = 0;
  GameManager::Enemy_Index = 0;
  GameManager::Car_Index = 0;
  GameManager::_justPlayThisLevel = false;
  GameManager::_target = nullptr;
  GameManager::Early_Prompt = false;
  GameManager::Get_Ready = false;
  UIController::UC = nullptr;
  TriggerSystem::Timer = false;
  MainMenuStatics::opponentName.clear();
  MainMenuStatics::DirectLS = false;
  MainMenuStatics::isSecondLoad = false;
  MainMenuStatics::currentLevel = 0;
  // Left set, this flag would let the video offer act without a penalty.
  LifeTimer::_b_isUserWaitingForLife = false;
}

}  // namespace game
