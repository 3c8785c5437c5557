// House ads, the desktop's ad clients: loads complete after the configured real-time delay or fail
// by configuration, requests show their extras in the debug log, and each format draws its panel
// through the interface model and reports what the player did with it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/house_ads.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace sl::ads {
namespace {

using Lines = std::vector<std::string>;

// The waits in the tests below are built around these values: 0.4 s is before a load completes,
// 0.6 s after it, and 1.1 s outlasts the reward countdown.
HouseAdConfig TestConfig() {
  HouseAdConfig c;
  c.loadDelaySeconds = 0.5f;
  c.rewardedSeconds = 1.0f;
  c.rewardType = "coins";
  c.rewardAmount = 3;
  return c;
}

// One extra is enough for most callers; a request with several is built in place.
AdRequest Request(const char* key, const char* value) { return AdRequest::Builder().AddExtra(key, value).Build(); }

// A complete headless engine with the ads installed. Each case makes its own, so loads, panels and
// events of one case cannot reach the next.
struct House {
  explicit House(HouseAdConfig config = TestConfig()) {
    debug::SetEchoToStderr(false);
    engine.AddSystem<UIEventSystem>(engine);
    ads = &engine.AddSystem<HouseAds>(engine, std::move(config));
  }

  // Corners 0 and 2 lie opposite each other, so their midpoint is the centre; it is then converted
  // because the pointer works in screen positions.
  Vector2 Centre(const GameObject& o) const {
    const auto corners = o.GetComponent<UIRect>()->WorldCorners();
    return Canvas::CanvasToScreen(engine, (corners[0] + corners[2]) * 0.5f);
  }
  /// Clicks the centre of the active object of that name (a pointer press and release).
  void Click(const char* name) {
    // A fatal assertion leaves only this helper, not the test that called it, so the checks after
    // a failed click still run.
    GameObject* o = engine.Find(name);
    ASSERT_NE(o, nullptr) << name;
    // The click is booked for the coming frame and takes effect only as frames run, hence the two
    // frames before the caller looks at the result.
    run.Click(run.Frame() + 1, Centre(*o));
    run.RunFrames(2);
  }
  // The object must exist: the lookup is used without a check, so tests assert its presence first.
  Rect CanvasRectOf(const char* name) const {
    const auto corners = engine.Find(name)->GetComponent<UIRect>()->WorldCorners();
    return Rect::MinMax(corners[0], corners[2]);
  }

  // Declared before `engine`, which is bound to the runtime's own engine; members are initialised
  // in this order.
  HeadlessRuntime run;
  Engine& engine = run.GetEngine();
  HouseAds* ads = nullptr;
};

// Records every event of the shared rewarded video.
Lines& Watch(RewardedVideoAd& v, Lines& out) {
  // The listeners write into the caller's list by reference, so the order of its lines is the
  // order in which the events fired.
  v.onAdLoaded.AddListener([&] { out.push_back("loaded"); });
  v.onAdFailedToLoad.AddListener([&](const std::string& m) { out.push_back("failed to load: " + m); });
  v.onAdOpening.AddListener([&] { out.push_back("opening"); });
  v.onAdStarted.AddListener([&] { out.push_back("started"); });
  // The cast makes the amount print as "3"; a floating-point value would print with six decimals.
  v.onAdRewarded.AddListener(
      [&](const Reward& r) { out.push_back("rewarded " + std::to_string(static_cast<int>(r.amount)) + " " + r.type); });
  v.onAdClosed.AddListener([&] { out.push_back("closed"); });
  v.onAdLeavingApplication.AddListener([&] { out.push_back("left"); });
  return out;
}

// ---------------------------------------------------------------- loading

TEST(HouseAdsLoading, LoadsCompleteAfterTheDelayInRealTimeOrFailByConfiguration) {
  // One row per kind of ad: how to make it fail, how to start it, and the log line a failure must
  // leave.
  struct Kind {
    const char* name;
    std::function<void(HouseAdConfig&)> fail;
    // Starts a load and returns how to ask whether it is ready.
    std::function<std::function<bool()>(HouseAds&, std::unique_ptr<InterstitialAd>&)> start;
    const char* failureLine;
  };
  // The interstitial row stores its ad in `keep`, because the returned question holds a plain
  // pointer to it. The other rows ask objects that belong to the house and leave `keep` empty.
  const Kind kinds[] = {
      {"interstitial", [](HouseAdConfig& c) { c.failInterstitials = true; },
       [](HouseAds& h, std::unique_ptr<InterstitialAd>& keep) {
         keep = h.Mobile().CreateInterstitial("int-unit");
         keep->LoadAd(Request("npa", "1"));
         InterstitialAd* i = keep.get();
         return std::function<bool()>([i] { return i->IsLoaded(); });
       },
       "house ads: interstitial int-unit failed to load (no fill)"},
      {"rewarded video", [](HouseAdConfig& c) { c.failRewardedVideos = true; },
       [](HouseAds& h, std::unique_ptr<InterstitialAd>&) {
         h.Mobile().RewardedVideo().LoadAd(AdRequest(), "rv-unit");
         RewardedVideoAd* v = &h.Mobile().RewardedVideo();
         return std::function<bool()>([v] { return v->IsLoaded(); });
       },
       "house ads: rewarded video rv-unit failed to load (no fill)"},
      {"engine default placement", [](HouseAdConfig& c) { c.failEngineAds = true; },
       [](HouseAds& h, std::unique_ptr<InterstitialAd>&) {
         // The service has no load call in this test: initialising it is what starts loading the
         // placements.
         h.Service().Initialize("game", false);
         EngineAdService* s = &h.Service();
         return std::function<bool()>([s] { return s->IsReady(EngineAdService::kDefaultPlacement); });
       },
       "house ads: engine default placement has no ad (no fill)"},
      {"engine rewarded placement", [](HouseAdConfig& c) { c.failEngineAds = true; },
       [](HouseAds& h, std::unique_ptr<InterstitialAd>&) {
         h.Service().Initialize("game", false);
         EngineAdService* s = &h.Service();
         return std::function<bool()>([s] { return s->IsReady("rewardedVideo"); });
       },
       "house ads: engine placement \"rewardedVideo\" has no ad (no fill)"},
  };
  for (const Kind& k : kinds) {
    // Running each row both ways shows that the failure line appears when the failure is
    // configured and stays away otherwise.
    for (bool failing : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (failing ? ", set to fail" : ""));
      HouseAdConfig config = TestConfig();
      if (failing) k.fail(config);
      House h(config);
      debug::LogCapture log;
      // Ads load inside the platform in real time, also while the game is paused (and game time
      // has fallen behind).
      h.engine.SetTimeScale(0);
      // This second passes in real time only, so a load timed by the stopped game clock would
      // never become ready below.
      h.run.RunSeconds(1.0);
      std::unique_ptr<InterstitialAd> keep;
      const auto ready = k.start(*h.ads, keep);
      // At 0.4 s the 0.5 s delay is still running; the next wait brings the total to 0.6 s, just
      // past it.
      h.run.RunSeconds(0.4);
      EXPECT_FALSE(ready());
      h.run.RunSeconds(0.2);
      EXPECT_EQ(ready(), !failing);
      // The same flag decides both checks: a load either becomes ready without the line or stays
      // unready with it.
      EXPECT_EQ(log.Contains(k.failureLine), failing);
    }
  }
}

// The whole log is compared, so an extra or reordered line fails too. No time runs here, which
// leaves just the lines written when a load starts.
TEST(HouseAdsLoading, RequestExtrasAreWrittenToTheDebugLog) {
  House h;
  debug::LogCapture log;
  auto interstitial = h.ads->Mobile().CreateInterstitial("int-unit");
  interstitial->LoadAd(Request("npa", "1"));
  auto banner = h.ads->Mobile().CreateBannerView("banner-unit", AdSize::Banner, AdPosition::Top);
  banner->LoadAd(Request("color_bg", "9B30FF"));
  auto big = h.ads->Mobile().CreateBannerView("big-unit", AdSize::MediumRectangle, AdPosition::BottomRight);
  // Added in the opposite order to the one expected below: extras are printed sorted by key, not
  // as they were added.
  big->LoadAd(AdRequest::Builder().AddExtra("npa", "1").AddExtra("color_bg", "9B30FF").Build());
  h.ads->Mobile().RewardedVideo().LoadAd(AdRequest(), "rv-unit");
  EXPECT_EQ(log.Lines(), (Lines{
                             "house ads: interstitial int-unit loading, extras: npa=1",
                             "house ads: banner banner-unit (320x50, top) loading, extras: color_bg=9B30FF",
                             "house ads: medium rectangle big-unit (300x250, bottom-right) loading, extras: "
                             "color_bg=9B30FF, npa=1",
                             "house ads: rewarded video rv-unit loading, extras: none",
                         }));
}

// The first load would be due at 0.5 s. The second starts at 0.3 s and moves that to 0.8 s, so the
// checks at 0.6 s and 0.9 s fall on either side of it.
TEST(HouseAdsLoading, ANewerLoadReplacesAPendingOne) {
  // Each kind: start a load, and ask whether it is loaded.
  struct Loader {
    std::function<void()> load;
    std::function<bool()> loaded;
  };
  const struct {
    const char* name;
    std::function<Loader(House&, std::unique_ptr<InterstitialAd>&)> make;
    Lines rewardedEvents;  // one loaded event for the replaced load, not two
  } kinds[] = {
      {"interstitial",
       [](House& h, std::unique_ptr<InterstitialAd>& keep) {
         keep = h.ads->Mobile().CreateInterstitial("int-unit");
         InterstitialAd* i = keep.get();
         return Loader{[i] { i->LoadAd(AdRequest()); }, [i] { return i->IsLoaded(); }};
       },
       {}},
      {"rewarded video",
       [](House& h, std::unique_ptr<InterstitialAd>&) {
         RewardedVideoAd* v = &h.ads->Mobile().RewardedVideo();
         return Loader{[v] { v->LoadAd(AdRequest(), "rv-unit"); }, [v] { return v->IsLoaded(); }};
       },
       {"loaded"}},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    House h;
    Lines events;
    // The rewarded video is watched for both kinds; in the interstitial case it must stay silent,
    // so that row expects no events.
    Watch(h.ads->Mobile().RewardedVideo(), events);
    std::unique_ptr<InterstitialAd> keep;
    const Loader l = k.make(h, keep);
    l.load();
    h.run.RunSeconds(0.3);
    l.load();
    h.run.RunSeconds(0.3);  // the first load would have completed here
    EXPECT_FALSE(l.loaded());
    h.run.RunSeconds(0.3);
    EXPECT_TRUE(l.loaded());
    // Catches a replaced load that still reports its completion, which the ready checks alone
    // would miss.
    EXPECT_EQ(events, k.rewardedEvents);
  }
}

// ---------------------------------------------------------------- interstitials

TEST(HouseAdsInterstitial, AFullScreenPanelAboveTheGameThatThePlayerCloses) {
  House h;
  // An empty scene to switch to later, while the ad is open.
  h.engine.RegisterScene("Next", 1, [](Engine&) {});
  // A game button under the middle of the screen must not get the clicks meant for the ad.
  GameObject* gameCanvas = h.engine.CreateObject("GameCanvas");
  // A high order on the game's canvas makes the later check meaningful: the ad's canvas has to
  // exceed 100 to lie on top.
  gameCanvas->AddComponent<Canvas>()->sortOrder = 100;
  GameObject* below = h.engine.CreateObject("GameButton", gameCanvas);
  // The button fills the screen, so a click that got through the ad anywhere would be counted.
  below->AddComponent<UIRect>()->StretchToParent();
  below->AddComponent<Image>();
  int gameClicks = 0;
  below->AddComponent<Button>()->onClick.AddListener([&] { ++gameClicks; });

  auto interstitial = h.ads->Mobile().CreateInterstitial("int-unit");
  interstitial->Show();  // nothing loaded yet: nothing to show
  EXPECT_EQ(h.engine.Find("HouseInterstitial"), nullptr);
  interstitial->LoadAd(AdRequest());
  h.run.RunSeconds(0.6);
  ASSERT_TRUE(interstitial->IsLoaded());
  debug::LogCapture log;
  interstitial->Show();
  // Showing consumes the loaded ad, so another show needs another load.
  EXPECT_FALSE(interstitial->IsLoaded());  // used up
  GameObject* panel = h.engine.Find("HouseInterstitial");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(h.CanvasRectOf("HouseInterstitial"), Canvas::CanvasRect(h.engine));
  GameObject& canvas = panel->transform.Root().gameObject;
  EXPECT_EQ(canvas.name, HouseAds::kCanvasName);
  EXPECT_GT(canvas.GetComponent<Canvas>()->sortOrder, 100);

  // Aims at the middle of the panel, away from its close button, to show that the panel takes the
  // click without closing or passing it on.
  h.run.Click(h.run.Frame() + 1, h.Centre(*panel));
  h.run.RunFrames(2);
  EXPECT_NE(h.engine.Find("HouseInterstitial"), nullptr);  // clicking the ad itself does not close it
  EXPECT_EQ(gameClicks, 0);

  h.engine.LoadScene("Next");  // the ad stays up across a scene load
  // The scene change needs a frame to happen before the panel is looked up again.
  h.run.RunFrames(1);
  ASSERT_NE(h.engine.Find("HouseInterstitial"), nullptr);
  h.Click("Close");
  EXPECT_EQ(h.engine.Find("HouseInterstitial"), nullptr);
  EXPECT_TRUE(log.Contains("house ads: interstitial int-unit shown"));
  EXPECT_TRUE(log.Contains("house ads: interstitial int-unit closed"));
}

// ---------------------------------------------------------------- banners

TEST(HouseAdsBanner, DrawnAtItsPlaceWhileShownAndLoaded) {
  // The y axis points up, so the top banner sits at 576 − 50 = 526 and is centred at (1024 − 320)
  // / 2 = 352. The rectangle's right edge is at 724 + 300 = 1024.
  const struct {
    AdSize size;
    AdPosition position;
    const char* object;
    Rect expected;  // canvas units on the 1024 × 576 headless screen
  } cases[] = {
      {AdSize::Banner, AdPosition::Top, "HouseBanner", {352, 526, 320, 50}},
      {AdSize::MediumRectangle, AdPosition::BottomRight, "HouseMediumRectangle", {724, 216, 300, 250}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    House h;
    auto view = h.ads->Mobile().CreateBannerView("unit", c.size, c.position);
    view->Show();
    // Showing before loading is allowed: the wish is remembered, and the banner appears once its
    // ad has arrived.
    EXPECT_EQ(h.engine.Find(c.object), nullptr);  // shown but nothing loaded yet
    view->LoadAd(AdRequest());
    h.run.RunSeconds(0.6);
    ASSERT_NE(h.engine.Find(c.object), nullptr);
    EXPECT_EQ(h.CanvasRectOf(c.object), c.expected);

    view->Hide();
    // Hiding works at once, without a frame in between.
    EXPECT_EQ(h.engine.Find(c.object), nullptr);
    view->LoadAd(AdRequest());  // a fresh ad loads while hidden...
    h.run.RunSeconds(0.6);
    EXPECT_EQ(h.engine.Find(c.object), nullptr);  // ...and stays hidden
    view->Show();
    EXPECT_NE(h.engine.Find(c.object), nullptr);

    view.reset();  // the game dropped the view: its ad goes with it
    // Frames have to run before the object is gone. The search includes inactive objects, since a
    // banner left behind but hidden would escape the plain one.
    h.run.RunFrames(2);
    EXPECT_EQ(h.engine.FindIncludingInactive(c.object), nullptr);
  }
}

// The interstitial is opened first on purpose: a banner simply added as the newest child would be
// drawn over it.
TEST(HouseAdsBanner, ABannerShownUnderAnOpenInterstitialIsDrawnUnderIt) {
  House h;
  auto interstitial = h.ads->Mobile().CreateInterstitial("unit");
  interstitial->LoadAd(AdRequest());
  h.run.RunSeconds(0.6);
  interstitial->Show();
  auto banner = h.ads->Mobile().CreateBannerView("unit", AdSize::Banner, AdPosition::Top);
  banner->LoadAd(AdRequest());
  banner->Show();
  // The banner was shown while still loading, so its object appears during this wait.
  h.run.RunSeconds(0.6);
  const GameObject* full = h.engine.Find("HouseInterstitial");
  const GameObject* strip = h.engine.Find("HouseBanner");
  ASSERT_NE(full, nullptr);
  ASSERT_NE(strip, nullptr);
  // Sibling positions can be compared only under one parent, so this has to hold before the order
  // is checked.
  ASSERT_EQ(full->transform.Parent(), strip->transform.Parent());
  EXPECT_LT(strip->transform.SiblingIndex(), full->transform.SiblingIndex()) << "drawn first, so covered";
}

// Waits twice the load delay and searches inactive objects as well, so a banner created but kept
// hidden would also fail the test.
TEST(HouseAdsBanner, AFailingBannerIsNeverDrawn) {
  HouseAdConfig config = TestConfig();
  config.failBanners = true;
  House h(config);
  auto view = h.ads->Mobile().CreateBannerView("unit", AdSize::Banner, AdPosition::Top);
  view->LoadAd(AdRequest());
  view->Show();
  h.run.RunSeconds(1.0);
  EXPECT_EQ(h.engine.FindIncludingInactive("HouseBanner"), nullptr);
}

// ---------------------------------------------------------------- rewarded panels

// What the player does with a rewarded panel, once it is up.
struct Answer {
  // Named so that a failure in a loop tells which answer was being played.
  const char* name;
  std::function<void(House&)> act;
};

// The order matters: both rewarded tests pair these rows by index with their own expected results,
// so a new answer needs a new row in each of them.
const Answer kAnswers[] = {
    {"finished after the countdown",
     [](House& h) {
       // Just past the one-second countdown, when the button can be pressed.
       h.run.RunSeconds(1.1);
       h.Click("Finished");
     }},
    {"skipped", [](House& h) { h.Click("Skip"); }},
    {"finished pressed too early, then skipped",
     [](House& h) {
       // The early press must change nothing; the panel has to be still open for the skip that
       // follows.
       h.Click("Finished");
       h.Click("Skip");
     }},
    {"panel destroyed without an answer",
     [](House& h) {
       // Stands for a panel that disappears from outside. The frames afterwards give the ad time
       // to notice and report it.
       h.engine.Destroy(h.engine.Find("HouseRewarded"));
       h.run.RunFrames(2);
     }},
};

TEST(HouseAdsRewarded, ThePhoneStyleVideoReportsWhatThePlayerDid) {
  // Only the finished countdown earns the reward, and each ending closes the video, even the
  // destroyed panel.
  const Lines expected[] = {
      {"opening", "started", "rewarded 3 coins", "closed"},
      {"opening", "started", "closed"},
      {"opening", "started", "closed"},
      {"opening", "started", "closed"},
  };
  for (std::size_t i = 0; i < std::size(kAnswers); ++i) {
    SCOPED_TRACE(kAnswers[i].name);
    House h;
    RewardedVideoAd& video = h.ads->Mobile().RewardedVideo();
    video.LoadAd(AdRequest(), "rv-unit");
    h.run.RunSeconds(0.6);
    Lines events;
    // Watching begins after the load is complete, which is why no "loaded" line is expected.
    Watch(video, events);
    video.Show();
    EXPECT_FALSE(video.IsLoaded());
    kAnswers[i].act(h);
    EXPECT_EQ(events, expected[i]);
    EXPECT_EQ(h.engine.Find("HouseRewarded"), nullptr);
    video.Show();  // used up: a second show shows nothing
    EXPECT_EQ(h.engine.Find("HouseRewarded"), nullptr);
  }
}

TEST(HouseAdsRewarded, TheEngineServiceReportsWhatThePlayerDid) {
  // Unlike the video, the service tells a vanished panel apart from a skipped one and reports it
  // as failed. One entry per row also means the callback must run exactly once.
  const std::vector<ShowResult> expected[] = {
      {ShowResult::Finished},
      {ShowResult::Skipped},
      {ShowResult::Skipped},
      {ShowResult::Failed},
  };
  for (std::size_t i = 0; i < std::size(kAnswers); ++i) {
    SCOPED_TRACE(kAnswers[i].name);
    House h;
    EngineAdService& service = h.ads->Service();
    service.Initialize("game", false);
    h.run.RunSeconds(0.6);
    ASSERT_TRUE(service.IsReady("rewardedVideo"));
    std::vector<ShowResult> results;
    service.Show("rewardedVideo", {[&](ShowResult r) { results.push_back(r); }});
    // The placement is empty from the moment its ad is shown, and it fills again later without
    // another call.
    EXPECT_FALSE(service.IsReady("rewardedVideo"));
    kAnswers[i].act(h);
    EXPECT_EQ(results, expected[i]);
    h.run.RunSeconds(0.6);  // the service loads the placement's next ad by itself
    EXPECT_TRUE(service.IsReady("rewardedVideo"));
  }
}

TEST(HouseAdsRewarded, TheCountdownGatesTheFinishedButton) {
  HouseAdConfig config = TestConfig();
  // Two seconds instead of one, so that the countdown text can be seen to change on the way.
  config.rewardedSeconds = 2;
  House h(config);
  h.ads->Service().Initialize("game", false);
  h.run.RunSeconds(0.6);
  h.ads->Service().Show("rewardedVideo", {});
  // Both helpers look their object up again at each call, so they read the current state of the
  // open panel.
  auto text = [&] { return h.engine.Find("Countdown")->GetComponent<Text>()->text; };
  auto finishable = [&] { return h.engine.Find("Finished")->GetComponent<Button>()->IsInteractable(); };
  EXPECT_EQ(text(), "Reward in 2");
  EXPECT_FALSE(finishable());
  h.engine.SetTimeScale(0);  // real time: the countdown runs on while the game is paused
  // After 1.2 s there are 0.8 s left, shown rounded up as 1. The next wait brings the total to 2.1
  // s, past the end.
  h.run.RunSeconds(1.2);
  EXPECT_EQ(text(), "Reward in 1");
  EXPECT_FALSE(finishable());
  h.run.RunSeconds(0.9);
  EXPECT_EQ(text(), "Reward ready");
  EXPECT_TRUE(finishable());
}

TEST(HouseAdsEngineService, DefaultPlacementAndShowsThatCannotStart) {
  House h;
  EngineAdService& service = h.ads->Service();
  std::vector<ShowResult> results;
  // The same options serve both shows; they write into `results`, which is cleared in between.
  auto record = ShowOptions{[&](ShowResult r) { results.push_back(r); }};

  EXPECT_FALSE(service.IsInitialized());
  // The result arrives on a later frame, not inside the call, so a caller is not called back while
  // it is still in Show.
  service.Show(EngineAdService::kDefaultPlacement, record);  // not started: fails, after the call
  EXPECT_TRUE(results.empty());
  h.run.RunFrames(1);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});

  service.Initialize("game", false);
  EXPECT_TRUE(service.IsInitialized());
  h.run.RunSeconds(0.6);
  // Asked after the load delay has passed, so the answer comes from the unknown name and not from
  // a load still running.
  EXPECT_FALSE(service.IsReady("unknownPlacement"));
  results.clear();
  service.Show(EngineAdService::kDefaultPlacement, record);
  // The default placement uses the interstitial panel, which has no countdown or skip: closing it
  // counts as finished.
  ASSERT_NE(h.engine.Find("HouseInterstitial"), nullptr);
  h.Click("Close");
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Finished});
}

}  // namespace
}  // namespace sl::ads
