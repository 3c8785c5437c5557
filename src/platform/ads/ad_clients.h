#pragma once
// The two ad clients the game talks to, as interfaces.
//
//   MobileAdsClient  the phone-style network: interstitial objects, banner views (standard banner
//                    and medium rectangle) and one shared rewarded-video object with its events.
//   EngineAdService  the engine's own ad service: readiness and show per placement, the show
//                    reporting failed, skipped or finished through a callback.
//
// On the desktop both are served by house ads (house_ads.h); tests script their own. Everything
// runs on the main thread, and clients deliver their events and callbacks there too (never from
// inside another thread, usually on a later frame than the call that caused them).
//
// Objects a client hands out (interstitials, banner views, the rewarded video) must not outlive
// the client. Installing the clients in the engine (AdClients) guarantees that for components:
// engine systems outlive every scene object.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/event.h"

namespace sl::ads {

/// What goes with one ad load: string key/value extras (for example a non-personalised marker).
class AdRequest {
 public:
  class Builder {
   public:
    /// A later value for the same key replaces the earlier one.
    Builder& AddExtra(std::string key, std::string value);
    AdRequest Build() const;

   private:
    std::map<std::string, std::string> extras_;
  };

  AdRequest() = default;
  const std::map<std::string, std::string>& Extras() const { return extras_; }
  /// "key=value, key=value" in key order, or "none": for debug lines.
  std::string DescribeExtras() const;

 private:
  std::map<std::string, std::string> extras_;
};

/// Banner sizes in interface units: the standard banner (320 × 50) and the medium rectangle (300 × 250).
enum class AdSize { Banner, MediumRectangle };
/// Where a banner view sits on the screen.
enum class AdPosition { Top, BottomRight };

float AdWidth(AdSize size);
float AdHeight(AdSize size);
const char* ToString(AdSize size);
const char* ToString(AdPosition position);

/// One full-screen ad for one ad unit. A shown interstitial is used up: IsLoaded() turns false
/// and stays false until a new object is loaded.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  /// Shows the loaded ad; does nothing when none is loaded.
  virtual void Show() = 0;

 protected:
  InterstitialAd() = default;
  InterstitialAd(const InterstitialAd&) = default;
  InterstitialAd& operator=(const InterstitialAd&) = default;
};

/// A banner view with a fixed size and screen position. Each LoadAd fetches a fresh ad; the view
/// shows whatever it last loaded while it is shown.
class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;

 protected:
  BannerView() = default;
  BannerView(const BannerView&) = default;
  BannerView& operator=(const BannerView&) = default;
};

/// What a watched rewarded video pays, as the network reports it.
struct Reward {
  std::string type;
  double amount = 0;
};

/// The client's one rewarded-video object. A shown video is used up like an interstitial.
class RewardedVideoAd {
 public:
  virtual ~RewardedVideoAd() = default;
  virtual void LoadAd(const AdRequest& request, std::string_view adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;

  Event<> onAdLoaded;
  Event<const std::string&> onAdFailedToLoad;  ///< the network's message
  Event<> onAdOpening;
  Event<> onAdStarted;
  Event<const Reward&> onAdRewarded;
  Event<> onAdClosed;
  Event<> onAdLeavingApplication;

 protected:
  RewardedVideoAd() = default;

 public:
  RewardedVideoAd(const RewardedVideoAd&) = delete;
  RewardedVideoAd& operator=(const RewardedVideoAd&) = delete;
};

class MobileAdsClient {
 public:
  virtual ~MobileAdsClient() = default;
  virtual void Initialize(std::string_view appId) = 0;
  /// A new, unloaded interstitial for the ad unit.
  virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) = 0;
  /// A new, hidden banner view; nothing is loaded until LoadAd.
  virtual std::unique_ptr<BannerView> CreateBannerView(std::string_view adUnitId, AdSize size, AdPosition position) = 0;
  /// The shared rewarded-video object; the same one on every call.
  virtual RewardedVideoAd& RewardedVideo() = 0;

 protected:
  MobileAdsClient() = default;

 public:
  MobileAdsClient(const MobileAdsClient&) = delete;
  MobileAdsClient& operator=(const MobileAdsClient&) = delete;
};

enum class ShowResult { Failed, Skipped, Finished };
const char* ToString(ShowResult result);

struct ShowOptions {
  /// Called once when the show ends (or at once, on a later frame, with Failed when it cannot start).
  std::function<void(ShowResult)> resultCallback;
};

class EngineAdService {
 public:
  /// The placement the service shows when the caller names none.
  static constexpr std::string_view kDefaultPlacement = "";

  virtual ~EngineAdService() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize(std::string_view gameId, bool testMode) = 0;
  virtual bool IsReady(std::string_view placementId) const = 0;
  virtual void Show(std::string_view placementId, ShowOptions options) = 0;

 protected:
  EngineAdService() = default;

 public:
  EngineAdService(const EngineAdService&) = delete;
  EngineAdService& operator=(const EngineAdService&) = delete;
};

/// The ad clients of this platform, installed on the engine by the application
/// (engine.AddSystem<AdClients>(mobile, service)) and found by the game's ad manager. The
/// clients are not owned: whoever installs them keeps them alive as long as the engine.
class AdClients : public EngineSystem {
 public:
  AdClients(MobileAdsClient& mobile, EngineAdService& service) : mobile_(mobile), service_(service) {}

  MobileAdsClient& Mobile() const { return mobile_; }
  EngineAdService& Service() const { return service_; }

 private:
  MobileAdsClient& mobile_;
  EngineAdService& service_;
};

}  // namespace sl::ads
