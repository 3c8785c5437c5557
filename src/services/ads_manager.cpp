/*
 * Picks an advert network for a numbered placement, asks its client to show something, and falls
 * back once when nothing is ready. Configure supplies the placements and ids, then Initialize
 * finds the clients and starts loading; until then the show calls show nothing. Interstitials and
 * rewarded videos walk a rotation kept in each placement of adPlaceholdersList, while a banner has
 * one fixed network. Both rotating kinds share the adfail latch, which stops a fallback from
 * starting another. Completed rewarded videos from either client end in
 * RewardedAdCompletedCallback, and AdsCall forwards requests to the one registered manager.
 */
#include "services/ads_manager.h"

#include <charconv>
#include <system_error>

#include "game_data/ad_settings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "progression/saved_progress.h"

namespace game {

namespace {

using sl::debug::Log;

// Shortest text that reads back as the same number: 10 → "10", 2.5 → "2.5".
std::string FormatAmount(double amount) {
  char text[32];
  // to_chars writes no terminating zero, so the string is built from the range up to end. The
  // shortest form of a double fits easily in 32 characters; to_string is only the fallback for an
  // error.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, amount);
  return ec == std::errc() ? std::string(text, end) : std::to_string(amount);
}

// Keeps a rotation position inside its array; true when it had to be moved.
bool KeepInside(std::int32_t& index, std::size_t size) {
  // The sign test comes first because a negative index cast to size_t would become a huge number.
  // With size 3, indices 0 to 2 stay and -1 or 3 become 0. An empty array has no valid position,
  // so callers rule that out beforehand.
  if (index >= 0 && static_cast<std::size_t>(index) < size) return false;
  index = 0;
  return true;
}

// Steps a rotation and wraps at the end: with size 3, 0 goes to 1 and 2 goes back to 0. It tests
// for equality only, so the index must already be inside the array, which KeepInside ensures.
void Advance(std::int32_t& index, std::size_t size) {
  index += 1;
  if (static_cast<std::size_t>(index) == size) index = 0;
}

}  // namespace

// ---------------------------------------------------------------- set-up

void AdsManager::Configure(const AdSettings& settings) {
  // Must run before Initialize, which reads these ids as it creates the clients' ads. The rotation
  // positions live inside the placements, so replacing the list replaces them too.
  adPlaceholdersList = settings.adPlaceholdersList;
  AdmobAppId = settings.AdmobAppId;
  AdmobInterstitialId = settings.AdmobInterstitialId;
  AdmobBannerId = settings.AdmobBannerId;
  AdmobBigBannerId = settings.AdmobBigBannerId;
  AdmobRewardedVideoId = settings.AdmobRewardedVideoId;
  EngineAdsId = settings.EngineAdsId;
}

// Keeps one manager across scene loads. A newcomer that finds another live manager destroys its
// own object and returns before touching Instance; one that finds the old manager already awaiting
// destruction takes its place.
void AdsManager::Awake() {
  if (AdsManager* other = Instance.Get(); other && other != this && !other->IsDestroyPending()) {
    GetEngine().Destroy(&gameObject);
    return;
  }
  Instance = this;
  GetEngine().DontDestroyOnLoad(&gameObject);
}

// Instance is cleared only by its current holder, so a rejected duplicate, or an old manager
// already replaced, leaves the registered one alone. The unbind calls use references to the
// video's events, so the video object must still exist here.
void AdsManager::OnDestroy() {
  if (Instance.Get() == this) Instance = nullptr;
  for (auto& unbind : unbindRewarded_) unbind();
  unbindRewarded_.clear();
}

// Consent is stored first because the ad requests made further down read it. A repeated call keeps
// the clients already found and skips the service's start, but creates the Admob interstitial and
// banner views anew.
void AdsManager::Initialize(bool usercon) {
  userConsent = usercon;
  Log(std::string("FromAds") + (usercon ? "True" : "False"));
  if (!clients_) clients_ = GetEngine().GetSystem<sl::ads::AdClients>();
  if (!clients_) {
    Log("AdsManager: this platform has no ad clients; no ads will be shown");
    return;
  }
  sl::ads::EngineAdService& service = clients_->Service();
  if (!service.IsInitialized()) service.Initialize(EngineAdsId, false);
  InitializeAdmob();
  Log("Ironsource: no client of its own; its placements are served by Admob and EngineAds");
  Log("Applovin: no client of its own; its placements show nothing");
}

// Needs clients_ to be set, as it is dereferenced without a check. The video pointer is assigned
// before the last two calls, which do nothing while it is null, and the listeners are attached
// before loading so that no load event is missed.
void AdsManager::InitializeAdmob() {
  sl::ads::MobileAdsClient& mobile = clients_->Mobile();
  mobile.Initialize(AdmobAppId);
  RequestInterstitial();
  RequestBanner();
  RequestBigBanner();
  rewardBasedVideo = &mobile.RewardedVideo();
  RewardedEvents();
  RequestRewardBasedVideo();
}

// ---------------------------------------------------------------- client requests

sl::ads::AdRequest AdsManager::createAdRequest() const {
  sl::ads::AdRequest::Builder builder;
  if (userConsent)
    builder.AddExtra("color_bg", "9B30FF");
  else
    builder.AddExtra("npa", "1");  // the network's marker for non-personalised ads
  return builder.Build();
}

// Replaces the current interstitial with a new one and starts loading it, so IsLoaded speaks for
// the new object from here on.
void AdsManager::RequestInterstitial() {
  if (!clients_) return;
  interstitial = clients_->Mobile().CreateInterstitial(AdmobInterstitialId);
  if (interstitial) interstitial->LoadAd(createAdRequest());
}

// Only creates the view; its content is loaded by ShowAdmobBanner at each show.
void AdsManager::RequestBanner() {
  if (!clients_) return;
  admobBanner = clients_->Mobile().CreateBannerView(AdmobBannerId, sl::ads::AdSize::Banner, sl::ads::AdPosition::Top);
}

void AdsManager::RequestBigBanner() {
  if (!clients_) return;
  admobBigBanner = clients_->Mobile().CreateBannerView(AdmobBigBannerId, sl::ads::AdSize::MediumRectangle,
                                                       sl::ads::AdPosition::BottomRight);
}

void AdsManager::RequestRewardBasedVideo() {
  if (rewardBasedVideo) rewardBasedVideo->LoadAd(sl::ads::AdRequest::Builder().Build(), AdmobRewardedVideoId);
}

void AdsManager::RewardedEvents() {
  // Once per manager: a second start of the clients must not pay a reward twice.
  if (rewardedEventsRegistered_ || !rewardBasedVideo) return;
  rewardedEventsRegistered_ = true;
  sl::ads::RewardedVideoAd& video = *rewardBasedVideo;
  // The handlers hold this reference instead of a bare pointer and test it before use, so an event
  // that arrives after the manager is gone does nothing.
  const sl::Ref<AdsManager> self(this);
  // Adds a listener and stores the matching removal for OnDestroy. The event is captured by
  // reference, because the removal has to act on the video's own event and not on a copy.
  auto bind = [this](auto& event, auto handler) {
    const auto id = event.AddListener(std::move(handler));
    unbindRewarded_.push_back([&event, id] { event.RemoveListener(id); });
  };
  // Builds the log line once, when bound: "Loaded" gives "HandleRewardBasedVideoLoaded event
  // received".
  auto simple = [self](const char* what) {
    return [self, line = std::string("HandleRewardBasedVideo") + what + " event received"] {
      if (self) Log(line);
    };
  };
  bind(video.onAdLoaded, simple("Loaded"));
  bind(video.onAdFailedToLoad, [self](const std::string& message) {
    if (self) Log("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
  });
  bind(video.onAdOpening, simple("Opened"));
  bind(video.onAdStarted, simple("Started"));
  bind(video.onAdRewarded, [self](const sl::ads::Reward& reward) {
    AdsManager* m = self.Get();
    if (!m) return;
    m->RewardedAdCompletedCallback();
    Log("HandleRewardBasedVideoRewarded event received for " + FormatAmount(reward.amount) + " " + reward.type);
  });
  bind(video.onAdClosed, simple("Closed"));
  bind(video.onAdLeavingApplication, simple("LeftApplication"));
}

// ---------------------------------------------------------------- interstitials

void AdsManager::ShowInterstitial(int sceneIndex) {
  if (NoAds()) return;
  AdPlaceholder* p = Placement(sceneIndex, "ShowInterstitial");
  // An empty rotation has to stop here, since the code below indexes the array and position 0
  // would not exist.
  if (!p || p->interstitialAds.empty()) return;
  if (KeepInside(p->interstitialAdCallIndex, p->interstitialAds.size()))
    Log("AdsManager: interstitialAdCallIndex of placement " + std::to_string(sceneIndex) +
        " was outside its rotation; starting the rotation over");
  // With a rotation of Admob then EngineAds, the first call starts with Admob, the second with
  // EngineAds and the third with Admob again. A fallback shown in between does not change that
  // order.
  ShowInterstitialThrough(p->interstitialAds[static_cast<std::size_t>(p->interstitialAdCallIndex)], sceneIndex);
  // The rotation moves on whatever the outcome, so a network with nothing ready loses its turn.
  Advance(p->interstitialAdCallIndex, p->interstitialAds.size());
}

// Maps a network to the client that serves it, for the rotation's choice and for the fallback
// alike. Ironsource goes to Admob here but to EngineAds for rewarded videos. None and Applovin end
// the attempt without setting the latch.
void AdsManager::ShowInterstitialThrough(InterstitialAdNetwork network, int sceneIndex) {
  switch (network) {
    case InterstitialAdNetwork::Admob:
    case InterstitialAdNetwork::Ironsource:
      ShowAdmobInterstitial(sceneIndex);
      break;
    case InterstitialAdNetwork::EngineAds:
      ShowEngineInterstitial(sceneIndex);
      break;
    case InterstitialAdNetwork::None:
    case InterstitialAdNetwork::Applovin:
      break;
  }
}

void AdsManager::ShowAdmobInterstitial(int sceneIndex) {
  if (NoAds() || !interstitial) return;  // no interstitial object: the clients were never started
  if (interstitial->IsLoaded()) {
    interstitial->Show();
    adfail = false;
    return;
  }
  // A set latch means a network has recently had nothing ready, either earlier in this call or in
  // a previous one. The attempt then ends with no new load and no fallback.
  if (adfail) return;
  // The latch must be set before the fallback runs. If interstitialFailAd names Admob again, or
  // EngineAds with nothing ready, the nested call finds adfail set and returns; otherwise the two
  // could call each other without end.
  LatchFailure();
  RequestInterstitial();  // a shown or failed interstitial is spent: load a fresh one
  ShowInterstitialThrough(adPlaceholdersList[static_cast<std::size_t>(sceneIndex)].interstitialFailAd, sceneIndex);
}

void AdsManager::ShowEngineInterstitial(int sceneIndex) {
  if (NoAds() || !clients_) return;
  sl::ads::EngineAdService& service = clients_->Service();
  if (service.IsReady(sl::ads::EngineAdService::kDefaultPlacement)) {
    service.Show(sl::ads::EngineAdService::kDefaultPlacement, {});
    adfail = false;
    return;
  }
  if (adfail) return;
  LatchFailure();
  EnsureEngineAdsInitialized();
  // The list is indexed unchecked, which relies on ShowInterstitial having validated sceneIndex
  // through Placement.
  ShowInterstitialThrough(adPlaceholdersList[static_cast<std::size_t>(sceneIndex)].interstitialFailAd, sceneIndex);
}

// ---------------------------------------------------------------- rewarded videos

bool AdsManager::ShowRewardedVideo(int sceneIndex) {
  // There is no NoAds check on this path, so a player who has turned adverts off can still watch a
  // video for a reward.
  AdPlaceholder* p = Placement(sceneIndex, "ShowRewardedVideo");
  if (!p || p->rewardedAds.empty()) return false;
  if (KeepInside(p->rewardedAdCallIndex, p->rewardedAds.size()))
    Log("AdsManager: rewardedAdCallIndex of placement " + std::to_string(sceneIndex) +
        " was outside its rotation; starting the rotation over");
  const bool shown = ShowRewardedThrough(p->rewardedAds[static_cast<std::size_t>(p->rewardedAdCallIndex)], sceneIndex);
  Advance(p->rewardedAdCallIndex, p->rewardedAds.size());
  // Only a video that started changes the remembered placement. The returned value likewise means
  // that a video was started, not that the reward was earned.
  if (shown) rewardedPlacement = sceneIndex;
  return shown;
}

bool AdsManager::ShowRewardedThrough(RewardedAdNetwork network, int sceneIndex) {
  switch (network) {
    case RewardedAdNetwork::Admob:
      return ShowRewardedAdmob(sceneIndex);
    case RewardedAdNetwork::EngineAds:
    case RewardedAdNetwork::Ironsource:
      return ShowRewardedEngine(sceneIndex);
    case RewardedAdNetwork::None:
    case RewardedAdNetwork::Applovin:
      return false;
  }
  return false;
}

bool AdsManager::ShowRewardedAdmob(int sceneIndex) {
  if (!rewardBasedVideo) return false;
  if (rewardBasedVideo->IsLoaded()) {
    rewardBasedVideo->Show();
    adfail = false;
    return true;
  }
  // This is the same latch the interstitials use, so a recent interstitial failure also suppresses
  // the reload and the fallback here.
  if (adfail) return false;
  LatchFailure();
  RequestRewardBasedVideo();
  return ShowRewardedThrough(adPlaceholdersList[static_cast<std::size_t>(sceneIndex)].rewardedFailAd, sceneIndex);
}

bool AdsManager::ShowRewardedEngine(int sceneIndex) {
  Log("rewardedvideo");
  if (!clients_) return false;
  sl::ads::EngineAdService& service = clients_->Service();
  if (service.IsReady(kRewardedPlacement)) {
    sl::ads::ShowOptions options;
    // The result may arrive after this manager is gone (a scene torn down mid-video).
    options.resultCallback = [self = sl::Ref<AdsManager>(this)](sl::ads::ShowResult result) {
      if (AdsManager* m = self.Get()) m->AdCallbackhanler(result);
    };
    service.Show(kRewardedPlacement, std::move(options));
    adfail = false;
    return true;
  }
  if (adfail) return false;
  LatchFailure();
  EnsureEngineAdsInitialized();
  return ShowRewardedThrough(adPlaceholdersList[static_cast<std::size_t>(sceneIndex)].rewardedFailAd, sceneIndex);
}

// Only a video watched to the end pays out; a skipped or failed one is just logged. Admob videos
// do not pass through here, as their reward comes from onAdRewarded.
void AdsManager::AdCallbackhanler(sl::ads::ShowResult result) {
  switch (result) {
    case sl::ads::ShowResult::Failed:
      Log("Ad failed");
      break;
    case sl::ads::ShowResult::Skipped:
      Log("Ad Skipped");
      break;
    case sl::ads::ShowResult::Finished:
      RewardedAdCompletedCallback();
      Log("Ad Finished. Rewarding player...");
      break;
  }
}

// The common end of both reward paths. The on-screen text is optional: without a "DebugText"
// object the listeners are still told.
void AdsManager::RewardedAdCompletedCallback() {
  Log("Reward Given");
  if (sl::GameObject* o = GetEngine().Find("DebugText"))
    if (auto* text = o->GetComponent<sl::Text>()) text->text = "Reward Given";
  onRewardedVideoCompleted.Invoke();
}

// ---------------------------------------------------------------- banners

void AdsManager::ShowBanner(int sceneIndex) {
  if (NoAds()) return;
  const AdPlaceholder* p = Placement(sceneIndex, "ShowBanner");
  // Banners have no rotation and no fallback: a placement set to another network shows nothing.
  if (p && p->bannerAd == BannerAdNetwork::Admob) ShowAdmobBanner();
}

void AdsManager::ShowBigBanner(int sceneIndex) {
  if (NoAds()) return;
  const AdPlaceholder* p = Placement(sceneIndex, "ShowBigBanner");
  if (p && p->bigBannerAd == BigBannerAdNetwork::Admob) ShowAdmobBigBanner();
}

void AdsManager::ShowAdmobBanner() {
  if (NoAds() || !admobBanner) return;
  admobBanner->LoadAd(createAdRequest());  // every show fetches a fresh banner ad
  admobBanner->Show();
}

void AdsManager::ShowAdmobBigBanner() {
  if (NoAds() || !admobBigBanner) return;
  admobBigBanner->LoadAd(createAdRequest());
  admobBigBanner->Show();
}

// Unlike showing, hiding does not ask NoAds, so a banner already on screen can still be removed
// after adverts are turned off.
void AdsManager::HideBanner() {
  if (admobBanner) admobBanner->Hide();
}

void AdsManager::HideBigBanner() {
  if (admobBigBanner) admobBigBanner->Hide();
}

// ---------------------------------------------------------------- helpers

void AdsManager::LatchFailure() {
  // Until kFailLatchSeconds have passed or some advert is shown, each further request tries just
  // the network whose turn it is.
  adfail = true;
  // Restarted rather than stacked: an older release must not open the latch early.
  StopSequence("waitToCallFail");
  StartSequence("waitToCallFail", waitToCallFail());
}

sl::Sequence AdsManager::waitToCallFail() {
  co_await sl::Wait(kFailLatchSeconds);
  adfail = false;
}

// Gives the service another chance to start when it was not ready; one already initialised is left
// alone.
void AdsManager::EnsureEngineAdsInitialized() {
  if (!clients_) return;
  sl::ads::EngineAdService& service = clients_->Service();
  if (!service.IsInitialized()) service.Initialize(EngineAdsId, false);
}

// Asks the store afresh on each call, so a change in the saved progress counts from the next
// request. Without a store, adverts are allowed.
bool AdsManager::NoAds() const {
  sl::Store* store = GetEngine().GetStore();
  return store && SavedProgress(*store).NoAds();
}

// Returns null, with a log line naming the operation, for an index outside the list. The pointer
// leads into adPlaceholdersList, so it must not be kept beyond a change of that list.
AdPlaceholder* AdsManager::Placement(int sceneIndex, const char* operation) {
  if (sceneIndex >= 0 && static_cast<std::size_t>(sceneIndex) < adPlaceholdersList.size())
    return &adPlaceholdersList[static_cast<std::size_t>(sceneIndex)];
  Log(std::string("AdsManager.") + operation + ": no placement " + std::to_string(sceneIndex) + " (the list has " +
      std::to_string(adPlaceholdersList.size()) + ")");
  return nullptr;
}

// ---------------------------------------------------------------- AdsCall

void AdsCall::Addscall(int ad) {
  // The argument is a placement index and is passed on unchanged; with no manager registered, the
  // call does nothing.
  if (AdsManager* m = AdsManager::Instance.Get()) m->ShowInterstitial(ad);
}

void AdsCall::AddsBanner(int ad) {
  if (AdsManager* m = AdsManager::Instance.Get()) m->ShowBanner(ad);
}

void AdsCall::BigBannerCall(int ad) {
  if (AdsManager* m = AdsManager::Instance.Get()) m->ShowBigBanner(ad);
}

}  // namespace game
