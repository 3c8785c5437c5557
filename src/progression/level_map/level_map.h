#pragma once
// The level map: the slider of thirty level thumbnails (SliderMenu), the rival panel
// (New_LeaderBoard), the play button handler (selectOpponent), the level button grid
// (LevelChecker) and the ten-place rival ladder (LeaderBoard). Progress comes from the store
// ("LevelsUnlocked", "Player_Position") whenever the panels are enabled; the race itself is
// started by the menu controller, which receives the level number. References are set per scene;
// a missing one is skipped. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "menu/links/menu_links.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class Button;
class GameObject;
class Image;
class Scrollbar;
class Text;
class UIRect;
}  // namespace sl

namespace game {

class AdsManager;
class New_LeaderBoard;
class selectOpponent;

/// The horizontal slider of level thumbnails; slide i is level i + 1, centred at scroll position
/// i × ScrollSteps. Each frame it eases the scroll bar's value towards the nearest slide centre
/// (unless DesktopPlatform, or while a finger - on the desktop the held left button - is down),
/// eases it towards `k` after an arrow press, scales the centred slide up and reports a newly
/// centred slide to the rival panel and the play button handler.
class SliderMenu : public sl::Component {
 public:
  // ---- authored per scene
  std::vector<sl::Ref<sl::GameObject>> LevelThumbnails;  ///< each holds an AutoType_Org and a FadeImage
  sl::Ref<sl::UIRect> ScrollContent;
  sl::Ref<sl::Scrollbar> HorizontalScrollBar;  ///< its value 0..1 is the scroll position
  bool Enable_Show_ScrollBar = false;
  float Element_Width = 200, Element_Height = 200, Element_Margin = 20;
  float Element_Scale = 1.3f;
  float Transition_In = 0.2f, Transition_Out = 0.2f;  ///< per-frame scale factors
  bool DesktopPlatform = false;                       ///< true: the scroll position is not snapped
  sl::Ref<selectOpponent> sO;
  sl::Ref<New_LeaderBoard> newLeaderBoard, leaderboard;

  // ---- run-time state
  float k = 0;  ///< target scroll position
  bool ButtonClicked = false;
  float ScrollSteps = 0;
  bool inTransition = true;

  /// The arrows: one slide to the right / left.
  void NextButton();
  void PreviousButton();
  /// The player's finger took over the scroll position.
  void ContentDrag();
  /// Targets the slide to open on (after the level last started, else the highest unlocked).
  void showNext();

  void Start() override;
  void Update() override;

  /// The slide whose band holds `value` (0..1): slide j holds the values above
  /// ScrollSteps × (j − 0.5) up to ScrollSteps × (j + 0.5) (at most 1); -1 when none does.
  int SlideAt(float value) const;

 private:
  void Advance(float steps);
  void SlideChanged(int index);
};

/// The rival panel: names, cars, beaten-rival marks, the play button.
class New_LeaderBoard : public sl::Component {
 public:
  // ---- authored per scene
  std::vector<sl::Ref<sl::Button>> Challenge_Button;  ///< one per level
  std::vector<std::string> opponentNames;             ///< rival name per level index
  std::vector<sl::Ref<sl::GameObject>> cars;          ///< rival car model per level index
  std::vector<sl::Ref<sl::GameObject>> defeatedText;  ///< beaten-rival marker per level index
  sl::Ref<sl::Button> selectLeader;                   ///< the play button
  sl::Ref<sl::Text> currentPlayerName;

  // ---- run-time state
  int playerPosition = 1;

  /// Refreshes the unlocked rivals (also run whenever the panel is enabled).
  void openRivals();
  /// Shows rival `index` and stores its name as MainMenuStatics::opponentName.
  void setCurrentReferences(int index);
  /// The play button is interactable exactly when `leaderNumber` < "Player_Position".
  void checkLeaderOpen(int leaderNumber);

  void OnEnable() override;
};

/// The play and watch-video buttons of the level map.
class selectOpponent : public sl::Component {
 public:
  /// Placement of the watch-video offer (AdScene `Rewarded`).
  static constexpr int kRewardedPlacement = 6;

  /// The handler of the loaded menu scene; set when the component is created.
  static inline sl::Ref<selectOpponent> instance;

  sl::Ref<MenuNavigation> MC;  ///< the menu controller
  int current = 1;             ///< level number of the centred slide

  void PlaySelectedOpponent();
  /// Requests a rewarded video at placement 6. When the ad manager accepts the show, the next
  /// finished rewarded video (AdsManager::onRewardedVideoCompleted) calls
  /// RewardGain_WatchVideoAndPlayLevel once, unless another placement's video was shown since.
  void WatchRewardedVideoToPlayLevel();
  /// Starts level `current` without progress (sets GameManager::_justPlayThisLevel).
  void RewardGain_WatchVideoAndPlayLevel();

  void Awake() override;
  void OnDestroy() override;

 private:
  bool awaitingReward_ = false;  // a video this handler asked for is playing
  sl::Ref<AdsManager> rewardSource_;
  std::uint32_t rewardListener_ = 0;
};

/// A grid of level buttons: the first "LevelsUnlocked" accept touches, the rest show a lock.
class LevelChecker : public sl::Component {
 public:
  std::vector<sl::Ref<sl::Image>> Levels;
  std::vector<sl::Ref<sl::GameObject>> Levels_Lock;

  /// Reads "LevelsUnlocked" again and sets the touches and locks (also run whenever enabled).
  void Refresh();

  void OnEnable() override { Refresh(); }
};

/// The ten-place rival ladder.
class LeaderBoard : public sl::Component {
 public:
  std::vector<sl::Ref<sl::GameObject>> Positions;  ///< top place first
  std::vector<sl::Ref<sl::Button>> Challenge_Button;
  std::vector<std::string> Position_Sprite;  ///< filled at run time
  sl::Ref<sl::GameObject> Player;            ///< the player's own entry
  sl::Ref<sl::GameObject> Parent_Obj;        ///< the container the places move into
  int Player_Position = 0;                   ///< place index of the player

  /// Starts the race of place `Index`: loads build index `Index` − 1 (an index that is no
  /// scene is refused by the engine with a log line; the current scene stays).
  void Btn_Challenge(int Index);

  /// Seconds of game time between revealing two places.
  static constexpr float kRevealSeconds = 0.5f;

  void OnEnable() override;

 private:
  sl::Sequence Reveal();
};

}  // namespace game
