#pragma once
// The two small dialogs between the player and the store and ad services:
//
//   ConsentScript  the start-up scene's consent dialog: asks once whether ads may be personalised,
//                  stores the answer ("showConsent", "setConsent") and starts the ad clients with
//                  it (AdsManager::Initialize). Until it has an answer it holds the time scale at 0.
//                  Later starts of the scene start the ads with the stored answer at once.
//   SC_Manager     the rate-us panel, one per run of the application (a later copy destroys its
//                  own object), kept across scene loads; paced by "PlayedLevelsCount" and
//                  "LevelsUnlocked", silenced for good by "isShowRateUs" = 0 once the player rates.
//
// The dialogs' objects are built by BuildConsentDialog and BuildRateUsPanel (consent_views.cpp);
// the components skip every missing reference. Store reads and writes are skipped when the engine
// has no store. Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {
class Button;
class Engine;
class GameObject;
class PanelTween;
}  // namespace sl

namespace game {

class ConsentScript : public sl::Component {
 public:
  // ---- authored per scene
  sl::Ref<sl::GameObject> dialog;  ///< the consent panel; hidden once answered
  std::string PrivacyPolicy;       ///< full address of the privacy policy page

  // ---- run-time state
  /// This start of the scene has nothing left to wait for: the ads were started (with an answer
  /// given now or before), or the consent handling was skipped once ("Coming_From_OtherScene").
  bool settled = false;

  /// True when the persisted "showConsent" (default 0) is 0: the dialog must be shown.
  static bool showConsent(const sl::Engine& engine);
  /// True when the persisted "setConsent" (default 0) is not 0.
  static bool getuserconsent(const sl::Engine& engine);

  /// A race started directly (no start-up scene, so no dialog): starts the ad clients with the
  /// stored answer, refused when there is none, and says which in the debug log. Skipped when
  /// there is no ad manager.
  static void InitializeForDirectStart(sl::Engine& engine);

  /// Shows `dialog` (for a settings control).
  void ShowConsentDialog();
  // The dialog's three answers: record it, hide the dialog, start the ads, time scale 1.
  void Yes();
  void No();
  /// Like No, but "showConsent" is left alone: the dialog returns at the next start.
  void Decline();
  /// The privacy link: stores "showConsent" = 1 and opens PrivacyPolicy; the dialog stays.
  void openPrivacyPolicy();

  /// Consent start-up: time scale, the dialog, and the ads for a player who answered before.
  void Start() override;
  /// Clears "Coming_From_OtherScene".
  void OnApplicationQuit() override;

 private:
  void Answer(const char* name, int consent, bool rememberShown);
  void StartAds(bool consent);
};

class SC_Manager : public sl::Component {
 public:
  /// How long the panel takes to close before it is hidden (real time: it closes under a pause).
  static constexpr float kCloseSeconds = 1;
  /// Skipped offers after which the next one opens the panel.
  static constexpr int kSkippedOffers = 3;

  /// The one rate-us manager of the run.
  static inline sl::Ref<SC_Manager> SC_Instance;
  /// The panel may still be offered.
  static inline bool ShowRateUs = true;

  // ---- authored (built with the manager's object, so they travel with it)
  sl::Ref<sl::GameObject> RPU_Root;   ///< shown when the panel opens, hidden when it has closed
  sl::Ref<sl::PanelTween> RPU_Panel;  ///< the animated box, opened and closed by its tween
  sl::Ref<sl::Button> RPU_RateButton, RPU_NotNowButton;

  // ---- run-time state
  int LevelsUnlocked = 1;    ///< copy of "LevelsUnlocked"
  int RPU_LevelsPlayed = 0;  ///< copy of "PlayedLevelsCount": offers skipped since the panel showed

  /// The scene's rating offer (bound to the end of a race): opens the panel on every offer while
  /// exactly two levels are unlocked, otherwise on every fourth offer; never after the player rated.
  void RateUsPanelEvent();
  /// Rate button: closes the panel, stores "isShowRateUs" = 0, then opens the store page.
  void RPU_RateUS();
  /// Not-now button: closes the panel.
  void RPU_NotNow();
  /// Opens the store page through the last enabled menu controller (MainMenuController::MMC):
  /// its own Rate() while it lives, else the page it named, with the same analytics event.
  /// Nothing when no menu controller has been enabled in this run.
  void Rate();

  /// The panel is open or still closing.
  bool IsOpen() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ReadCounters();
  void Open();
  void BeginClose();
  void SetButtonsInteractable(bool interactable);
  sl::Sequence RPU_NotNowWait();
  sl::Sequence RPU_RateUsWait();

  // The store page the last menu controller pointed at, kept for after its scene has gone.
  bool menuSeen_ = false;
  std::string storeAddress_, rateLink_;
};

/// The consent dialog over the start-up scene, wired to a new ConsentScript (returned), built
/// hidden: the script shows it when the player has to answer.
ConsentScript* BuildConsentDialog(sl::Engine& engine, const std::string& privacyAddress);

/// The rate-us manager with its panel (Rate and Not-now, keys Y and N), drawn above a race's end
/// panels and below the exit prompt. Every scene that can offer a rating builds one; the first
/// is kept for the run.
SC_Manager* BuildRateUsPanel(sl::Engine& engine);

}  // namespace game
