/*
 * Joins the already built parts of a race by plain assignment. The race and interface controllers
 * are pointed at each other first, then the race controller takes its scene objects, and the
 * distance bars, spawner and finish line follow, each if present.
 */
#include "race_ui/race_session.h"

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "race/game_manager.h"
#include "race/gauges.h"
#include "race/trigger_system.h"
#include "race/vehicle_menu.h"
#include "race_ui/ui_controller.h"

namespace game {

void WireRaceSession(const RaceSession& s) {
  GameManager* gm = s.race;
  UIController* ui = s.ui;
  if (!gm || !ui) return;

  ui->GM = gm;
  gm->uicontroller = ui;
  gm->VM = s.spawner;
  gm->MainCamera = s.mainCamera;
  gm->target = s.firstWaypoint;
  gm->Destination = s.destination;
  gm->levelTable = s.levels;
  gm->Engine = s.engineSound;
  gm->TireScreech = s.tireScreech;
  gm->Starting_Anim = s.startAnimation;
  gm->startAnimGoTime = s.startAnimationGo;
  gm->introCamera = s.introCamera;
  gm->shiftBlinker = s.shiftBlinker;
  gm->_FinalShashka = s.finalFlag;
  gm->levelFinishShashka = s.finishBanner;
  gm->_cutscene = s.winCutScene;
  gm->coinsWinText = s.coinsWinText;
  // Null entries are appended too, so an opponent's index remains its slot number. A second call
  // on the same controller would append the list again.
  for (sl::GameObject* o : s.opponents) gm->Enemy_Cars.emplace_back(o);

  // The bars come from the interface controller, so its Player_Distance and Enemy_Distance must be
  // set beforehand.
  if (Distance_Calculator* d = s.distances) {
    d->Destination = s.destination;
    d->PlayerDistanceUI = ui->Player_Distance;
    d->EnemyDistanceUI = ui->Enemy_Distance;
  }
  if (VehicleMenu* v = s.spawner) {
    v->cam = s.chaseCamera;
    v->speedText = s.speedText;
    v->gearText = s.gearText;
    v->boostMeter = s.boostMeter;
  }
  if (TriggerSystem* line = s.finishLine) line->GM = gm;
}

}  // namespace game
