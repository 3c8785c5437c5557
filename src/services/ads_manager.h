#pragma once
// AdsManager: the game's single entry point for advertisements, one per run of the application.
//
// Screens ask for an ad by placement index (an interstitial for placement 4, the banner of
// placement 8). Each placement (AdPlaceholder) names, per ad format, the networks that serve it in
// rotation and the network to try once when the chosen one has nothing ready. The manager starts
// the ad clients when the consent step reports the player's answer (Initialize), adds the
// consent-dependent extra to every interstitial and banner request, honours the persisted no-ads
// switch ("ShowAds" non-zero: no interstitials or banners; rewarded videos still play) and reports
// finished rewarded videos to the debug log, the optional "DebugText" object and
// onRewardedVideoCompleted.
//
// Networks: Admob is the phone-style client (interstitial, banner, medium rectangle, rewarded
// video); EngineAds the engine's ad service (interstitial, rewarded video). Ironsource and
// Applovin have no client: Ironsource entries are served by the other two, Applovin shows nothing.
// The clients come from the engine's sl::ads::AdClients, installed by the application.
//
// The first manager created becomes Instance and is kept across scene loads; later copies destroy
// their own object. Main thread only; the clients report back on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game_data/ad_placement.h"
#include "platform/ads/ad_clients.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace game {

struct AdSettings;

class AdsManager : public sl::Component {
 public:
  /// The engine service placement that plays rewarded videos.
  static constexpr std::string_view kRewardedPlacement = "rewardedVideo";
  /// How long a failed show keeps further failed shows from falling back (scaled game time).
  static constexpr float kFailLatchSeconds = 0.5f;

  // Authored (from assets/ads.json through Configure).
  std::vector<AdPlaceholder> adPlaceholdersList;
  std::string AdmobAppId;
  std::string AdmobInterstitialId;
  std::string AdmobBannerId;
  std::string AdmobBigBannerId;
  std::string AdmobRewardedVideoId;
  std::string EngineAdsId;

  // Run-time state.
  inline static sl::Ref<AdsManager> Instance;
  /// The player's answer to personalised ads, recorded by Initialize.
  inline static bool userConsent = false;
  /// Fallback latch: set by a failed first try, released kFailLatchSeconds later or by a show.
  bool adfail = false;
  std::unique_ptr<sl::ads::InterstitialAd> interstitial;
  std::unique_ptr<sl::ads::BannerView> admobBanner;
  std::unique_ptr<sl::ads::BannerView> admobBigBanner;
  sl::ads::RewardedVideoAd* rewardBasedVideo = nullptr;  ///< the client's shared object

  /// Fires after each finished rewarded video ("Reward Given"); the reward operations may bind it.
  sl::Event<> onRewardedVideoCompleted;
  /// Placement of the last rewarded video a network accepted to show (-1 before any), so that a
  /// completion can be told apart from another offer's.
  int rewardedPlacement = -1;

  /// Takes the ids and the placement list from the loaded settings.
  void Configure(const AdSettings& settings);

  /// Records consent and starts the ad clients. Called by the consent step.
  void Initialize(bool usercon);
  void ShowInterstitial(int sceneIndex);
  /// True when a network accepted the show. Ignores the no-ads switch.
  bool ShowRewardedVideo(int sceneIndex);
  void ShowBanner(int sceneIndex);
  void ShowBigBanner(int sceneIndex);
  void HideBanner();
  void HideBigBanner();

  /// Result callback of the engine service's rewarded show.
  void AdCallbackhanler(sl::ads::ShowResult result);
  void RewardedAdCompletedCallback();

  /// A request carrying the consent extra: "color_bg" = "9B30FF" with consent, "npa" = "1" without.
  sl::ads::AdRequest createAdRequest() const;

  /// True once Initialize has found the ad clients.
  bool ClientsStarted() const { return clients_ != nullptr; }

  void Awake() override;
  void OnDestroy() override;

 private:
  void InitializeAdmob();
  void RequestInterstitial();
  void RequestBanner();
  void RequestBigBanner();
  void RequestRewardBasedVideo();
  void RewardedEvents();

  void ShowInterstitialThrough(InterstitialAdNetwork network, int sceneIndex);
  void ShowAdmobInterstitial(int sceneIndex);
  void ShowEngineInterstitial(int sceneIndex);
  bool ShowRewardedThrough(RewardedAdNetwork network, int sceneIndex);
  bool ShowRewardedAdmob(int sceneIndex);
  bool ShowRewardedEngine(int sceneIndex);
  void ShowAdmobBanner();
  void ShowAdmobBigBanner();

  /// Sets the latch and starts its release.
  void LatchFailure();
  sl::Sequence waitToCallFail();
  /// Starts the engine ad service if it is not running (the engine paths' reload step).
  void EnsureEngineAdsInitialized();
  bool NoAds() const;
  /// The placement, or nullptr (logged) for an index outside the list.
  AdPlaceholder* Placement(int sceneIndex, const char* operation);

  sl::ads::AdClients* clients_ = nullptr;
  std::vector<std::function<void()>> unbindRewarded_;
  bool rewardedEventsRegistered_ = false;
};

/// Forwards scene controls and events to AdsManager.Instance (skipped while there is none).
class AdsCall : public sl::Component {
 public:
  void Addscall(int ad);
  void AddsBanner(int ad);
  void BigBannerCall(int ad);
};

}  // namespace game
