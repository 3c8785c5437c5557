#pragma once
// LifeTimer: the retry wait after the second loss in a row.
//
// It sits on the loss panel's timer panel (UIController::_go_Lifetimer). The interface controller
// shows that panel, sets _b_isUserWaitingForLife, enables this component and calls
// ApplyPenaltyOnFailure(): the full wait (TimeToNewLifeInMinutes) then counts down once a second
// of real time, so it runs while the game is paused too. When it reaches zero the loss streak
// ("FailureIndex") is forgiven and the controller gives the restart button back, which hides the
// panel and so ends the countdown.
//
// Time away counts: when the application quits (and every frame while the B key is held, for
// trying it out) the wall-clock time goes to "sysStringtime" in the serial form of
// progression/serial_time.h. The first time the component runs in a scene, the time since that
// note is taken off the wait; a note in the future makes the wait longer, and an absent or
// unreadable note changes nothing.
//
// The wait can also be skipped: WatchRewardedVideoToUnlockLevel() asks the ad manager for the
// rewarded video of `rewardedPlacement`; a video watched to the end ends the wait as the countdown
// would. When no video can be shown, `_go_VideoNotAvailable` shows for 2 s of real time instead.
// A skipped video leaves the wait running. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class GameObject;
class Text;
}  // namespace sl

namespace game {

class UIController;

class LifeTimer : public sl::Component {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  /// True while a penalty is being served; survives scene loads.
  static inline bool _b_isUserWaitingForLife = false;

  // ---- authored per scene
  float TimeToNewLifeInMinutes = 5;               ///< length of one penalty
  sl::Ref<sl::Text> _txtTimer;                    ///< the remaining wait, "HH:MM:SS"
  sl::Ref<UIController> _uic;                     ///< receives the end of the wait (UIController::UC when unset)
  int rewardedPlacement = 6;                      ///< the ad placement of the "race now" video
  sl::Ref<sl::GameObject> _go_VideoNotAvailable;  ///< the "no video right now" note
  /// The wall clock. Tests give a fixed one.
  Clock now = [] { return std::chrono::system_clock::now(); };

  // ---- run-time state
  float TimeRemainInNewLife = 0;                      ///< s
  std::chrono::system_clock::time_point currentDate;  ///< when the component first ran

  /// Starts a full wait (and its countdown while the waiting flag is set).
  void ApplyPenaltyOnFailure();
  /// The wait is over: the loss streak is forgiven and the restart comes back.
  void GetRewardForWaiting();
  /// The offer to end the wait now by watching a rewarded video.
  void WatchRewardedVideoToUnlockLevel();
  /// Notes the current time as the quit time.
  void SaveQuitTime();

  /// "HH:MM:SS" for a remaining wait in seconds: hour of the day (whole days are not shown),
  /// minutes and seconds after rounding to whole milliseconds; nothing below 00:00:00.
  static std::string RemainingText(float seconds);

  void Start() override;
  void Update() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  sl::Sequence DecreaseTimer();
  sl::Sequence HideVideoNotAvailable();
  void StopListening();
  std::uint32_t rewardListener_ = 0;  ///< on AdsManager::onRewardedVideoCompleted, 0 when none
};

}  // namespace game
