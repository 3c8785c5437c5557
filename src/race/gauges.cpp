#include "race/gauges.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/ui/graphic.h"
#include "race/game_manager.h"
#include "race/race_interface.h"
#include "race/race_links.h"
#include "race/trigger_system.h"

namespace game {

namespace mathf = sl::mathf;

// ---------------------------------------------------------------- launch gauge

links::CameraShake* Needle_Rotate::Shake() const { return dynamic_cast<links::CameraShake*>(cameraFallow.Get()); }

void Needle_Rotate::Start() {
  GM = GameManager::GM;
  if (sl::AudioSource* as = _AS.Get()) {
    // The rev at the line is the player's own engine's voice.
    if (const GameManager* gm = GM.Get())
      if (sl::AudioClipRef voice = gm->PlayerEngineClip()) as->clip = std::move(voice);
    as->Play();
  }
  currentAngle = transform.LocalEulerAngles();
  if (const GameManager* gm = GM.Get()) {
    if (auto* shake = links::Find<links::CameraShake>(gm->MainCamera.Get())) {
      cameraFallow = links::AsComponent(shake);
      initialShakeValue = shake->GetShake();
    }
    // The car's "TireSmoke" object carries the smoke systems the gauge plays.
    if (const sl::GameObject* smoke = gm->tireSmoke.Get())
      for (sl::ParticleSystem* p : smoke->GetComponentsInChildren<sl::ParticleSystem>(true))
        smokeParticles.emplace_back(p);
  }
}

void Needle_Rotate::Update() {
  GameManager* gm = GM.Get();
  const bool pressed = gm && gm->Accelerate_Pressed;
  // Half a degree per 1/60 s: the green band lasts as long at 144 Hz as at 60 Hz. Scaled time, so
  // a paused game holds the needle.
  const float dt = GetEngine().Time().deltaTime;
  const float step = 0.5f * dt * 60.0f;
  CurrentValue = pressed ? std::max(CurrentValue - step, -75.0f) : std::min(CurrentValue + step, 0.0f);

  const sl::Vector3 e = transform.LocalEulerAngles();
  currentAngle = {mathf::LerpAngle(e.x, 0, dt), mathf::LerpAngle(e.y, 0, dt),
                  mathf::LerpAngle(e.z, CurrentValue, Speed)};
  transform.SetLocalEulerAngles(currentAngle);
  Accelerate_Value = transform.LocalEulerAngles().z;

  if (sl::AudioSource* as = _AS.Get())
    as->pitch = Accelerate_Value == 0 ? 0.75f : 0.75f + (360 - Accelerate_Value) / 75;

  sl::Image* ind = indicator.Get();
  sl::Image* pic = needle.Get();
  const auto lower = static_cast<float>(Accelerate_Lower_Limit);
  const auto higher = static_cast<float>(Accelerate_Higher_Limit);
  if (lower < Accelerate_Value && Accelerate_Value < higher) {
    if (pic) pic->sprite = needleGreen;
    if (ind) ind->sprite = perfect_indicator;
    GameManager::Perfect_Prompt = true;
    if (gm) gm->Perfect_Accelerate = true;
  } else {
    GameManager::Perfect_Prompt = false;
    if (gm) gm->Perfect_Accelerate = false;
  }

  if (Accelerate_Value > 0) {
    for (const auto& p : smokeParticles)
      if (sl::ParticleSystem* ps = p.Get()) ps->Play();
    if (links::CameraShake* shake = Shake()) shake->SetShake(initialShakeValue * Accelerate_Value / 40);
    if (Accelerate_Value < lower) {
      if (pic) pic->sprite = needleRed;
      if (ind) ind->sprite = late_indicator;
    } else if (higher < Accelerate_Value && Accelerate_Value < higher + 10) {
      if (pic) pic->sprite = needleBlue;
      if (ind) {
        ind->sprite = early_indicator;
        ind->gameObject.SetActive(true);
      }
    } else if (Accelerate_Value >= higher + 10) {
      if (ind) ind->sprite.clear();
    }
  } else {
    for (const auto& p : smokeParticles)
      if (sl::ParticleSystem* ps = p.Get()) ps->Stop();
  }

  if (ind) ind->gameObject.SetActive(!ind->sprite.empty());
}

// ---------------------------------------------------------------- tachometer band

void HeldAngles::Set(sl::GameObject& object, sl::Vector3 angles) {
  sl::Transform& t = object.transform;
  if (object_.Get() == &object && t.Version() == version_ && mathf::SameBits(angles.x, angles_.x) &&
      mathf::SameBits(angles.y, angles_.y) && mathf::SameBits(angles.z, angles_.z))
    return;
  t.SetLocalEulerAngles(angles);
  object_ = &object;
  angles_ = angles;
  version_ = t.Version();
}

void ShiftBandMark::Span(float startDegrees, float endDegrees) {
  const float width = std::clamp(startDegrees - endDegrees, 0.0f, 360.0f);  // clockwise from the start
  if (sl::Image* a = arc.Get()) {
    a->fillMethod = sl::Image::FillMethod::Radial360;
    a->fillOrigin = 2;  // the top: the patch's own angle
    a->fillClockwise = true;
    a->SetFillAmount(width / 360);
  }
  if (sl::GameObject* start = startMark.Get()) startHeld_.Set(*start, {0, 0, 0});
  if (sl::GameObject* end = endMark.Get()) endHeld_.Set(*end, {0, 0, -width});
}

void ShiftBandMark::Place(float startDegrees, float endDegrees) {
  const float width = std::clamp(startDegrees - endDegrees, 0.0f, 360.0f);
  transform.SetLocalEulerAngles({0, 0, 0});
  if (sl::Image* a = arc.Get()) {
    a->fillMethod = sl::Image::FillMethod::Radial360;
    a->fillOrigin = 2;
    a->fillClockwise = true;
    a->fillTurn = startDegrees;
    a->SetFillAmount(width / 360);
  }
  if (sl::GameObject* start = startMark.Get()) start->transform.SetLocalEulerAngles({0, 0, startDegrees});
  if (sl::GameObject* end = endMark.Get()) end->transform.SetLocalEulerAngles({0, 0, startDegrees - width});
}

// ---------------------------------------------------------------- progress bars

void Distance_Calculator::Start() {
  if (!GM) GM = gameObject.GetComponent<GameManager>();
  if (const GameManager* gm = GM.Get()) {
    if (!Destination) Destination = gm->Destination;
    if (const RaceInterface* ui = gm->uicontroller.Get()) {
      if (!PlayerDistanceUI) PlayerDistanceUI = ui->Player_Distance;
      if (!EnemyDistanceUI) EnemyDistanceUI = ui->Enemy_Distance;
    }
  }
}

void Distance_Calculator::FixedUpdate() {
  if (!TriggerSystem::Timer || GameManager::GameOver) return;
  const sl::GameObject* finish = Destination.Get();
  if (!finish) return;
  const sl::Vector3 goal = finish->transform.Position();
  const GameManager* gm = GM.Get();
  const bool tutorial = gm && gm->isToturial;

  // Straight-line distance to the finish, but none left for a car at or past the line (the strip
  // runs along +z): a rival that has crossed it drives or flies on, and would seem to fall back
  // and hand the player first place.
  const auto left = [&goal](const sl::GameObject& car) {
    const sl::Vector3 at = car.transform.Position();
    return at.z >= goal.z ? 0.0f : sl::Vector3::Distance(at, goal);
  };
  if (const sl::GameObject* car = PlayerCar.Get()) Player_CurrentDistance = left(*car);
  const sl::GameObject* enemy = EnemyCar.Get();
  if (!tutorial && enemy) Enemy_CurrentDistance = left(*enemy);

  // A bar whose car was never measured (no opponent, or the tutorial's) keeps what it shows:
  // its share would be 0 / 0.
  const bool playerMeasured = Player_TotalDistance > 0;
  const bool enemyMeasured = Enemy_TotalDistance > 0;
  const float playerFill = playerMeasured ? mathf::Clamp01(1 - Player_CurrentDistance / Player_TotalDistance) : 0;
  const float enemyFill = enemyMeasured ? mathf::Clamp01(1 - Enemy_CurrentDistance / Enemy_TotalDistance) : 0;
  if (sl::Image* bar = PlayerDistanceUI.Get(); bar && playerMeasured) bar->SetFillAmount(playerFill);
  if (sl::Image* bar = EnemyDistanceUI.Get(); bar && enemyMeasured) bar->SetFillAmount(enemyFill);

  if (tutorial || !enemyMeasured) return;
  if (RaceInterface* ui = RaceInterface::UC.Get()) {
    const bool first = playerFill > enemyFill;
    // Copied from strings: assigning the literals themselves draws a false -Wrestrict from GCC 12
    // at -O3.
    static const std::string kPlace[] = {"1", "2"}, kSuffix[] = {"st", "nd"};
    if (sl::Text* t = ui->Txt_Position.Get()) t->text = kPlace[first ? 0 : 1];
    if (sl::Text* t = ui->Txt_Suffix.Get()) t->text = kSuffix[first ? 0 : 1];
  }
}

}  // namespace game
