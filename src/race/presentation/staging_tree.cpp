/*
 * Works out both lanes' bulbs from the cars' positions, the countdown clock and the race timer,
 * then compares the result with the lights last drawn. Redraw refills the three instance lists
 * only when the two differ. LaneCar supplies the car for each lane.
 */
#include "race/presentation/staging_tree.h"

#include "platform/core/game_object.h"
#include "race/game_manager.h"
#include "race/trigger_system.h"
#include "race/vehicle_menu.h"

namespace game {

const sl::GameObject* LaneCar(const GameManager& gm, int lane) {
  if (lane == 1) return gm.Enemy_Car.Get();
  if (const sl::GameObject* car = gm.Current_Car.Get()) return car;
  const VehicleMenu* spawner = gm.VM.Get();
  return spawner ? spawner->newVehicle.Get() : nullptr;
}

void StagingTree::LateUpdate() {
  // Latched: once Timer has been seen set, clearing it later does not bring the ambers back.
  started_ = started_ || TriggerSystem::Timer;
  const sl::Animator* clock = countdown.Get();
  // The hold keeps the start animation's clock at 0; the countdown has begun once it moves.
  const float t = clock ? clock->ClipTime() : 0;
  const bool counting = !started_ && t > 0;
  const GameManager* gm = GameManager::GM.Get();

  std::array<TreeLights, kLanes> now{};
  for (int lane = 0; lane < kLanes; ++lane) {
    TreeLights& l = now[static_cast<std::size_t>(lane)];
    const sl::GameObject* car = gm ? LaneCar(*gm, lane) : nullptr;
    // A missing or switched-off car is placed far past the line, so the range test below fails
    // without a separate case.
    const float z = car && car->ActiveInHierarchy() ? car->transform.Position().z : lineZ + 1e6f;
    const bool atLine = z <= lineZ && z >= lineZ - stagedReach;
    l.preStage = atLine;
    l.stage = atLine && (counting || started_);
    if (counting) {
      // With countdownGo at 3, t = 0.5 lights amber 0, t = 1.5 amber 1, and t = 2 or more amber 2.
      const int second = t < countdownGo - 2 ? 0 : t < countdownGo - 1 ? 1 : 2;
      l.amber[static_cast<std::size_t>(second)] = true;
    }
    l.green = started_;
  }
  // An all-dark first result equals the initial lights_, so drawn_ is what forces the first
  // Redraw.
  if (drawn_ && now == lights_) return;
  lights_ = now;
  Redraw();
}

void StagingTree::Redraw() {
  drawn_ = true;
  sl::MeshInstances* staging = litStaging.Get();
  sl::MeshInstances* amber = litAmber.Get();
  sl::MeshInstances* green = litGreen.Get();
  for (sl::MeshInstances* m : {staging, amber, green})
    if (m) m->instances.clear();
  for (int lane = 0; lane < kLanes; ++lane) {
    const TreeLights& l = lights_[static_cast<std::size_t>(lane)];
    const auto& at = bulbPositions[static_cast<std::size_t>(lane)];
    // This array, the one below and bulbPositions share one bulb order; change them together.
    const bool on[kBulbs] = {l.preStage, l.stage, l.amber[0], l.amber[1], l.amber[2], l.green};
    sl::MeshInstances* into[kBulbs] = {staging, staging, amber, amber, amber, green};
    for (int bulb = 0; bulb < kBulbs; ++bulb) {
      if (!on[bulb] || !into[bulb]) continue;
      for (const sl::Vector3& p : at[static_cast<std::size_t>(bulb)]) into[bulb]->Add(p, bulbScale);
    }
  }
}

}  // namespace game
