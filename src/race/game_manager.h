#pragma once
// GameManager: the race session controller of a gameplay scene (one per scene).
//
// Lifecycle: creation (Awake) sets the level's difficulty from the level table, spawns the
// player's car through the spawner `VM` and switches on the level's opponent, each held kinematic
// and stood on its springs at ride height from then on (their wheels take no ground before the
// start); the start step pauses the start animation and begins the hold (`_Wait`, 0.5 s), after
// which the countdown plays. A `GameStart` request (countdown end, Return key) or the
// interface's start button calls Start_Input(), which releases both cars and starts the clock.
// Each frame the controller consumes the one-shot requests of the static state below (start,
// get-ready cue, judgement feedback, boost), shows or hides the shift prompts from the level
// signals, and runs the race clock; each physics step it relays the accelerator and drives the
// tachometer. The finish line calls levelComplete() or levelFail(), which hand over to the
// interface 12 s or 7 s later. A race left before then (restart, next, menu, another scene, the
// application quitting) is handed over on the way out instead: HandOver() runs the pending
// hand-over once, whoever calls it first.
//
// Static state survives scene loads; instance fields belong to the loaded scene. Everything runs
// on the main thread. Waits are scaled game time.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "platform/math/vector.h"
#include "race/gauges.h"
#include "race/opponent/racer_values.h"

namespace sl {
class GameObject;
class Rigidbody;
class Text;
}  // namespace sl

namespace game {

class Car_Inputs_Custom;
class Distance_Calculator;
class LevelTable;
class Motor;
class RaceInterface;
class RaceSounds;
class VehicleMenu;

/// The three interface texts one racer's line on the results screen is shown in.
struct racerInfo {
  sl::Ref<sl::Text> player_Name, race_Time, top_Speed;
};

class GameManager : public sl::Component {
 public:
  // ================================================================ race session static state
  static inline sl::Ref<GameManager> GM;          ///< the controller of the loaded scene
  static inline sl::Ref<RaceInterface> UC;        ///< its interface controller, from `uicontroller`
  static inline int CurrentLevelNo = 0;           ///< 1..30, written by the menu's race launch
  static inline int Enemy_Index = 0;              ///< level number for progression analytics
  static inline int Car_Index = 0;                ///< the player's chosen car (garage order)
  static inline bool _justPlayThisLevel = false;  ///< played without unlocking; never cleared
  static inline int RatePopUpCounter = 0;
  static inline bool DontShowPop = false;
  static inline sl::Ref<sl::GameObject> _target;  ///< current waypoint of the shared race route

  // One-shot requests: set by one component, consumed by this controller's per-frame step.
  static inline bool GameStart = false;
  static inline bool Give_Boost = false;
  static inline bool Early_Shift = false;
  static inline bool Perfect_Shift = false;
  static inline bool Late_Shift = false;
  static inline bool Get_Ready = false;
  // Level signals, recomputed every frame by the player controls (and the launch gauge).
  static inline bool Early_Prompt = false;
  static inline bool Perfect_Prompt = false;
  static inline bool Late_Prompt = false;

  static inline bool GameOver = false;    ///< the player's outcome has been decided
  static inline bool ChangeGear = false;  ///< the engine has been inside the perfect band once
  /// The race is running: the tachometer follows the engine and the wheels update their ground
  /// contact. Written only through SetUpdateMeter, which passes it on to the wheels' gate
  /// (Wheel::groundContact).
  static inline bool Update_Meter = false;
  static void SetUpdateMeter(bool on);

  /// Clears the race flags (not `Early_Prompt` and `Get_Ready`, which every frame recomputes) and
  /// the finish line's clock flag. The interface calls it before reloading for a restart.
  static void Reset();

  // ================================================================ authored per scene
  // Scene references.
  sl::Ref<RaceInterface> uicontroller;
  sl::Ref<VehicleMenu> VM;                          ///< spawner of the player's car
  sl::Ref<sl::GameObject> MainCamera;               ///< motion blur, boost effect and shake on it; drift on
                                                    ///< its parent; chase camera on its grandparent
  sl::Ref<sl::GameObject> target;                   ///< first waypoint of the route
  sl::Ref<sl::GameObject> Destination;              ///< the finish point the progress bars measure to
  std::vector<sl::Ref<sl::GameObject>> Enemy_Cars;  ///< opponents by slot (0..20); empty where not built
  sl::Ref<sl::GameObject> Enemy_Car;                ///< this race's opponent (chosen at creation)
  sl::Ref<sl::GameObject> Engine;                   ///< present before the start, switched off at it
  sl::Ref<sl::GameObject> TireScreech;              ///< with an AudioSource
  sl::Ref<sl::GameObject> tireSmoke;                ///< optional; set by the spawner from the car
  sl::Ref<sl::GameObject> shiftBlinker;             ///< optional
  sl::Ref<sl::GameObject> perfectLaunchObj;         ///< optional; shown at the start after a perfect launch
  /// Optional: shown instead of `UC.Shift_Perfect_Prompt` while the launch gauge's green band
  /// raises `Perfect_Prompt` before the start, so the countdown calls for a launch, not a shift.
  sl::Ref<sl::GameObject> launchPromptObj;
  sl::Ref<sl::GameObject> Starting_Anim;  ///< with an Animator, held at speed 0 until the hold ends
  /// Optional: the time (s into the start animation's clip) at which it shows GO. A start before
  /// then (the Return key during the countdown) skips the countdown on to GO, so its digits do not
  /// count on into the race. Negative: no skip.
  float startAnimGoTime = -1;
  sl::Ref<sl::GameObject> introCamera;  ///< optional: the countdown's intro camera, ended by an early start
  sl::Ref<RaceSounds> raceSounds;       ///< optional: the crowd, the launch's tyres, the perfect-shift chime
  sl::Ref<sl::Text> coinsWinText;       ///< optional; when present a win credits the prize
  std::string Txt_Chapter, Txt_LvlDescription, Txt_Task;
  sl::Ref<sl::GameObject> _FinalShashka;       ///< shown when the win sequence begins
  sl::Ref<sl::Component> _cutscene;            ///< the win cut-scene camera (links::CutSceneCamera)
  sl::Ref<sl::GameObject> levelFinishShashka;  ///< the finish banner (links::FinishBanner)
  racerValues playerValues, opponentValues;
  /// The level table (assets/levels.json). When set, creation also takes the level's texts from
  /// it. Without one every level keeps the default difficulty.
  std::shared_ptr<const LevelTable> levelTable;

  // Settings.
  int coinsToWin = 200;
  int TotalGears = 5;      ///< gear-ups after which prompts stop and gear-up is refused
  int CurrentGear = 1;     ///< accepted gear-ups + 1
  bool Start_Acc = false;  ///< apply the accelerator button to the car every physics step
  bool GivePlayerBoost = false;
  bool GiveEnemyDrag = false;
  bool isToturial = false;
  float Drag_Value = 0.25f;   ///< replaced from the level table at creation
  float Boost_Value = 0.25f;  ///< replaced from the level table at creation
  /// Development override of the opponent; only honoured inside the desktop editor of the
  /// original tooling, which this game has none of, so it never applies.
  bool AllowTesting = false;
  int EnemyTestingEditor = 0;

  // ================================================================ run-time state
  sl::Ref<sl::GameObject> Current_Car;
  sl::Ref<Car_Inputs_Custom> _Inputs;
  sl::Ref<Motor> _Motor;
  float initialEnginePower = 1;
  sl::Ref<sl::Rigidbody> _Rigidbody_Enemy;
  sl::Ref<Distance_Calculator> _DistanceCalculator;
  sl::Ref<sl::ScreenEffects> motionBlur;
  bool Accelerate_Pressed = false;  ///< written by the interface's accelerator button
  bool Perfect_Accelerate = false;  ///< the launch gauge is in its green band
  sl::Vector3 currentAngle;         ///< tachometer needle, Euler degrees
  float startTime = 0;              ///< race clock, s
  bool AI_Won = false;              ///< the opponent crossed before the outcome was decided
  /// What the finish line decided and the interface has not been handed yet.
  enum class Outcome { None, Win, Loss };
  Outcome pendingOutcome = Outcome::None;
  /// The outcome handed to the interface (None until HandOver has passed one on).
  Outcome handedOver = Outcome::None;

  // ================================================================ operations
  /// Releases both cars and starts the clock (the start request, or the interface's start button).
  void Start_Input();
  /// Race clock text "SS : CC" (seconds modulo 60, hundredths); records `t` as the player's time.
  std::string FormatTime(float t);
  /// Gear relays of the interface's buttons.
  void GearUp();
  void GearDown();
  /// Win: starts the win sequence and credits the prize when `coinsWinText` is present.
  void levelComplete();
  /// Loss: starts the loss sequence.
  void levelFail();
  /// Hands the decided outcome to the interface (RaceInterface::LevelComplete or LevelFail) unless
  /// that has been done: called at the end of the win and loss sequences, and by the interface on
  /// every way out of the race, so whichever comes first hands over and the other does nothing.
  void HandOver();
  /// The tutorial finish line's hand-over: banner, then the tutorial panel.
  void StartTutorialComplete();
  /// The spawner's request to attach the car's reflection. The renderer keeps no reflection
  /// probes, so there is nothing to attach.
  void giveReflection(sl::GameObject* car);

  static void AreaUnAvailable();
  static void ChangeFoucs(sl::GameObject* obj);
  static void RemoveFocus(sl::GameObject* obj);
  static void RemoveFocus(sl::GameObject* obj, sl::GameObject* parent);
  static void Change_Task(const std::string& text);

  /// The clock text for `t` seconds, without recording it.
  static std::string ClockText(float t);
  /// Degrees per unit of the engine's targetPitch the tachometer needle turns (clockwise).
  static constexpr float kTachometerDegrees = 80;
  /// Euler z of the tachometer needle (and of the dial's band marks) for a targetPitch.
  static float TachometerAngle(float targetPitch) { return -targetPitch * kTachometerDegrees; }
  /// The spawned player car's own engine sound, for the sounds of the line that stand in for it
  /// (the rev of the launch gauge, the idle); null before the spawn or for a car without one.
  sl::AudioClipRef PlayerEngineClip() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  void ChooseOpponent();
  void HandleBoost();
  void ShowPrompts();
  /// Shows `judgement` in the judgement slot and hides the others there (early, perfect and late
  /// shift, perfect launch): the slot shows one at a time.
  void ShowJudgement(RaceInterface* ui, const sl::Ref<sl::GameObject>* judgement);
  void SetNeedle(const std::string& sprite);
  sl::Rigidbody* PlayerBody() const;

  sl::Sequence _Wait();
  sl::Sequence Boost_Func();
  sl::Sequence LevelComplete_Co();
  sl::Sequence LevelFail_Co();
  sl::Sequence waitForTutorialComplete();

  HeldAngles rpmNeedleHeld_, patchHeld_;  // the tachometer's needle and band, set each step
};

}  // namespace game
