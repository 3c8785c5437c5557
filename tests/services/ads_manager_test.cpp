// The ad manager against scripted clients: which client calls each request makes under network
// rotation, the one fallback, the fail latch, the no-ads switch and the consent extras, and what
// finished rewarded videos report.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game_data/ad_settings.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "platform/ui/graphic.h"
#include "services/ads_manager.h"
#include "services/scripted_ads.h"

namespace game {
namespace {

using Calls = std::vector<std::string>;
using IN = InterstitialAdNetwork;
using RN = RewardedAdNetwork;

constexpr int kPlacement = 4;  // the placement each table configures
const Calls kNothing{};

// Settings in which each ad unit has its own id, so a recorded call such as "banner.load big-id
// npa=1" shows which unit was meant. Placement 8 gets just a banner and placement 9 just a big
// banner. The banner tests swap the two numbers to reach a placement that lacks the kind they ask
// for.
AdSettings TestSettings() {
  AdSettings s;
  s.AdmobAppId = "app-id";
  s.AdmobInterstitialId = "int-id";
  s.AdmobBannerId = "banner-id";
  s.AdmobBigBannerId = "big-id";
  s.AdmobRewardedVideoId = "rv-id";
  s.EngineAdsId = "game-id";
  // Must come before the two assignments below, which index into the list. The out-of-range test
  // expects a size of 10 in its messages, so 8 and 9 are the last valid placements.
  s.adPlaceholdersList.resize(kMinimumAdPlacements);
  s.adPlaceholdersList[8].bannerAd = BannerAdNetwork::Admob;
  s.adPlaceholdersList[9].bigBannerAd = BigBannerAdNetwork::Admob;
  return s;
}

// One run of the application with scripted clients and a manager.
struct AdWorld {
  // Builds the world up to a configured manager but does not call Initialize, so a test can still
  // change the script, or send requests to a manager that has not been started. Without
  // `underTest`, placement 4 keeps its default entry.
  explicit AdWorld(std::optional<AdPlaceholder> underTest = std::nullopt, bool installClients = true) {
    sl::debug::SetEchoToStderr(false);
    engine.SetStore(&store);
    // The engine gets the scripted clients before the manager exists. With `installClients` false
    // they stay in `ads`, unconnected, which is how a platform without ad clients is imitated.
    if (installClients) engine.AddSystem<sl::ads::AdClients>(ads.mobile, ads.engine);
    manager = AddManager("AdsManager");
    // Written after AddManager has called Configure, and straight into the manager's own list. The
    // manager works on this copy, so a later change to the test's AdPlaceholder has no effect
    // until it is assigned here again.
    if (underTest) manager->adPlaceholdersList[kPlacement] = *underTest;
  }

  AdsManager* AddManager(const char* name) {
    auto* m = engine.CreateObject(name)->AddComponent<AdsManager>();
    m->Configure(TestSettings());
    return m;
  }
  /// Starts the clients and forgets the start-up calls.
  void Start(bool consent) {
    manager->Initialize(consent);
    Take();
  }
  // Hands over the recorded calls and leaves the record empty, so each comparison covers just what
  // happened since the previous Take.
  Calls Take() { return std::exchange(ads.script.calls, {}); }

  testing::ScriptedAds ads;  // outlives the engine, as the application's clients do
  sl::MemoryStore store;
  sl::HeadlessRuntime run;
  // Bound through `run`, so it has to be declared after it. Members are destroyed in reverse
  // order, which takes the engine down while `store` and `ads` are still alive.
  sl::Engine& engine = run.GetEngine();
  AdsManager* manager = nullptr;
};

// One request of a case: the world is brought into this state, then the request is made.
struct Request {
  float waitBefore = 0;  ///< s of frames to run first (after setting the time scale)
  float timeScale = 1;
  // 0 lets ads through. The tables use 1, 2 and 7 to show that the switch is not tied to a single
  // value.
  int showAds = 0;      ///< the persisted no-ads switch during the request
  bool admob = false;   ///< Admob has an ad loaded (interstitial or rewarded video, by table)
  bool engine = false;  ///< the engine service's placement is ready
  // Compared as a whole vector: an extra call, a missing one or a different order fails the
  // request. Left out, it means that no call may be made.
  Calls expected;       ///< every client call the request makes
  bool shown = false;   ///< rewarded requests: the result
};

// The order matters: the time scale is set first so that the waited frames run under it, and Take
// comes last so that calls made during those frames are not counted for the request. Readiness is
// left to the caller, because the interstitial and rewarded tables set different flags from the
// same `admob` and `engine` fields.
void Prepare(AdWorld& w, const Request& r) {
  w.engine.SetTimeScale(r.timeScale);
  if (r.waitBefore > 0) w.run.RunSeconds(r.waitBefore);
  w.store.SetInt("ShowAds", r.showAds);
  w.Take();
}

// ---------------------------------------------------------------- interstitials

TEST(AdsManagerInterstitial, RotationFallbackLatchAndSwitch) {
  struct Case {
    const char* name;
    std::vector<IN> rotation;
    IN fail;
    // Position in `rotation` of the network asked first: with {Admob, EngineAds} and 1, the first
    // request goes to EngineAds and the second wraps round to Admob.
    std::int32_t startIndex;
    // Optional change to the world, made after start-up and before the first request; an empty
    // function is skipped.
    std::function<void(AdWorld&)> setup;
    std::vector<Request> requests;
  };
  // What a miss on the Admob path records: a new interstitial is created and then loaded. The
  // extra is npa=1 because the table starts its worlds with consent refused.
  const Calls reload{"interstitial.create int-id", "interstitial.load npa=1"};
  auto reloadThen = [&](const std::string& call) {
    Calls c = reload;
    c.push_back(call);
    return c;
  };
  // The requests of a case share one world, so the rotation and the latch carry over between them.
  // In the 0.5 s case the first miss comes at t = 0 and the others at 0.2, 0.4 and 0.6. The two in
  // the middle are blocked and must not extend the latch: restarted at 0.4 it would last until
  // 0.9, and the reload expected at 0.6 would not come. In the Applovin case the fourth request
  // wraps round to the first entry of three.
  const Case cases[] = {
      {"alternates between the networks whatever each outcome",
       {IN::Admob, IN::EngineAds},
       IN::None,
       0,
       {},
       {{.admob = true, .expected = {"interstitial.show"}},
        {.engine = false, .expected = kNothing},
        {.admob = true, .expected = {"interstitial.show"}},
        {.engine = true, .expected = {"engine.show default"}}}},
      {"a configured call index starts the rotation there",
       {IN::Admob, IN::EngineAds},
       IN::None,
       1,
       {},
       {{.admob = true, .engine = true, .expected = {"engine.show default"}},
        {.admob = true, .engine = true, .expected = {"interstitial.show"}}}},
      {"Applovin and None use up their turn and show nothing",
       {IN::Applovin, IN::None, IN::Admob},
       IN::EngineAds,
       0,
       {},
       {{.admob = true, .engine = true, .expected = kNothing},
        {.admob = true, .engine = true, .expected = kNothing},
        {.admob = true, .engine = true, .expected = {"interstitial.show"}},
        {.admob = true, .engine = true, .expected = kNothing}}},
      {"Ironsource is served by the Admob path",
       {IN::Ironsource},
       IN::EngineAds,
       0,
       {},
       {{.admob = true, .expected = {"interstitial.show"}},
        {.admob = false, .engine = true, .expected = reloadThen("engine.show default")}}},
      {"a miss loads a fresh interstitial and tries the fail network once",
       {IN::Admob},
       IN::EngineAds,
       0,
       {},
       {{.admob = false, .engine = true, .expected = reloadThen("engine.show default")}}},
      {"a second miss within 0.5 s does nothing",
       {IN::Admob},
       IN::EngineAds,
       0,
       {},
       {{.expected = reload},
        {.waitBefore = 0.2f, .expected = kNothing},
        {.waitBefore = 0.2f, .expected = kNothing},
        {.waitBefore = 0.2f, .expected = reload}}},
      {"an Admob fail network finds the latch set and shows nothing",
       {IN::Admob},
       IN::Admob,
       0,
       {},
       {{.engine = true, .expected = reload}}},
      {"an engine miss starts the engine service when it is not running",
       {IN::EngineAds},
       IN::Admob,
       0,
       [](AdWorld& w) { w.ads.script.engineInitialized = false; },
       {{.admob = true, .engine = false, .expected = {"engine.init game-id test=0", "interstitial.show"}}}},
      {"an engine miss falls back to Admob",
       {IN::EngineAds},
       IN::Admob,
       0,
       {},
       {{.admob = true, .engine = false, .expected = {"interstitial.show"}}}},
      {"a successful show releases the latch at once",
       {IN::Admob},
       IN::None,
       0,
       {},
       {{.expected = reload},
        {.waitBefore = 0.1f, .admob = true, .expected = {"interstitial.show"}},
        {.waitBefore = 0.1f, .expected = reload}}},
      {"the latch lasts 0.5 s from the latest failure",
       {IN::Admob},
       IN::None,
       0,
       {},
       {{.expected = reload},                                                    // t = 0: latched until 0.5
        {.waitBefore = 0.1f, .admob = true, .expected = {"interstitial.show"}},  // released
        {.waitBefore = 0.3f, .expected = reload},                                // t = 0.4: latched until 0.9
        {.waitBefore = 0.2f, .expected = kNothing},                              // t = 0.6
        {.waitBefore = 0.35f, .expected = reload}}},                             // t = 0.95
      {"the latch stays set while the time scale is 0",
       {IN::Admob},
       IN::None,
       0,
       {},
       {{.timeScale = 0, .expected = reload},
        {.waitBefore = 2.0f, .timeScale = 0, .expected = kNothing},
        {.waitBefore = 0.6f, .timeScale = 1, .expected = reload}}},
      {"the no-ads switch stops every interstitial and leaves the rotation where it was",
       {IN::Admob, IN::EngineAds},
       IN::EngineAds,
       0,
       {},
       {{.showAds = 1, .admob = true, .engine = true, .expected = kNothing},
        {.showAds = 0, .admob = true, .engine = true, .expected = {"interstitial.show"}},
        {.showAds = 7, .admob = false, .engine = true, .expected = kNothing},
        {.showAds = 0, .admob = true, .engine = true, .expected = {"engine.show default"}}}},
      {"an empty rotation shows nothing", {}, IN::Admob, 0, {}, {{.admob = true, .expected = kNothing}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdPlaceholder p;
    p.interstitialAds = c.rotation;
    p.interstitialFailAd = c.fail;
    p.interstitialAdCallIndex = c.startIndex;
    // A fresh world for each case, so that no latch, rotation position or saved switch leaks into
    // the next one.
    AdWorld w(p);
    w.Start(false);
    // Has to follow Start: after start-up the engine service counts as running, and the cases that
    // clear engineInitialized need it to be stopped again when the request comes.
    if (c.setup) c.setup(w);
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      SCOPED_TRACE("request " + std::to_string(i + 1));
      const Request& r = c.requests[i];
      Prepare(w, r);
      // Both flags are written anew for each request, so readiness does not depend on whether the
      // previous show used up the ad.
      w.ads.script.interstitialReady = r.admob;
      w.ads.script.engineInterstitialReady = r.engine;
      w.manager->ShowInterstitial(kPlacement);
      EXPECT_EQ(w.Take(), r.expected);
    }
  }
}

// ---------------------------------------------------------------- rewarded videos

TEST(AdsManagerRewarded, RotationFallbackLatchAndResult) {
  // Like the interstitial cases, but without a start index. The outcome of a request is also
  // checked through its `shown` field, since ShowRewardedVideo returns a result.
  struct Case {
    const char* name;
    std::vector<RN> rotation;
    RN fail;
    std::function<void(AdWorld&)> setup;
    std::vector<Request> requests;
  };
  // A rewarded miss is a single load with no create step, and its extras read "none" even though
  // this table starts with consent given.
  const Calls reload{"rewarded.load rv-id none"};
  // The fallback can turn a miss into a success: with {Admob} and EngineAds as fail network, an
  // unloaded video records the load, then the engine's show, and the request returns true. In the
  // 0.5 s case the requests come at t = 0, 0.2 and 0.6; the blocked one at 0.2 must not restart
  // the latch, or it would last until 0.7 and swallow the reload expected at 0.6.
  const Case cases[] = {
      {"a loaded video shows",
       {RN::Admob},
       RN::None,
       {},
       {{.admob = true, .expected = {"rewarded.show"}, .shown = true}}},
      {"the no-ads switch does not stop rewarded videos",
       {RN::Admob},
       RN::None,
       {},
       {{.showAds = 1, .admob = true, .expected = {"rewarded.show"}, .shown = true},
        {.showAds = 1, .engine = false, .expected = reload, .shown = false}}},
      {"EngineAds shows the rewardedVideo placement",
       {RN::EngineAds},
       RN::None,
       {},
       {{.engine = true, .expected = {"engine.show rewardedVideo"}, .shown = true}}},
      {"Ironsource is served by the engine path",
       {RN::Ironsource},
       RN::None,
       {},
       {{.admob = true, .engine = true, .expected = {"engine.show rewardedVideo"}, .shown = true}}},
      {"alternates between the networks",
       {RN::Admob, RN::EngineAds},
       RN::None,
       {},
       {{.admob = true, .engine = true, .expected = {"rewarded.show"}, .shown = true},
        {.admob = true, .engine = true, .expected = {"engine.show rewardedVideo"}, .shown = true},
        {.admob = true, .engine = true, .expected = {"rewarded.show"}, .shown = true}}},
      {"Applovin and None return false and use up their turn",
       {RN::Applovin, RN::None, RN::Admob},
       RN::EngineAds,
       {},
       {{.admob = true, .engine = true, .expected = kNothing, .shown = false},
        {.admob = true, .engine = true, .expected = kNothing, .shown = false},
        {.admob = true, .engine = true, .expected = {"rewarded.show"}, .shown = true}}},
      {"an empty rotation returns false", {}, RN::Admob, {}, {{.admob = true, .expected = kNothing, .shown = false}}},
      {"a shown video is not reloaded until the next request, which falls back",
       {RN::Admob},
       RN::EngineAds,
       {},
       {{.admob = true, .expected = {"rewarded.show"}, .shown = true},
        {.engine = true, .expected = {"rewarded.load rv-id none", "engine.show rewardedVideo"}, .shown = true}}},
      {"a miss with nothing at the fail network returns false",
       {RN::Admob},
       RN::EngineAds,
       {},
       {{.expected = reload, .shown = false}}},
      {"a second miss within 0.5 s does nothing",
       {RN::Admob},
       RN::None,
       {},
       {{.expected = reload, .shown = false},
        {.waitBefore = 0.2f, .expected = kNothing, .shown = false},
        {.waitBefore = 0.4f, .expected = reload, .shown = false}}},
      {"an engine miss starts the engine service and falls back to Admob",
       {RN::EngineAds},
       RN::Admob,
       [](AdWorld& w) { w.ads.script.engineInitialized = false; },
       {{.admob = true, .engine = false, .expected = {"engine.init game-id test=0", "rewarded.show"}, .shown = true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdPlaceholder p;
    p.rewardedAds = c.rotation;
    p.rewardedFailAd = c.fail;
    AdWorld w(p);
    w.Start(true);
    if (c.setup) c.setup(w);
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      SCOPED_TRACE("request " + std::to_string(i + 1));
      const Request& r = c.requests[i];
      Prepare(w, r);
      w.ads.script.rewardedReady = r.admob;
      w.ads.script.engineRewardedReady = r.engine;
      // The request is made inside this check, so it has to stay ahead of the Take below, which
      // collects the calls it caused.
      EXPECT_EQ(w.manager->ShowRewardedVideo(kPlacement), r.shown);
      EXPECT_EQ(w.Take(), r.expected);
    }
  }
}

// ---------------------------------------------------------------- banners, extras, start-up

TEST(AdsManagerBanners, ShowsLoadFreshAdsAndHonourTheSwitch) {
  const struct {
    const char* name;
    int showAds;
    std::function<void(AdsManager&)> act;
    Calls expected;
  } cases[] = {
      {"banner placement",
       0,
       [](AdsManager& m) { m.ShowBanner(8); },
       {"banner.load banner-id npa=1", "banner.show banner-id"}},
      {"every show loads a fresh banner ad",
       0,
       [](AdsManager& m) {
         // Two shows in a row expect two load and show pairs: a banner that is already up is not
         // reused.
         m.ShowBanner(8);
         m.ShowBanner(8);
       },
       {"banner.load banner-id npa=1", "banner.show banner-id", "banner.load banner-id npa=1",
        "banner.show banner-id"}},
      {"placement without a banner", 0, [](AdsManager& m) { m.ShowBanner(9); }, kNothing},
      {"big banner placement",
       0,
       [](AdsManager& m) { m.ShowBigBanner(9); },
       {"banner.load big-id npa=1", "banner.show big-id"}},
      {"placement without a big banner", 0, [](AdsManager& m) { m.ShowBigBanner(8); }, kNothing},
      {"no-ads switch: no banner", 1, [](AdsManager& m) { m.ShowBanner(8); }, kNothing},
      {"no-ads switch: no big banner", 2, [](AdsManager& m) { m.ShowBigBanner(9); }, kNothing},
      {"hiding ignores the switch",
       1,
       [](AdsManager& m) {
         // Nothing was shown before, yet both hides reach the client: start-up has already created
         // the two banners. With the switch on, a banner can therefore still be taken off the
         // screen.
         m.HideBanner();
         m.HideBigBanner();
       },
       {"banner.hide banner-id", "banner.hide big-id"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdWorld w;
    w.Start(false);
    // Set after Start, so the switch is in force for the action under test and not for start-up.
    w.store.SetInt("ShowAds", c.showAds);
    c.act(*w.manager);
    EXPECT_EQ(w.Take(), c.expected);
  }
}

// Runs the same sequence for both answers and compares complete call lists, so the extra is
// checked at start-up as well as on later reloads. Rewarded loads are the exception and carry
// "none" either way.
TEST(AdsManagerConsent, InterstitialAndBannerRequestsCarryTheConsentExtra) {
  const struct {
    bool consent;
    std::string extra;
  } answers[] = {{true, "color_bg=9B30FF"}, {false, "npa=1"}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.consent ? "consent given" : "consent refused");
    AdPlaceholder p;
    p.interstitialAds = {IN::Admob};
    AdWorld w(p);
    // Has to exist before Initialize runs, because the consent line is written during that call.
    sl::debug::LogCapture log;
    // Called directly and not through Start, which would throw away the start-up calls this test
    // compares.
    w.manager->Initialize(a.consent);
    EXPECT_TRUE(log.Contains(a.consent ? "FromAdsTrue" : "FromAdsFalse"));
    EXPECT_EQ(AdsManager::userConsent, a.consent);
    // The exact start-up order: the engine service first, then the mobile client. The interstitial
    // is created and loaded at once, while the two banners are just created and get their first
    // load when they are shown.
    EXPECT_EQ(w.Take(), (Calls{"engine.init game-id test=0", "mobile.init app-id", "interstitial.create int-id",
                               "interstitial.load " + a.extra, "banner.create banner-id 320x50 top",
                               "banner.create big-id 300x250 bottom-right", "rewarded.load rv-id none"}));
    w.manager->ShowInterstitial(kPlacement);  // nothing loaded: the reload carries the extra too
    w.manager->ShowBanner(8);
    w.manager->ShowBigBanner(9);
    // Lets the 0.5 s latch of the interstitial miss above run out, so that it can play no part in
    // the rewarded requests below.
    w.run.RunSeconds(0.6);
    w.manager->ShowRewardedVideo(kPlacement);  // no rewarded rotation here: nothing
    p.rewardedAds = {RN::Admob};
    // The manager holds its own copy of the placement, so the rotation added to `p` has to be
    // written back. This replaces the whole entry, including its call indices.
    w.manager->adPlaceholdersList[kPlacement] = p;
    w.manager->ShowRewardedVideo(kPlacement);  // nothing loaded: reload without extras
    EXPECT_EQ(w.Take(), (Calls{"interstitial.create int-id", "interstitial.load " + a.extra,
                               "banner.load banner-id " + a.extra, "banner.show banner-id",
                               "banner.load big-id " + a.extra, "banner.show big-id", "rewarded.load rv-id none"}));
  }
}

TEST(AdsManagerStartUp, ARunningEngineServiceIsNotStartedAgain) {
  AdWorld w;
  // Set before Initialize, which then has to skip engine.init. The first recorded call is
  // therefore mobile.init, which comes second in a normal start.
  w.ads.script.engineInitialized = true;
  w.manager->Initialize(true);
  const Calls calls = w.Take();
  // Stops the test here if nothing was recorded, since front() on an empty vector is undefined
  // behaviour.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "mobile.init app-id");
}

TEST(AdsManagerStartUp, NothingIsRequestedOrShownBeforeInitialize) {
  AdPlaceholder p;
  p.interstitialAds = {IN::Admob, IN::EngineAds};
  p.interstitialFailAd = IN::EngineAds;
  p.rewardedAds = {RN::Admob, RN::EngineAds};
  p.rewardedFailAd = RN::EngineAds;
  AdWorld w(p);
  // All four kinds of ad are ready, so the missing Initialize is what has to keep the requests
  // below from reaching a client.
  w.ads.script.interstitialReady = w.ads.script.rewardedReady = true;
  w.ads.script.engineInterstitialReady = w.ads.script.engineRewardedReady = true;
  // Two rounds match the two networks in each rotation, giving both of them the chance of a turn.
  for (int i = 0; i < 2; ++i) {
    w.manager->ShowInterstitial(kPlacement);
    EXPECT_FALSE(w.manager->ShowRewardedVideo(kPlacement));
  }
  w.manager->ShowBanner(8);
  w.manager->ShowBigBanner(9);
  w.manager->HideBanner();
  w.manager->HideBigBanner();
  EXPECT_EQ(w.Take(), kNothing);
  // None of the requests above may start the clients as a side effect; that is left to Initialize.
  EXPECT_FALSE(w.manager->ClientsStarted());
}

TEST(AdsManagerStartUp, APlatformWithoutAdClientsShowsNothing) {
  AdPlaceholder p;
  p.interstitialAds = {IN::Admob};
  p.rewardedAds = {RN::EngineAds};
  AdWorld w(p, /*installClients=*/false);
  sl::debug::LogCapture log;
  // Without clients this has to return normally and write the message checked below; the requests
  // that follow must then do nothing, and the rewarded one must return false.
  w.manager->Initialize(true);
  w.manager->ShowInterstitial(kPlacement);
  EXPECT_FALSE(w.manager->ShowRewardedVideo(kPlacement));
  w.manager->ShowBanner(8);
  EXPECT_TRUE(log.Contains("AdsManager: this platform has no ad clients; no ads will be shown"));
  EXPECT_EQ(w.Take(), kNothing);
}

TEST(AdsManagerConfiguration, IndicesOutsideTheListAreReportedNotFollowed) {
  AdWorld w;
  w.Start(false);
  w.ads.script.interstitialReady = w.ads.script.rewardedReady = true;
  sl::debug::LogCapture log;
  // With 10 entries, 10 is the first index past the end. The calls below try -1, just below the
  // start, and 42, far outside.
  w.manager->ShowInterstitial(10);
  EXPECT_FALSE(w.manager->ShowRewardedVideo(-1));
  w.manager->ShowBanner(42);
  w.manager->ShowBigBanner(10);
  EXPECT_EQ(w.Take(), kNothing);
  EXPECT_TRUE(log.Contains("AdsManager.ShowInterstitial: no placement 10 (the list has 10)"));
  EXPECT_TRUE(log.Contains("AdsManager.ShowRewardedVideo: no placement -1 (the list has 10)"));
  EXPECT_TRUE(log.Contains("AdsManager.ShowBanner: no placement 42 (the list has 10)"));
  EXPECT_TRUE(log.Contains("AdsManager.ShowBigBanner: no placement 10 (the list has 10)"));
}

TEST(AdsManagerConfiguration, ACallIndexOutsideItsRotationStartsItOver) {
  AdPlaceholder p;
  p.interstitialAds = {IN::EngineAds, IN::Admob};
  // Out of range for two entries. Starting over picks entry 0, EngineAds, whereas wrapping the
  // number round (5 mod 2 = 1) would pick Admob, so the expected "engine.show default" tells the
  // two apart.
  p.interstitialAdCallIndex = 5;
  p.rewardedAds = {RN::Admob};
  // A negative index has to be caught as well. The rotation has one entry, so after the reset the
  // request is served by Admob.
  p.rewardedAdCallIndex = -3;
  AdWorld w(p);
  w.Start(false);
  w.ads.script.engineInterstitialReady = w.ads.script.rewardedReady = true;
  sl::debug::LogCapture log;
  w.manager->ShowInterstitial(kPlacement);
  EXPECT_TRUE(w.manager->ShowRewardedVideo(kPlacement));
  EXPECT_EQ(w.Take(), (Calls{"engine.show default", "rewarded.show"}));
  // The index was reset to 0 and then moved on by the request, which gives 1. The rewarded
  // rotation has a single entry, so its index goes from 0 back to 0.
  EXPECT_EQ(w.manager->adPlaceholdersList[kPlacement].interstitialAdCallIndex, 1);
  EXPECT_EQ(w.manager->adPlaceholdersList[kPlacement].rewardedAdCallIndex, 0);
  EXPECT_TRUE(log.ContainsFragment("interstitialAdCallIndex of placement 4 was outside its rotation"));
  EXPECT_TRUE(log.ContainsFragment("rewardedAdCallIndex of placement 4 was outside its rotation"));
}

// ---------------------------------------------------------------- completion reports

TEST(AdsManagerRewarded, EngineResultsAreReportedWithTheirLines) {
  const struct {
    sl::ads::ShowResult result;
    Calls lines;
    int completions;
  } cases[] = {
      {sl::ads::ShowResult::Failed, {"Ad failed"}, 0},
      {sl::ads::ShowResult::Skipped, {"Ad Skipped"}, 0},
      {sl::ads::ShowResult::Finished, {"Reward Given", "Ad Finished. Rewarding player..."}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sl::ads::ToString(c.result));
    AdPlaceholder p;
    p.rewardedAds = {RN::EngineAds};
    AdWorld w(p);
    w.Start(true);
    int completions = 0;
    // Counts how often the manager announces a completed video. Of the three results, Finished
    // alone may raise it, and exactly once.
    w.manager->onRewardedVideoCompleted.AddListener([&] { ++completions; });
    w.ads.script.engineRewardedReady = true;
    sl::debug::LogCapture log;
    ASSERT_TRUE(w.manager->ShowRewardedVideo(kPlacement));
    EXPECT_EQ(log.Lines(), Calls{"rewardedvideo"});
    // Drops the "rewardedvideo" line written by the request, so the comparison below sees just the
    // lines of the report.
    log.Clear();
    // Checked first because calling an empty std::function throws. The script keeps the options of
    // the latest engine show, and the test plays the service by calling back with each result.
    ASSERT_TRUE(w.ads.script.lastEngineShow.resultCallback);
    w.ads.script.lastEngineShow.resultCallback(c.result);
    EXPECT_EQ(log.Lines(), c.lines);
    EXPECT_EQ(completions, c.completions);
  }
}

TEST(AdsManagerRewarded, MobileEventsWriteTheirLinesAndLoadNothing) {
  using Raise = std::function<void(sl::ads::RewardedVideoAd&)>;
  const struct {
    const char* name;
    Raise raise;
    Calls lines;
  } cases[] = {
      {"loaded", [](auto& v) { v.onAdLoaded.Invoke(); }, {"HandleRewardBasedVideoLoaded event received"}},
      {"failed to load",
       [](auto& v) { v.onAdFailedToLoad.Invoke("No fill"); },
       {"HandleRewardBasedVideoFailedToLoad event received with message: No fill"}},
      {"opening", [](auto& v) { v.onAdOpening.Invoke(); }, {"HandleRewardBasedVideoOpened event received"}},
      {"started", [](auto& v) { v.onAdStarted.Invoke(); }, {"HandleRewardBasedVideoStarted event received"}},
      {"rewarded, whole amount",
       [](auto& v) {
         // The same field carries 2.5 in the next case, yet a whole amount must read "10 coins",
         // without a decimal part.
         v.onAdRewarded.Invoke({"coins", 10});
       },
       {"Reward Given", "HandleRewardBasedVideoRewarded event received for 10 coins"}},
      {"rewarded, fractional amount",
       [](auto& v) {
         v.onAdRewarded.Invoke({"gems", 2.5});
       },
       {"Reward Given", "HandleRewardBasedVideoRewarded event received for 2.5 gems"}},
      {"closed", [](auto& v) { v.onAdClosed.Invoke(); }, {"HandleRewardBasedVideoClosed event received"}},
      {"leaving the application",
       [](auto& v) { v.onAdLeavingApplication.Invoke(); },
       {"HandleRewardBasedVideoLeftApplication event received"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdWorld w;
    w.Start(false);
    w.manager->Initialize(false);  // a second start must not register the handlers again
    // Forgets the calls of the second start, so the last check of the loop sees just what the
    // event itself caused.
    w.Take();
    sl::debug::LogCapture log;
    c.raise(w.ads.mobile.rewarded);
    Calls lines = log.Lines();
    // Keeps lines that begin with "Handle" (rfind from position 0 matches a prefix) and the line
    // "Reward Given"; other log output does not count. Repeats are kept, so handlers registered
    // twice would show up as doubled lines.
    std::erase_if(lines, [](const std::string& l) { return l.rfind("Handle", 0) != 0 && l != "Reward Given"; });
    EXPECT_EQ(lines, c.lines);
    // No event leads to a client call. In particular, closing a video or failing to load one does
    // not start another load; that waits for the next request.
    EXPECT_EQ(w.Take(), kNothing);
  }
}

TEST(AdsManagerRewarded, CompletionSetsTheDebugTextWhenThereIsOne) {
  AdWorld w;
  w.Start(true);
  auto* label = w.engine.CreateObject("DebugText")->AddComponent<sl::Text>();
  w.ads.mobile.rewarded.onAdRewarded.Invoke({"coins", 1});
  EXPECT_EQ(label->text, "Reward Given");

  // Only the object of that name is written; one without a text still gets the log line.
  label->text.clear();
  // From here on the name belongs to a new object without a text component, while the old label is
  // still alive under another name. A report that wrote to any text it could find, or kept the
  // earlier label, would fail the last check.
  label->gameObject.name = "Elsewhere";
  w.engine.CreateObject("DebugText");
  sl::debug::LogCapture log;
  w.manager->AdCallbackhanler(sl::ads::ShowResult::Finished);
  EXPECT_TRUE(log.Contains("Reward Given"));
  EXPECT_EQ(label->text, "");
}

TEST(AdsManagerRewarded, AReportArrivingAfterTheManagerIsGoneIsDropped) {
  AdPlaceholder p;
  p.rewardedAds = {RN::EngineAds};
  AdWorld w(p);
  w.Start(true);
  w.ads.script.engineRewardedReady = true;
  // Leaves a result callback with the engine service, which is still there to be called once the
  // manager is gone.
  ASSERT_TRUE(w.manager->ShowRewardedVideo(kPlacement));
  w.engine.Destroy(&w.manager->gameObject);
  // Runs a frame so that the destruction has taken effect; the assertion below confirms that the
  // manager is gone before the late reports arrive.
  w.run.RunFrames(1);
  ASSERT_EQ(AdsManager::Instance.Get(), nullptr);
  sl::debug::LogCapture log;
  // Both routes are tried: the callback of the pending show and the mobile client's event, whose
  // handlers were registered at start-up. The clients outlive the manager, so neither may reach
  // into the destroyed object, and not even a log line may appear.
  w.ads.script.lastEngineShow.resultCallback(sl::ads::ShowResult::Finished);
  w.ads.mobile.rewarded.onAdRewarded.Invoke({"coins", 1});
  EXPECT_TRUE(log.Lines().empty());
}

// ---------------------------------------------------------------- lifetime and AdsCall

TEST(AdsManagerLifetime, TheFirstManagerStaysAcrossScenesAndCopiesDestroyThemselves) {
  AdWorld w;
  // Shows that the scene was really built. Without this check the test could pass because no copy
  // had ever been made.
  bool menuBuilt = false;
  w.engine.RegisterScene("Menu", 0, [&](sl::Engine& e) {
    menuBuilt = true;
    auto* copy = e.CreateObject("AdsManager (copy)")->AddComponent<AdsManager>();
    copy->Configure(TestSettings());
  });
  // The manager takes the Instance slot as soon as it is added; Initialize has not been called
  // here.
  ASSERT_EQ(AdsManager::Instance.Get(), w.manager);
  w.engine.LoadScene("Menu");
  w.run.RunFrames(2);
  ASSERT_TRUE(menuBuilt);
  EXPECT_EQ(AdsManager::Instance.Get(), w.manager);
  EXPECT_NE(w.engine.FindIncludingInactive("AdsManager"), nullptr);
  // The search includes inactive objects, so a copy that merely switched itself off would still be
  // found and fail the test.
  EXPECT_EQ(w.engine.FindIncludingInactive("AdsManager (copy)"), nullptr);
}

TEST(AdsCallTest, ForwardsToTheManagerAndSkipsWhenThereIsNone) {
  AdPlaceholder p;
  p.interstitialAds = {IN::Admob};
  AdWorld w(p);
  w.Start(false);
  auto* call = w.engine.CreateObject("Button")->AddComponent<AdsCall>();
  w.ads.script.interstitialReady = true;
  call->Addscall(kPlacement);
  call->AddsBanner(8);
  call->BigBannerCall(9);
  EXPECT_EQ(w.Take(), (Calls{"interstitial.show", "banner.load banner-id npa=1", "banner.show banner-id",
                             "banner.load big-id npa=1", "banner.show big-id"}));

  // The AdsCall object stays alive while its manager goes, so the same three calls now have to
  // find no manager and do nothing.
  w.engine.Destroy(&w.manager->gameObject);
  w.run.RunFrames(1);
  // Set again so that an ad is ready whatever the earlier show did to the flag; the silence below
  // then comes from the missing manager.
  w.ads.script.interstitialReady = true;
  call->Addscall(kPlacement);
  call->AddsBanner(8);
  call->BigBannerCall(9);
  EXPECT_EQ(w.Take(), kNothing);
}

}  // namespace
}  // namespace game
