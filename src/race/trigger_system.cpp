/*
 * Reacts to cars entering trigger zones or hitting barriers, telling them apart by tag. At the
 * finish line the handler slows the arriving car, switches the scene's objects, and then either
 * settles the race or ends the tutorial for the player, or records the rival's arrival. The
 * player's result depends on `AI_Won` at that moment, so the order in which the two cars arrive is
 * what decides it.
 */
#include "race/trigger_system.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/presentation.h"
#include "platform/physics/physics.h"
#include "progression/saved_progress.h"
#include "race/car_inputs_custom.h"
#include "race/game_manager.h"
#include "race/opponent/ai_controller.h"
#include "race/opponent/follow_ai.h"
#include "race/race_interface.h"
#include "race/race_links.h"

namespace game {

namespace {

void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------- finish line

void TriggerSystem::OnTriggerEnter(sl::Collider& other) {
  const std::string& tag = other.gameObject.tag;
  const bool player = tag == "Player";
  const bool ai = tag == "AI";
  if (!player && !ai) return;

  sl::Transform* parent = other.transform.Parent();
  // A collider without a parent is taken as the car itself.
  sl::GameObject& car = parent ? parent->gameObject : other.gameObject;

  StartSequence("IncreaseDrag", IncreaseDrag(other.AttachedRigidbody()));
  for (const auto& o : ObjectsToActivate) SetActive(o, true);
  for (const auto& o : ObjectsToDeactivate) SetActive(o, false);

  if (player) {
    // Guards the outcome against further contacts by the player's car; the driver and the clock
    // below are switched off on each one.
    if (!GameManager::GameOver) {
      GameManager::GameOver = true;
      if (RaceInterface* ui = RaceInterface::UC.Get()) {
        SetActive(ui->InGame, false);
        SetActive(ui->Meter, false);
      }
      if (isToturial) {
        StartSequence("Toturial_End", Toturial_End());
      } else {
        Award_Winner();
      }
    }
    if (auto* driver = car.GetComponent<CustomFollowAI>()) driver->SetEnabled(false);
    Timer = false;
    return;
  }

  // Also set when the rival comes in second; by then the player's arrival has already been judged.
  if (GameManager* gm = GameManager::GM.Get()) gm->AI_Won = true;
  if (auto* driver = car.GetComponent<FollowAI>()) driver->SetEnabled(false);
  if (auto* recorder = car.GetComponent<AI_Controller>()) recorder->raceCompleted = true;
}

void TriggerSystem::Award_Winner() {
  GameManager* gm = GameManager::GM.Get();
  if (!gm) return;
  if (!gm->AI_Won) {
    gm->levelComplete();
  } else {
    gm->levelFail();
  }
}

sl::Sequence TriggerSystem::IncreaseDrag(sl::Ref<sl::Rigidbody> body) {
  if (GameManager* gm = GameManager::GM.Get()) {
    if (sl::GameObject* screech = gm->TireScreech.Get())
      if (auto* audio = screech->GetComponent<sl::AudioSource>()) audio->Play();
    if (sl::GameObject* playerCar = gm->Current_Car.Get())
      if (auto* inputs = playerCar->GetComponent<Car_Inputs_Custom>()) inputs->PlayTireScreech();
  }
  // Drag climbs from 0 to 19, one step every 0.75 s. The body is fetched again at each step, and a
  // step without one is skipped.
  for (int i = 0; i < 20; ++i) {
    if (sl::Rigidbody* rb = body.Get()) rb->drag = static_cast<float>(i);
    co_await sl::Wait(0.75f);
  }
}

sl::Sequence TriggerSystem::Toturial_End() {
  // Saved before the wait, so the record does not depend on this sequence reaching its end.
  if (sl::Store* store = GetEngine().GetStore()) SavedProgress(*store).SetTutorialDone();
  co_await sl::Wait(2);
  sl::debug::Log("Complerted from here");
  if (GameManager* gm = GM.Get()) gm->StartTutorialComplete();
}

// ---------------------------------------------------------------- turn-around trigger

void retuen::OnTriggerEnter(sl::Collider& other) {
  if (used_ || !other.gameObject.CompareTag("Player")) return;
  // If both flags are set, turning round wins and the mover is not slowed. With neither set, the
  // trigger stays in place and unused.
  if (_return) {
    used_ = true;
    sl::debug::Log("isko ghuma do");
    other.transform.Rotate({0, 180, 0}, sl::Space::Self);
    for (const auto& o : SpawnOnReturn) SetActive(o, true);
    _OnreturningFun.Invoke();
    GetEngine().Destroy(&gameObject);
  } else if (_decreaseSpeed) {
    used_ = true;
    // A component that is not a SlowableMover is skipped, but the event still fires and the
    // trigger is still used up.
    if (auto* mover = dynamic_cast<links::SlowableMover*>(_autoMoveRotate.Get())) mover->DecreaseValues();
    _TriggerFuns.Invoke();
    GetEngine().Destroy(&gameObject);
  }
}

// ---------------------------------------------------------------- barriers

void RestrictTrigger::OnCollisionEnter(const sl::Collision& collision) {
  if (collision.gameObject && collision.gameObject->CompareTag("Player")) GameManager::AreaUnAvailable();
}

void OnCollision::OnCollisionEnter(const sl::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Player")) return;
  // A prompt already showing is left alone, so repeated contacts do not activate it again.
  if (sl::GameObject* prompt = Prompt.Get(); prompt && !prompt->ActiveSelf()) prompt->SetActive(true);
}

}  // namespace game
