#pragma once
// MainMenuController: the one controller of the menu scene. It moves between the main panel, the
// garage and the level map with timed transitions around the full-screen fade and the loading
// overlay, requests the menu's interstitials, starts a race (the level goes into the race
// session's statics and the gameplay scene loads in the background), opens the store and privacy
// pages, offers the rating pop-up and applies the rewarded level unlock.
//
// The menu intro (scene_loading.h) enters the scene: it calls Start_MainMenu and CallMainMenuAd
// and may open the garage at once. The garage and the level map reach the controller through
// MenuNavigation (menu/links); everything else through MMC. Transition waits are game time, so
// they stand still while the exit prompt holds the time scale at 0; the Play button's lock counts
// real time. No state records the view on show: views are plain shown and hidden objects.
// References are set per scene; a missing one is skipped. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/links/menu_links.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class Button;
class GameObject;
class PanelTween;
class Text;
}  // namespace sl

namespace game {

class AdsManager;
class LevelChecker;
class New_LeaderBoard;
class SliderMenu;

class MainMenuController : public MenuNavigation, public MainMenuStatics {
 public:
  /// Interstitial placements of the menu (AdScene Loading1, Loading2).
  static constexpr int kAdLoading1 = 1;
  static constexpr int kAdLoading2 = 2;
  /// Real seconds the Play button stays locked after a press.
  static constexpr float kPlayLockSeconds = 5;
  /// Scene build index of the race; the scene that serves every level.
  static constexpr int kGameplayBuildIndex = 1;
  /// Name of the tutorial race's scene.
  static constexpr const char* kTutorialScene = "10";

  /// The controller of the loaded menu scene; set each time a controller is enabled.
  static inline sl::Ref<MainMenuController> MMC;

  // ---- authored per scene
  sl::Ref<sl::GameObject> MMPanel;
  std::vector<sl::Ref<sl::Button>> MMItems;  ///< the main panel's buttons; entry 1 is Play
  sl::Ref<sl::GameObject> CarSelectPanel, CarsSelectionEnvironment;
  sl::Ref<sl::GameObject> RivalSelection, RivalsEnvironment;
  sl::Ref<sl::GameObject> mainCamera;          ///< hidden while the level map is shown
  sl::Ref<sl::PanelTween> FadePanel;           ///< one Play() is one fade toggle
  sl::Ref<sl::GameObject> loading;             ///< the loading overlay
  std::vector<sl::Ref<sl::Button>> allLevels;  ///< the level map's buttons, level 1 first
  sl::Ref<New_LeaderBoard> leaderBoards;
  sl::Ref<SliderMenu> Sm;
  std::vector<sl::Ref<LevelChecker>> levelGrids;  ///< the level map's locks, refreshed after a rewarded unlock
  sl::Ref<sl::GameObject> RatePanel;              ///< the rating pop-up's root
  sl::Ref<sl::PanelTween> RatePopUp;              ///< the rating pop-up's box
  std::string Privacy_Link;                       ///< full address of the privacy page
  std::string Store_Link;                         ///< full address of the maker's store page (More)
  std::string Rate_Link;                          ///< the application id on the store
  std::string storeAddress;                       ///< the store's web address, in front of "/store/apps/details"
  sl::Ref<sl::Text> _txt_Coins, _txt_Coins1, _txt_Coins2;
  /// Optional: the question Play puts to a new player (tutorial or skip), switched off.
  sl::Ref<sl::GameObject> tutorialOffer;

  // ---- run-time state
  int LevelsUnlocked = 1;  ///< copy of the persisted "LevelsUnlocked"

  void UpdateCoins();
  /// The intro's entry: screen mode 1024 × 576 full screen, reads "LevelsUnlocked".
  void Start_MainMenu();
  /// Starts MainMenuAd (an interstitial at placement 1 on the next frame).
  void CallMainMenuAd();

  // Buttons.
  /// The Play button. A player who has neither completed the tutorial ("Tutorial_") nor answered
  /// the offer before ("TutorialOffered") is asked first, when the build has the tutorial scene and
  /// the scene the offer; everyone else goes on to the garage (MainMenu_To_CarSelection).
  void Play();
  /// The offer's answers. Either one is remembered, so the offer is made once per save.
  void TakeTutorialOffer();
  void SkipTutorialOffer();
  void MainMenu_To_CarSelection();
  void CarSelectPanel_To_MainMenu();
  void CarSelectPanel_To_TrackSelection() override;
  void TrackSelection_To_CarSelectPanel();
  void TrackSelection_To_GamePlay(int levelIndex) override;
  /// Counts a start, loads the tutorial scene in the background and shows the loading overlay.
  /// While the build has no tutorial scene the load is refused and the overlay stays hidden.
  void Tutorial();
  void ExitFromMain();
  void More();
  void Rate();
  void PrivacyPolicy();
  void ShowAd();

  /// Opens the rating pop-up when exactly three races were started in this run, the player has
  /// not declined it in this run and has not rated; the count then starts again.
  void Rate_Pop_Checker();
  void RatePanel_Close();
  void RatePanel_NotNow();
  void _RatePanelRate();

  /// The rewarded-video level unlock: one more level, unless the last one is reached.
  void RewardComplete();

  void SetCoinTexts(const std::string& text) override;

  void OnEnable() override;
  void Start() override;

 private:
  sl::Sequence Co_MainMenu_To_CarSelection();
  sl::Sequence Co_CarSelectPanel_To_MainMenu();
  sl::Sequence Co_CarSelectPanel_To_TrackSelection();
  sl::Sequence Co_TrackSelection_To_CarSelectPanel();
  sl::Sequence Co_TrackSelection_To_GamePlay(int levelIndex);
  sl::Sequence PlayButtonInteractivity();
  sl::Sequence MainMenuAd();
  sl::Sequence loading1Ad();
  sl::Sequence loading2Ad();
  sl::Sequence _RatePanelClose();

  void FadeToggle();
  void Open(const std::string& address);
  void Send(std::string_view event);
};

/// The level map's "unlock the next level" offer: asks for a rewarded video and, when the video
/// that finishes is the one it asked for, calls RewardComplete on the menu controller. A video
/// the ad manager cannot show changes nothing.
class RewardedLevelUnlock : public sl::Component {
 public:
  /// Placement of the rewarded videos (AdScene `Rewarded`).
  static constexpr int kRewardedPlacement = 6;

  sl::Ref<MainMenuController> menu;

  void WatchVideoToUnlock();

  void OnDestroy() override;

 private:
  bool awaitingReward_ = false;  // a video this offer asked for is playing
  sl::Ref<AdsManager> rewardSource_;
  std::uint32_t rewardListener_ = 0;
};

}  // namespace game
