/*
 * Rebuilds the headlamp pools from an empty list on each watched frame, so a lane that fails one
 * of the checks simply gets no disc.
 */
#include "race/presentation/car_light_pool.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/math/quaternion.h"
#include "race/game_manager.h"
#include "race/presentation/staging_tree.h"

namespace game {

void CarLightPool::LateUpdate() {
  if (!GetEngine().Watched()) {  // only ever seen
    RestUntilWatched(Hook::LateUpdate);
    return;
  }
  sl::MeshInstances* into = pools.Get();
  const GameManager* gm = GameManager::GM.Get();
  if (!into) return;
  // Emptied before the session check, so that without a GameManager the previous frame's discs do
  // not linger.
  into->instances.clear();
  if (!gm) return;
  for (int lane = 0; lane < 2; ++lane) {
    const sl::GameObject* car = LaneCar(*gm, lane);
    if (!car || !car->ActiveInHierarchy()) continue;
    if (car->transform.Position().y > 3) continue;  // a jet in the air lights no road
    sl::Vector3 forward = car->transform.Forward();
    forward.y = 0;
    // A car pointing almost straight up or down has no usable heading along the road.
    if (forward.SqrMagnitude() < 1e-4f) continue;
    forward = forward.Normalized();
    sl::Vector3 at = car->transform.Position() + forward * ahead;
    at.y = roadY;
    into->Add(at, size, sl::Quaternion::LookRotation(forward, sl::Vector3::Up()));
  }
}

}  // namespace game
