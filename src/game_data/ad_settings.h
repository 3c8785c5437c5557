#pragma once
// The ad settings (assets/ads.json): network ids, the placement list and the house-ad switches.
// No id is built into the code; the shipped file holds the house-ad ids, a release build's file
// the real ones.
//
//   {
//     "ids": {"AdmobAppId": "...", "AdmobInterstitialId": "...", "AdmobBannerId": "...",
//             "AdmobBigBannerId": "...", "AdmobRewardedVideoId": "...", "EngineAdsId": "..."},
//     "house_ads": {"load_delay_seconds": 1.0, "fail_interstitials": false, "fail_banners": false,
//                   "fail_rewarded_videos": false, "fail_engine_ads": false, "rewarded_seconds": 5,
//                   "reward_type": "coins", "reward_amount": 1, "engine_placements": ["rewardedVideo"]},
//     "placements": [
//       {"adScene": "Mainmenu", "interstitialAds": ["Admob", "EngineAds"], "interstitialFailAd": "EngineAds",
//        "interstitialAdCallIndex": 0, "rewardedAds": [], "rewardedFailAd": "None", "rewardedAdCallIndex": 0,
//        "bannerAd": "None", "bigBannerAd": "None"},
//       ...
//     ]
//   }
//
// Ids missing from "ids" are empty; "house_ads" and each of its keys may be left out (defaults of
// HouseAdConfig). "placements" needs at least ten entries, since callers use indices 0 to 9. In
// each, the call indices may be left out (0); every other field must be present (arrays may be
// empty). Networks are written by name; "adScene" by name or as a number (the entry at index 9 has
// no name of its own). Unknown keys are errors: a misspelt key would otherwise be a silent default.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game_data/ad_placement.h"
#include "platform/ads/house_ads.h"

namespace game {

inline constexpr std::size_t kMinimumAdPlacements = 10;

struct AdSettings {
  std::string AdmobAppId;
  std::string AdmobInterstitialId;
  std::string AdmobBannerId;
  std::string AdmobBigBannerId;
  std::string AdmobRewardedVideoId;
  std::string EngineAdsId;
  std::vector<AdPlaceholder> adPlaceholdersList;
  sl::ads::HouseAdConfig houseAds;
};

/// What is wrong with an ad settings file: "<file>: <where>: <problem>".
class AdSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads and checks the file; throws AdSettingsError when it is missing, not a regular file, over
/// 4 MiB, unreadable or wrong (numbers are checked against kAdNumbers in ad_settings.cpp).
AdSettings LoadAdSettings(const std::filesystem::path& file);
/// The same for text already read; `source` names it in the messages.
AdSettings ParseAdSettings(std::string_view text, std::string_view source);

}  // namespace game
