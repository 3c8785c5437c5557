#pragma once
// Every analytics event the game sends, by its exact text. The analytics back end groups events
// by these strings, spaces and capitals included, so they are never reworded: a new wording is a
// new event on the dashboards. Senders use the constants and builders here, never literals.
//
// Custom events go to the custom-event client as a bare name; progression events go to the
// progression client as "LevelProgression" with one parameter named after the step.

#include <string>
#include <string_view>

namespace game::analytics {

// ---------------------------------------------------------------- custom events, fixed text
inline constexpr std::string_view kInMainMenu = "In:MainMenu";
inline constexpr std::string_view kMainMenuPlayClicked = "MainMenu:PlayClicked";
inline constexpr std::string_view kMainMenuStartGamePlayclicked = "MainMenu:StartGamePlayclicked";
inline constexpr std::string_view kMainMenuMoreClicked = "MainMenu:MoreClicked";
inline constexpr std::string_view kMainMenuRateclicked = "MainMenu:Rateclicked";
inline constexpr std::string_view kMainMenuPrivacyPolicy = "MainMenu:PrivacyPolicy";
inline constexpr std::string_view kLevelMainMenuAd = "level:MainMenuAd";
inline constexpr std::string_view kLevelMainMenuRewardedVideoComplete = "level:Main MenuRewardedVideocomplete";
inline constexpr std::string_view kMainMenuCarSelected = "MainMenu:CarSelected";
inline constexpr std::string_view kMainMenuCoinsBuy = "MainMenu:Coins Buy";

// The tutorial's fixed texts. Mind the space before the colon in the "level :Tutorial" ones and
// its absence in "level:TutorialStarted": that is how the dashboards know them.
inline constexpr std::string_view kLevelTutorialStarted = "level:TutorialStarted";
inline constexpr std::string_view kTutorialPauseClicked = "level :Tutorial PauseClicked";
inline constexpr std::string_view kTutorialRestartClicked = "level :Tutorial RestartClicked";
inline constexpr std::string_view kTutorialComplete = "level :Tutorial Complete";
inline constexpr std::string_view kTutorialFail = "level :Tutorial Fail";

/// Name of the tutorial scene; the builders below send the fixed tutorial text there.
inline constexpr std::string_view kTutorialScene = "10";

// ---------------------------------------------------------------- custom events, by scene name
/// "level:" + scene name + suffix, with no separator anywhere.
std::string SceneEvent(std::string_view sceneName, std::string_view suffix);

/// Race scene start: "level:TutorialStarted" in the tutorial, else "level:<scene>Started".
std::string LevelStarted(std::string_view sceneName);
/// Pause button: the tutorial's fixed text, else "level:<scene>PauseClicked".
std::string PauseClicked(std::string_view sceneName);
/// Restart button: the tutorial's fixed text, else "level:<scene>RestartClicked".
std::string RestartClicked(std::string_view sceneName);
/// Next-level button: "level:<scene>LoadNextLevel" (no tutorial variant).
std::string LoadNextLevel(std::string_view sceneName);
/// Win panel: the tutorial's fixed text, else "level:<scene>Complete".
std::string LevelComplete(std::string_view sceneName);
/// Loss panel: the tutorial's fixed text, else "level:<scene>Fail".
std::string LevelFail(std::string_view sceneName);
/// Menu exit button: "level:<scene>Exit".
std::string MenuExit(std::string_view sceneName);

// ---------------------------------------------------------------- progression events
inline constexpr std::string_view kLevelProgression = "LevelProgression";

enum class ProgressionStep { Started, Completed, Failed, Restart, Next };

/// The parameter name of a step: "Started", "Completed", "Failed", "Restart", "Next".
std::string_view StepName(ProgressionStep step);

struct ProgressionEvent {
  std::string name;       ///< always "LevelProgression"
  std::string parameter;  ///< the step's name
  std::string value;      ///< "Level" + rival index in decimal
  friend bool operator==(const ProgressionEvent&, const ProgressionEvent&) = default;
};

/// "LevelProgression" / step / "Level" + enemyIndex (GameManager.Enemy_Index, which race start
/// sets to the level number): level 7 gives "Level7".
ProgressionEvent LevelProgression(ProgressionStep step, int enemyIndex);

}  // namespace game::analytics
