#pragma once
// ButtonControllers: the older controller of the same menu flow, kept for scenes built around it.
// Its transitions share MainMenuController's names and shape (fade toggle, wait, swap panels,
// fade toggle) with longer loading waits; it requests no ads and sends no analytics. It starts a
// race by loading the scene whose build index is the level number, and before the tutorial is
// done Play loads "Scene 0 (Day City I)": the game has neither scene, so the engine refuses
// those loads with a log line and the current scene stays. The menu scene does not place it.
// References are set per scene; a missing one is skipped. Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class GameObject;
class PanelTween;
}  // namespace sl

namespace game {

class ButtonControllers : public sl::Component {
 public:
  /// The scene Play loads while the tutorial is not done.
  static constexpr const char* kFirstRaceScene = "Scene 0 (Day City I)";
  /// Game seconds the loading panels stay up.
  static constexpr float kLoadingSeconds = 5;

  // ---- authored per scene
  sl::Ref<sl::GameObject> MainMenuPanel, CarSelectPanel, Cars, TrackSelectPanel, Loading_1, Loading_2;
  sl::Ref<sl::GameObject> RatePanel;
  sl::Ref<sl::PanelTween> FadeObject;   ///< one Play() is one fade toggle
  sl::Ref<sl::PanelTween> MenuButtons;  ///< the main panel's buttons leaving
  std::string PrivacyPolicy, Store_Link, Rate_Link;
  std::string storeAddress;  ///< the store's web address, in front of "/store/apps/details"

  void MainMenu_To_CarSelection();
  void CarSelectPanel_To_MainMenu();
  void CarSelectPanel_To_TrackSelection();
  void TrackSelection_To_CarSelectPanel();
  void TrackSelection_To_GamePlay(int levelIndex);
  void Policy_Btn();
  void Moregames();
  void Rateus();
  void _RatePanelRate();
  void RatePanel_Close();
  void RatePanel_NotNow();
  /// Reads the race counter; offers nothing.
  void Rate_Pop_Checker();

 private:
  sl::Sequence Co_MainMenu_To_CarSelection();
  sl::Sequence Co_CarSelectPanel_To_MainMenu();
  sl::Sequence Co_CarSelectPanel_To_TrackSelection();
  sl::Sequence Co_TrackSelection_To_CarSelectPanel();
  sl::Sequence Co_TrackSelection_To_GamePlay(int levelIndex);
  sl::Sequence _RatePanelClose();
  void FadeToggle();
  void Open(const std::string& address);
};

}  // namespace game
