#pragma once
// The gameplay interface as the race session sees it: the interface parts the race drives (shift
// prompts, gauges, texts, progress bars, the panels it switches) and the three hand-overs it makes
// (a win, a loss, a restricted area). The interface controller (UIController, src/race_ui)
// implements it; the race never includes the interface, so the dependency runs one way.
//
// Every part is wired by the scene and may be missing; the race skips a missing one. Main thread
// only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace sl {
class GameObject;
class Image;
class Text;
}  // namespace sl

namespace game {

class RaceInterface : public sl::Component {
 public:
  /// The interface of the loaded gameplay scene (UIController::UC): set when it is created.
  static inline sl::Ref<RaceInterface> UC;

  // ---- wired by the scene: what the race switches, fills and writes
  // Panels.
  sl::Ref<sl::GameObject> Level_Complete, Level_Fail, Toturial_level;
  sl::Ref<sl::GameObject> Level_Start;  ///< the level's banner before the start; the start hides it
  sl::Ref<sl::GameObject> InGame;       ///< the in-race head-up display
  sl::Ref<sl::GameObject> Meter;        ///< optional extra gauge panel
  sl::Ref<sl::GameObject> FocusPanel;   ///< tutorial focus overlay
  sl::Ref<sl::GameObject> FadePanel;    ///< full-screen fade with a PanelTween

  // Texts.
  sl::Ref<sl::Text> Txt_Task, Txt_Chapter, Txt_LvlDescription;
  sl::Ref<sl::Text> Txt_TimerText;             ///< race clock
  sl::Ref<sl::Text> Txt_Position, Txt_Suffix;  ///< "1" "st" / "2" "nd"

  // Shift judgement and start prompts.
  sl::Ref<sl::GameObject> Shift_Early_Prompt, Shift_Perfect_Prompt, Shift_Late_Prompt, Gear_Prompt;
  sl::Ref<sl::GameObject> Early_Obj, Perfect_Obj, Late_Obj, Get_Ready, Start_Bar;
  sl::Ref<sl::GameObject> PerfectPatch;  ///< marks the perfect band on the dial (ShiftBandMark)

  // Gauges and race buttons revealed at the start.
  sl::Ref<sl::GameObject> Rpm_Needle, Rpm_Meter;                    ///< tachometer
  sl::Ref<sl::GameObject> Acceleromter_Needle, Acceleromter_Meter;  ///< launch gauge
  sl::Ref<sl::GameObject> gear_btn, camChange_btn, gearUpText;
  sl::Ref<sl::Image> needle;  ///< the tachometer needle picture
  std::string needle_blue, needle_green, needle_red;
  sl::Ref<sl::Image> Player_Distance, Enemy_Distance;  ///< filled progress bars

  // ---- hand-overs from the race session
  /// End of the win sequence.
  virtual void LevelComplete() = 0;
  /// End of the loss sequence.
  virtual void LevelFail() = 0;
  /// The player's car entered a restricted area.
  virtual void Restrict_() = 0;
};

}  // namespace game
