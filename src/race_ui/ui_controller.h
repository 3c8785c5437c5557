#pragma once
// UIController: the gameplay scene's interface controller (one per scene).
//
// It carries the interface elements that the race session drives (shift prompts, gauges, texts,
// progress bars, panels), relays the race buttons to the race session, and owns what happens at
// the end of a race and around it: the win and loss panels with the progress they write, the retry
// penalty after repeated losses, pause and resume, restart, the next-level and menu buttons, the
// end-of-race and pause advertisements and the analytics events of all of these. All references
// are wired by the scene; none is created here, and every missing one is skipped. Panels and
// prompts are objects switched on and off; texts and images are the interface components
// themselves; the tachometer needle pictures are sprite names.
//
// Progress lives in the persistent store (skipped when the engine has none): "LevelsUnlocked" and
// "Player_Position" move on after a win of the highest unlocked level; "FailureIndex" counts losses
// in a row and arms the retry timer (LifeTimer, retry_timer.h) from the second one on.
//
// Leaving: the race is left once, by Restart, Next or Menu, by another scene replacing it, or by
// the application quitting. An outcome the race session has decided but not yet handed over
// (GameManager::HandOver) is handed over first, so its progress, loss count, retry wait and events
// come out as if the end panel had waited for it. The ads of the end panels and the pause belong
// to the race: leaving stops their sequences, requests none for a race that is going away, and the
// scene's end hides the banner and the big banner. Only the return-to-garage interstitial
// (loading1Ad) is asked for on the way out.
//
// Waits: the end-of-race and menu-leaving sequences wait in real time so they run whatever the time
// scale; the restart and the restricted-area prompt wait in game time. Ads go to
// AdsManager::Instance by placement index and analytics to game::Analytics; both are skipped
// where absent. Main thread only.

#include <string>

#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "race/race_interface.h"
#include "services/analytics_events.h"

namespace sl {
class Button;
class GameObject;
}  // namespace sl

namespace game {

class GameManager;

class UIController : public RaceInterface {
 public:
  /// The controller of the loaded gameplay scene (`UC`, kept by RaceInterface), or nullptr.
  static UIController* Loaded();

  // ---- wired by the scene
  sl::Ref<GameManager> GM;  ///< target of the race buttons

  // Panels the race does not switch (the rest are in RaceInterface).
  sl::Ref<sl::GameObject> Level_Load, Level_Pause;
  sl::Ref<sl::GameObject> Btn_Pause;
  sl::Ref<sl::Button> _btn_RestartFromFail;
  sl::Ref<sl::GameObject> _go_Lifetimer;
  sl::Ref<sl::GameObject> RestrictPrompt;

  /// Fires when the win or loss panel shows, unless the race is being left: the scene binds the
  /// rating offer to it.
  sl::Event<> onEndPanelShown;

  // ---- run-time state
  /// The retry wait holds the restart back (set with the penalty, cleared by LetTheUserPlayAgain).
  bool restartHeldBack = false;

  // ---- placements of the ad manager's list that this controller asks for
  static constexpr int kAdLoading1 = 1;
  static constexpr int kAdPause = 3;
  static constexpr int kAdComplete = 4;
  static constexpr int kAdFail = 5;
  static constexpr int kAdSmallBanner = 8;  ///< SelectionScene: the small banner on the end panels
  static constexpr int kAdBigBanner = 9;    ///< past the named placements: the big banner
  /// Losses in a row from which a loss serves the retry wait instead of showing the fail ad.
  static constexpr int kLossesBeforePenalty = 2;

  // ---- race session hand-overs
  /// End of the win sequence: progress (unless the level is played without unlocking), the win
  /// panel, the completion ads and events.
  void LevelComplete() override;
  /// End of the loss sequence: stops the race clock, shows the loss panel, counts the loss, and
  /// either requests the fail ads (first loss in a row) or starts the retry wait.
  /// Both request no ads once the race is being left (they are then called on the way out).
  void LevelFail() override;
  /// The retry wait is over (called by LifeTimer): hides the timer panel, restart works again.
  void LetTheUserPlayAgain();
  /// Shows the restricted-area prompt for 2 s of game time; a repeated call restarts the 2 s.
  void Restrict_() override;
  /// Tutorial buttons: ends the focus on `obj` while the focus overlay is up.
  void RemoveFoucus(sl::GameObject* obj);

  // ---- race buttons
  void Btn_LevelStart();
  void Btn_Start_Input();
  void Btn_GearUp();
  void Btn_GearDown();
  /// Accelerator pressed: the race session's `Accelerate_Pressed`; the button shrinks to 0.8.
  void Btn_Accelerate_Down(sl::GameObject* btn);
  void Btn_Accelerate_Up(sl::GameObject* btn);

  // ---- pause, restart, leaving
  /// Time scale 0, sound off, the race's interface (and a tutorial hint) hidden under the pause
  /// panel; the pause ads follow on the next frame. Ignored once the race is being left.
  void Pause_Btn();
  /// Back to the race on the next frame: the time scale the pause found (1, or 0 under a frozen
  /// tutorial hint), the hint the pause hid, sound on.
  void Btn_Resume();
  /// Clears the race flags and reloads the scene after 3 s of game time. Refused while the retry
  /// wait holds the restart back, also when the hand-over it runs first starts that wait.
  void Btn_Restart();
  /// After a win: back to the garage through the menu, or the full menu opening after the last level.
  void LoadNextLevel();
  /// Loads the menu scene at once.
  void GoToMainMenu();
  // The three ways out each hand over a pending outcome first; once one of them has started, the
  // race is being left and a second press does nothing.

  /// Creation: becomes `UC`, sets the time scale to 1 and logs the play-without-unlock flag.
  void Awake() override;
  /// The scene goes (any scene load): a pending outcome is handed over, the banners are hidden.
  void OnDestroy() override;
  /// The application quits: a pending outcome is handed over.
  void OnApplicationQuit() override;

 private:
  sl::Sequence LevelCompleteAd();
  sl::Sequence LevelFailedAd();
  sl::Sequence PauseAd();
  sl::Sequence Co_Resume();
  sl::Sequence _WaitRestart();
  sl::Sequence Loading();
  sl::Sequence GameFinishLoading();
  sl::Sequence _Wait();
  /// Plays the fade panel's open/close toggle; `setUp` first makes it a 1 s play on real time.
  void ToggleFade(bool setUp);
  void StartPenalty();
  /// The race is being left: hands over what is pending and stops this race's ad sequences.
  void LeaveRace();
  /// The race session the buttons act on: `GM`, else the loaded scene's.
  GameManager* Session() const;
  /// The end panel's own event ("level:...Complete" or "...Fail"), sent once, by its ad sequence
  /// or on the way out when that sequence did not get to it.
  void SendEndPanelEvent();
  void SendCustom(const std::string& event) const;
  void SendProgression(analytics::ProgressionStep step) const;

  bool leaving_ = false;        ///< a way out has started (or the scene is going)
  float timeScaleAtPause_ = 1;  ///< given back by the resume
  bool hintAtPause_ = false;    ///< a tutorial hint was up when the pause hid it
  std::string endPanelEvent_;   ///< not sent yet; empty when none
};

}  // namespace game
