#pragma once
// House ads: the desktop's ad clients. They serve both client interfaces of ad_clients.h with the
// game's own promotional panels, drawn through the interface model on a canvas of their own
// ("HouseAds", kept across scene loads, above every game canvas):
//
//   interstitial       full-screen panel "HouseInterstitial" with a "Close" button
//   banner             "HouseBanner", 320 × 50 at the top centre
//   medium rectangle   "HouseMediumRectangle", 300 × 250 for the bottom-right position: on the
//                      right edge, its foot at 0.375 of the screen height, so it clears the
//                      buttons game screens keep in the corners and along the bottom
//   rewarded video     full-screen panel "HouseRewarded" with a "Countdown" text, a "Skip" button
//                      and a "Finished" button that becomes pressable when the countdown ends
//   engine service     its default placement shows an interstitial panel (closing it reports
//                      finished); every other placement shows the rewarded panel (finished,
//                      skipped, or failed when the panel disappears without an answer)
//
// Loads complete loadDelaySeconds of real time after the request (ads load inside the platform,
// also while the game is paused), or never when the config says that kind fails. Every load,
// show and result is written to the debug log with the request's extras, prefixed "house ads: ".
// Clicks reach the buttons through the application's UIEventSystem. A full-screen panel is modal
// (platform/ui/modal.h): while it is up, keys and clicks reach only its own buttons, and the game
// under it is held at time scale 0; closing the last one gives the game back the time scale it
// had (or set meanwhile).

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_clients.h"
#include "platform/core/engine.h"

namespace sl::ads {

struct HouseAdConfig {
  float loadDelaySeconds = 1.0f;  ///< real time from a load request to the ad being ready, s
  bool failInterstitials = false;
  bool failBanners = false;
  bool failRewardedVideos = false;  ///< loads report "failed to load" instead
  bool failEngineAds = false;       ///< engine service placements never become ready
  float rewardedSeconds = 5.0f;     ///< countdown before a rewarded panel can be finished, real s
  std::string rewardType = "coins";
  double rewardAmount = 1;
  /// Engine service placements loaded at its start-up besides the default placement.
  std::vector<std::string> enginePlacements{"rewardedVideo"};
  int sortOrder = 30000;  ///< of the house canvas: above every game canvas
};

namespace detail {
struct HouseStage;
}

class HouseAds : public EngineSystem {
 public:
  static constexpr const char* kCanvasName = "HouseAds";

  HouseAds(Engine& engine, HouseAdConfig config);
  ~HouseAds() override;
  HouseAds(const HouseAds&) = delete;
  HouseAds& operator=(const HouseAds&) = delete;

  MobileAdsClient& Mobile();
  EngineAdService& Service();
  const HouseAdConfig& Config() const;

  /// Completes due loads, runs the rewarded countdowns and notices panels that vanished.
  void AfterUpdate() override;

 private:
  std::unique_ptr<detail::HouseStage> stage_;
};

/// Adds house ads to the engine and installs them as its AdClients.
AdClients& InstallHouseAds(Engine& engine, HouseAdConfig config);

}  // namespace sl::ads
