#pragma once
// UIController: the gameplay scene's interface controller (one per scene).
//
// It carries the interface elements that the race session drives (shift prompts, gauges, texts,
// progress bars, panels) and relays the race buttons to the race session. All references are
// wired by the scene; none is created here. Panels and prompts are objects switched on and off;
// texts and images are the interface components themselves; the tachometer needle pictures are
// sprite names.
//
// The end-of-race hand-overs (LevelComplete, LevelFail) and the restricted-area prompt (Restrict_)
// are filled in by the interface controller's own work: for now each only counts its calls and
// writes a debug line, so the race can be run and checked headless.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace sl {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace sl

namespace game {

class GameManager;

class UIController : public sl::Component {
 public:
  static inline sl::Ref<UIController> UC;  ///< the controller of the loaded gameplay scene

  // ---- wired by the scene
  sl::Ref<GameManager> GM;  ///< target of the race buttons

  // Panels.
  sl::Ref<sl::GameObject> Level_Start, Level_Complete, Level_Fail, Level_Load, Level_Pause, Toturial_level;
  sl::Ref<sl::GameObject> Btn_Pause;
  sl::Ref<sl::Button> _btn_RestartFromFail;
  sl::Ref<sl::GameObject> _go_Lifetimer;
  sl::Ref<sl::GameObject> RestrictPrompt;
  sl::Ref<sl::GameObject> InGame;      ///< the in-race head-up display
  sl::Ref<sl::GameObject> Meter;       ///< optional extra gauge panel
  sl::Ref<sl::GameObject> FocusPanel;  ///< tutorial focus overlay
  sl::Ref<sl::GameObject> FadePanel;   ///< full-screen fade with a PanelTween

  // Texts.
  sl::Ref<sl::Text> Txt_Task, Txt_Chapter, Txt_LvlDescription;
  sl::Ref<sl::Text> Txt_TimerText;             ///< race clock
  sl::Ref<sl::Text> Txt_Position, Txt_Suffix;  ///< "1" "st" / "2" "nd"

  // Shift judgement and start prompts.
  sl::Ref<sl::GameObject> Shift_Early_Prompt, Shift_Perfect_Prompt, Shift_Late_Prompt, Gear_Prompt;
  sl::Ref<sl::GameObject> Early_Obj, Perfect_Obj, Late_Obj, Get_Ready, Start_Bar;
  sl::Ref<sl::GameObject> PerfectPatch;  ///< marks the start of the perfect band on the dial

  // Gauges and race buttons revealed at the start.
  sl::Ref<sl::GameObject> Rpm_Needle, Rpm_Meter;                    ///< tachometer
  sl::Ref<sl::GameObject> Acceleromter_Needle, Acceleromter_Meter;  ///< launch gauge
  sl::Ref<sl::GameObject> gear_btn, camChange_btn, gearUpText;
  sl::Ref<sl::Image> needle;  ///< the tachometer needle picture
  std::string needle_blue, needle_green, needle_red;
  sl::Ref<sl::Image> Player_Distance, Enemy_Distance;  ///< filled progress bars

  // ---- hand-overs (filled in by the interface controller; see the header comment)
  int levelCompleteCalls = 0;
  int levelFailCalls = 0;
  int restrictCalls = 0;
  /// End of the win sequence: the win panel, progress, ads and events.
  void LevelComplete();
  /// End of the loss sequence: the loss panel, failure count, ads or retry timer, events.
  void LevelFail();
  /// The restricted-area prompt for 2 s.
  void Restrict_();

  // ---- race buttons
  void Btn_Start_Input();
  void Btn_GearUp();
  void Btn_GearDown();
  /// Accelerator pressed: the race session's `Accelerate_Pressed`; the button shrinks to 0.8.
  void Btn_Accelerate_Down(sl::GameObject* btn);
  void Btn_Accelerate_Up(sl::GameObject* btn);

  /// Creation: becomes `UC`, sets the time scale to 1 and logs the play-without-unlock flag.
  void Awake() override;
};

}  // namespace game
