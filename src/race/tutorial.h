#pragma once
// The tutorial race's hint steps and its gear hint.
//
// Toturial_Events (one per hint step, on an interface object): enabling it schedules a freeze
// `WaitTime` (scaled) later; the next physics step then stops the game (time scale 0) and, once
// its check has run out, shows the hint: its objects switch on or off, the focus panel dims the
// screen and the highlighted controls (`Focus_Obj`) are lifted above it. The hint's button calls
// HideHint(), which puts everything back and resumes the game; a gear-up also resumes the game
// (GameManager::GearUp) and leaves the hint shown. StartTheGear() re-arms a hint.
//
// The check compares the game time (scaled, since start-up) with `_timeStartedLerping`. Once the
// hint has frozen the game no physics step runs and game time stands still, so a check that fails
// on the freezing step would leave the game frozen without a hint. The check therefore also runs
// each frame while its freeze is pending, and while the game stands frozen by it real time counts
// in place of the game time that no longer passes. While `InGame` is switched off (the pause hides
// it) a pending hint waits and that time does not count.
//
// TutorialTime (on the gear hint): each time it is enabled it logs the gearbox's gear and, half a
// second of real time later, shows its first picture if the player's gearbox is then in gear
// index 3 (second gear: reverse and neutral come first).
//
// Main thread only; references are set by the scene and every missing one is skipped.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class GameObject;
class Transform;
}  // namespace sl

namespace game {

class VehicleMenu;

class Toturial_Events : public sl::Component {
 public:
  // ---- authored per hint
  float WaitTime = 0;                                        ///< s of game time from enabling to the freeze
  std::vector<sl::Ref<sl::GameObject>> ObjectsToActivate;    ///< on while the hint shows
  std::vector<sl::Ref<sl::GameObject>> ObjectsToDeactivate;  ///< off while the hint shows, on after it
  sl::Ref<sl::GameObject> FocusPanel;                        ///< the dimming behind the highlighted controls
  std::vector<sl::Ref<sl::GameObject>> Focus_Obj;            ///< lifted above FocusPanel while the hint shows
  /// Where a lifted control goes back to when it was lifted from nowhere; otherwise each goes back
  /// to the parent it was lifted from (the controls live on more than one panel).
  sl::Ref<sl::GameObject> InGame;

  // ---- run-time state
  bool _isLerping = false;           ///< the freeze is pending
  float _timeStartedLerping = 0;     ///< s of game time the check measures from
  float timeTakenDuringLerp = 0.75;  ///< s, length of the check (set on enable)
  bool shown = false;                ///< the hint is up (Show_Hints has run, HideHint not yet)

  /// Schedules another freeze, measured from 2 s of game time.
  void StartTheGear();
  /// Shows the hint (the freeze calls it once its check has run out).
  void Show_Hints();
  /// Hides the hint and resumes the game: the hint's button.
  void HideHint();

  void OnEnable() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  sl::Sequence _WaitTime();
  void Check(double gameTime);

  bool froze_ = false;                               // this pending freeze has stopped the game
  double frozenFor_ = 0;                             // real s since then, standing in for game time
  std::vector<sl::Ref<sl::GameObject>> liftedFrom_;  // parent of each Focus_Obj before the lift
};

class TutorialTime : public sl::Component {
 public:
  // ---- authored per scene
  int temp = 0;                                ///< the picture shows only while this is below gears.size()
  std::vector<sl::Ref<sl::GameObject>> gears;  ///< the gear hint pictures; the first is the one shown
  sl::Ref<VehicleMenu> Vm;                     ///< the spawner: its gearbox is the player car's

  /// The gear index the picture waits for (second gear).
  static constexpr int kShownInGear = 3;

  void OnEnable() override;

 private:
  sl::Sequence CheckGear();
};

}  // namespace game
