#pragma once
// Scripted ad clients: the test decides what is ready, and every call the game makes through the
// client interfaces is recorded as one line, so a case can name exactly what a request did:
//
//   "mobile.init <app>"                     "engine.init <game> test=<0|1>"
//   "interstitial.create <unit>"            "engine.show <placement>"   (default: "default")
//   "interstitial.load <extras>"
//   "interstitial.show"
//   "banner.create <unit> <size> <position>"
//   "banner.load <unit> <extras>"   "banner.show <unit>"   "banner.hide <unit>"
//   "rewarded.load <unit> <extras>" "rewarded.show"
//
// <extras> is AdRequest::DescribeExtras(): "npa=1", "color_bg=9B30FF" or "none". Readiness lives
// in the script, not in the objects, and a show uses it up as a real network does.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_clients.h"

namespace game::testing {

struct AdScript {
  std::vector<std::string> calls;
  bool interstitialReady = false;  ///< the current interstitial has an ad loaded
  bool rewardedReady = false;      ///< the shared rewarded video has an ad loaded
  bool engineInitialized = false;
  bool engineInterstitialReady = false;  ///< the engine service's default placement
  bool engineRewardedReady = false;      ///< its "rewardedVideo" placement
  sl::ads::ShowOptions lastEngineShow;   ///< options of the last engine show (its result callback)
};

class ScriptedInterstitial final : public sl::ads::InterstitialAd {
 public:
  explicit ScriptedInterstitial(AdScript& s) : s_(s) {}
  void LoadAd(const sl::ads::AdRequest& request) override {
    s_.calls.push_back("interstitial.load " + request.DescribeExtras());
  }
  bool IsLoaded() const override { return s_.interstitialReady; }
  void Show() override {
    s_.calls.push_back("interstitial.show");
    s_.interstitialReady = false;
  }

 private:
  AdScript& s_;
};

class ScriptedBanner final : public sl::ads::BannerView {
 public:
  ScriptedBanner(AdScript& s, std::string unit) : s_(s), unit_(std::move(unit)) {}
  void LoadAd(const sl::ads::AdRequest& request) override {
    s_.calls.push_back("banner.load " + unit_ + " " + request.DescribeExtras());
  }
  void Show() override { s_.calls.push_back("banner.show " + unit_); }
  void Hide() override { s_.calls.push_back("banner.hide " + unit_); }

 private:
  AdScript& s_;
  std::string unit_;
};

class ScriptedRewardedVideo final : public sl::ads::RewardedVideoAd {
 public:
  explicit ScriptedRewardedVideo(AdScript& s) : s_(s) {}
  void LoadAd(const sl::ads::AdRequest& request, std::string_view unit) override {
    s_.calls.push_back("rewarded.load " + std::string(unit) + " " + request.DescribeExtras());
  }
  bool IsLoaded() const override { return s_.rewardedReady; }
  void Show() override {
    s_.calls.push_back("rewarded.show");
    s_.rewardedReady = false;
  }

 private:
  AdScript& s_;
};

class ScriptedMobileAds final : public sl::ads::MobileAdsClient {
 public:
  explicit ScriptedMobileAds(AdScript& s) : rewarded(s), s_(s) {}

  ScriptedRewardedVideo rewarded;  ///< tests raise its events

  void Initialize(std::string_view appId) override { s_.calls.push_back("mobile.init " + std::string(appId)); }
  std::unique_ptr<sl::ads::InterstitialAd> CreateInterstitial(std::string_view unit) override {
    s_.calls.push_back("interstitial.create " + std::string(unit));
    return std::make_unique<ScriptedInterstitial>(s_);
  }
  std::unique_ptr<sl::ads::BannerView> CreateBannerView(std::string_view unit, sl::ads::AdSize size,
                                                        sl::ads::AdPosition position) override {
    s_.calls.push_back("banner.create " + std::string(unit) + " " + sl::ads::ToString(size) + " " +
                       sl::ads::ToString(position));
    return std::make_unique<ScriptedBanner>(s_, std::string(unit));
  }
  sl::ads::RewardedVideoAd& RewardedVideo() override { return rewarded; }

 private:
  AdScript& s_;
};

class ScriptedEngineAds final : public sl::ads::EngineAdService {
 public:
  explicit ScriptedEngineAds(AdScript& s) : s_(s) {}
  bool IsInitialized() const override { return s_.engineInitialized; }
  void Initialize(std::string_view gameId, bool testMode) override {
    s_.calls.push_back("engine.init " + std::string(gameId) + " test=" + (testMode ? "1" : "0"));
    s_.engineInitialized = true;
  }
  bool IsReady(std::string_view placement) const override {
    if (placement == kDefaultPlacement) return s_.engineInterstitialReady;
    return placement == "rewardedVideo" && s_.engineRewardedReady;
  }
  void Show(std::string_view placement, sl::ads::ShowOptions options) override {
    s_.calls.push_back("engine.show " + (placement.empty() ? std::string("default") : std::string(placement)));
    (placement == kDefaultPlacement ? s_.engineInterstitialReady : s_.engineRewardedReady) = false;
    s_.lastEngineShow = std::move(options);
  }

 private:
  AdScript& s_;
};

/// Both scripted clients over one script.
struct ScriptedAds {
  AdScript script;
  ScriptedMobileAds mobile{script};
  ScriptedEngineAds engine{script};
};

}  // namespace game::testing
