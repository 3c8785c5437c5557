#pragma once
// The plain data of one ad placement as assets/ads.json describes it: per ad format, the networks
// that serve it in rotation and the one to try when the chosen network has nothing ready. Read by
// LoadAdSettings (game_data/ad_settings.h); served by AdsManager (services/ads_manager.h), which
// also advances the call indices at run time.

#include <cstdint>
#include <vector>

namespace game {

// Stored as 32-bit values; the two network enumerations number their members differently.
enum class AdScene : std::int32_t {
  Mainmenu = 0,
  Loading1 = 1,
  Loading2 = 2,
  Pause = 3,
  Complete = 4,
  Fail = 5,
  Rewarded = 6,
  AppExit = 7,
  SelectionScene = 8
};
enum class InterstitialAdNetwork : std::int32_t { None = 0, Admob = 1, Ironsource = 2, EngineAds = 3, Applovin = 4 };
enum class RewardedAdNetwork : std::int32_t { None = 0, Admob = 1, EngineAds = 2, Ironsource = 3, Applovin = 4 };
enum class BannerAdNetwork : std::int32_t { None = 0, Admob = 1 };
enum class BigBannerAdNetwork : std::int32_t { None = 0, Admob = 1 };

/// One placement of the configured list; callers address it by its index.
struct AdPlaceholder {
  AdScene adScene = AdScene::Mainmenu;                 ///< label only; nothing reads it
  std::vector<InterstitialAdNetwork> interstitialAds;  ///< rotation; empty: no interstitial here
  InterstitialAdNetwork interstitialFailAd = InterstitialAdNetwork::None;
  std::int32_t interstitialAdCallIndex = 0;    ///< next position in interstitialAds
  std::vector<RewardedAdNetwork> rewardedAds;  ///< rotation; empty: no rewarded video here
  RewardedAdNetwork rewardedFailAd = RewardedAdNetwork::None;
  std::int32_t rewardedAdCallIndex = 0;
  BannerAdNetwork bannerAd = BannerAdNetwork::None;
  BigBannerAdNetwork bigBannerAd = BigBannerAdNetwork::None;
};

}  // namespace game
