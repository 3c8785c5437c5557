#pragma once
// The staging tree at the start line: per lane a pre-stage and a stage bulb, three ambers and a
// green, lit from the race's own start state (it shows the start; it never drives it).
//
//   pre-stage  the lane's car stands at the line (its root within `stagedReach` m behind it)
//   stage      the same, once the countdown has begun (the start animation's clock is running)
//   ambers     one at a time, one per countdown second: amber k from `countdownGo` − 3 + k s of
//              the start animation's clip, the last one held until the race starts
//   green      from the moment the race starts (TriggerSystem::Timer first set) for the rest of
//              the scene; the ambers are out from then on
// The pre-stage and stage bulbs go out as a car leaves the line. A lane without a car (a race
// without an opponent) keeps its staging bulbs dark; the ambers and green light on both lanes.
//
// Lane 0 is the player's (GameManager::Current_Car, or the spawner's car before the start),
// lane 1 the rival's (GameManager::Enemy_Car). The lights are worked out every frame (a few
// comparisons, after the frame's updates), also headless, so tests read them; the bulb pictures, the instance lists of
// `litStaging`, `litAmber` and `litGreen`, are rebuilt only when a light changes.

#include <array>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"

namespace game {

class GameManager;

/// The car of a lane: 0 the player's (GameManager::Current_Car, or the spawner's car before the
/// start), 1 the rival's (GameManager::Enemy_Car); null when the lane has none.
const sl::GameObject* LaneCar(const GameManager& gm, int lane);

/// One lane's lights.
struct TreeLights {
  bool preStage = false;
  bool stage = false;
  std::array<bool, 3> amber{};  ///< top first
  bool green = false;
  bool operator==(const TreeLights&) const = default;
};

class StagingTree : public sl::Component {
 public:
  static constexpr int kLanes = 2;
  static constexpr int kBulbs = 6;  ///< pre-stage, stage, three ambers, green (top to bottom)

  // ---- authored by the scene
  sl::Ref<sl::Animator> countdown;  ///< the start animation's animator (its current clip is the countdown)
  float countdownGo = 3;            ///< s into the countdown clip at which it shows GO
  float lineZ = 0;                  ///< world z of the start line
  float stagedReach = 4;            ///< m behind the line a car's root may stand and count as staged
  /// Where each bulb is drawn, in the tree's local space, per lane, top to bottom; each bulb is
  /// drawn at every position in its list (the tree shows a face each way).
  std::array<std::array<std::vector<sl::Vector3>, kBulbs>, kLanes> bulbPositions;
  sl::Vector3 bulbScale{0.26f, 0.26f, 0.08f};
  sl::Ref<sl::MeshInstances> litStaging, litAmber, litGreen;  ///< the lit bulbs, by colour

  // ---- run-time state
  const TreeLights& Lane(int lane) const { return lights_.at(static_cast<std::size_t>(lane)); }
  bool RaceStarted() const { return started_; }

  void LateUpdate() override;

 private:
  void Redraw();
  std::array<TreeLights, kLanes> lights_{};
  bool started_ = false;
  bool drawn_ = false;
};

}  // namespace game
