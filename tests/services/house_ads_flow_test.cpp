// The ad manager on the desktop: the shipped settings, house ads as both clients, and the player
// clicking through the panels in a headless run.

#include <gtest/gtest.h>

#include <string>

#include "game_data/ad_settings.h"
#include "platform/ads/house_ads.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "platform/ui/ui.h"
#include "services/ads_manager.h"

namespace game {
namespace {

// Members are built in declaration order: the store before the runtime, so that it outlives the
// engine holding its pointer, and the runtime before the engine reference taken from it. The
// constructor body then wires them together.
struct Desktop {
  Desktop() {
    sl::debug::SetEchoToStderr(false);
    engine.SetStore(&store);
    engine.AddSystem<sl::UIEventSystem>(engine);
    // Short, fixed times let the tests step past them exactly: running 0.6 s covers the 0.5 s
    // load, and 1.1 s covers the 1.0 s video. They must be set before the house ads are installed
    // with these settings.
    settings.houseAds.loadDelaySeconds = 0.5f;
    settings.houseAds.rewardedSeconds = 1.0f;
    sl::ads::InstallHouseAds(engine, settings.houseAds);
    manager = engine.CreateObject("AdsManager")->AddComponent<AdsManager>();
    manager->Configure(settings);
  }

  // Presses a named button as a player would, through screen coordinates and the UI event system,
  // not by calling its handler.
  void Click(const char* name) {
    sl::GameObject* o = engine.Find(name);
    // In a helper, ASSERT leaves just this function. The calling test continues, so its own checks
    // must still notice that nothing was clicked.
    ASSERT_NE(o, nullptr) << name;
    const auto corners = o->GetComponent<sl::UIRect>()->WorldCorners();
    // The mean of two opposite corners is the centre: (0,0) and (100,40) give (50,20). The click
    // is scheduled for the next frame, and the two frames run afterwards let it take effect before
    // the caller checks.
    run.Click(run.Frame() + 1, sl::Canvas::CanvasToScreen(engine, (corners[0] + corners[2]) * 0.5f));
    run.RunFrames(2);
  }

  AdSettings settings = LoadAdSettings(SL_ASSET_DIR "/ads.json");
  sl::MemoryStore store;
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  AdsManager* manager = nullptr;
};

TEST(AdsOnTheDesktop, ConsentExtrasReachTheHouseClientsAndTheirLog) {
  const struct {
    bool consent;
    std::string extras;
  } answers[] = {{true, "color_bg=9B30FF"}, {false, "npa=1"}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.extras);
    // A new desktop for each answer keeps the ads and extras of one consent choice out of the
    // next.
    Desktop d;
    // The capture starts before Initialize, because the interstitial and rewarded video requests
    // it looks for are not asked for explicitly below.
    sl::debug::LogCapture log;
    d.manager->Initialize(a.consent);
    d.manager->ShowBanner(8);
    d.manager->ShowBigBanner(9);
    d.run.RunSeconds(0.6);
    EXPECT_TRUE(
        log.Contains("house ads: interstitial " + d.settings.AdmobInterstitialId + " loading, extras: " + a.extras));
    EXPECT_TRUE(
        log.Contains("house ads: banner " + d.settings.AdmobBannerId + " (320x50, top) loading, extras: " + a.extras));
    EXPECT_TRUE(log.Contains("house ads: medium rectangle " + d.settings.AdmobBigBannerId +
                             " (300x250, bottom-right) loading, extras: " + a.extras));
    // The rewarded video is requested without extras for both consent answers, unlike the other
    // three formats.
    EXPECT_TRUE(
        log.Contains("house ads: rewarded video " + d.settings.AdmobRewardedVideoId + " loading, extras: none"));
    EXPECT_NE(d.engine.Find("HouseBanner"), nullptr);
    EXPECT_NE(d.engine.Find("HouseMediumRectangle"), nullptr);
    d.manager->HideBanner();
    d.manager->HideBigBanner();
    // No frame is run between hiding and looking, so the overlays must be gone from Find at once.
    EXPECT_EQ(d.engine.Find("HouseBanner"), nullptr);
    EXPECT_EQ(d.engine.Find("HouseMediumRectangle"), nullptr);
  }
}

TEST(AdsOnTheDesktop, ThePlayerClosesInterstitialsAndWatchesRewardedVideos) {
  Desktop d;
  d.manager->Initialize(false);
  d.run.RunSeconds(0.6);
  int rewards = 0;
  // Counts rewards through the manager's own event, independently of the log lines checked below.
  d.manager->onRewardedVideoCompleted.AddListener([&] { ++rewards; });

  d.manager->ShowInterstitial(3);  // the pause placement
  ASSERT_NE(d.engine.Find("HouseInterstitial"), nullptr);
  d.Click("Close");
  EXPECT_EQ(d.engine.Find("HouseInterstitial"), nullptr);

  // Placement 6 rotates Admob, then EngineAds: one watched to the end, one skipped.
  sl::debug::LogCapture log;
  ASSERT_TRUE(d.manager->ShowRewardedVideo(6));
  // The video lasts 1.0 s here, so after 1.1 s it has ended and its "Finished" button can be
  // clicked.
  d.run.RunSeconds(1.1);
  d.Click("Finished");
  EXPECT_TRUE(log.Contains("Reward Given"));
  EXPECT_TRUE(log.Contains("HandleRewardBasedVideoRewarded event received for 1 coins"));
  EXPECT_TRUE(log.Contains("HandleRewardBasedVideoClosed event received"));
  EXPECT_EQ(rewards, 1);

  log.Clear();
  ASSERT_TRUE(d.manager->ShowRewardedVideo(6));
  // Clicked without letting the video's time pass. The reward count must stay at 1, left over from
  // the first video.
  d.Click("Skip");
  EXPECT_TRUE(log.Contains("Ad Skipped"));
  EXPECT_FALSE(log.Contains("Reward Given"));
  EXPECT_EQ(rewards, 1);

  // The Admob video was used up and is not reloaded until asked: this request reloads it and
  // falls back to the engine service, whose placement has loaded its next ad meanwhile.
  d.run.RunSeconds(0.6);
  log.Clear();
  // The rotation is back at Admob, whose video is not ready, yet the request still returns true
  // because the other service shows an ad in its place.
  ASSERT_TRUE(d.manager->ShowRewardedVideo(6));
  EXPECT_TRUE(log.Contains("house ads: rewarded video " + d.settings.AdmobRewardedVideoId + " loading, extras: none"));
  EXPECT_TRUE(log.Contains("house ads: engine placement \"rewardedVideo\" shown"));
}

TEST(AdsOnTheDesktop, TheNoAdsSwitchKeepsTheScreenClearButNotRewardedVideos) {
  Desktop d;
  // A stored 1 switches ads off, despite the key's name. It is set before Initialize so that the
  // manager starts with it.
  d.store.SetInt("ShowAds", 1);
  d.manager->Initialize(true);
  d.run.RunSeconds(0.6);
  for (int placement = 0; placement < 10; ++placement) {
    d.manager->ShowInterstitial(placement);
    d.manager->ShowBanner(placement);
    d.manager->ShowBigBanner(placement);
  }
  // Waits past the 0.5 s load delay, so an overlay that appears only once its ad has loaded would
  // also be caught.
  d.run.RunSeconds(0.6);
  // Inactive objects are searched too, since a hidden overlay would otherwise pass as absent.
  for (const char* overlay : {"HouseInterstitial", "HouseBanner", "HouseMediumRectangle"})
    EXPECT_EQ(d.engine.FindIncludingInactive(overlay), nullptr) << overlay;
  // Rewarded videos are exempt from the switch: the request succeeds and its overlay appears.
  EXPECT_TRUE(d.manager->ShowRewardedVideo(6));
  EXPECT_NE(d.engine.Find("HouseRewarded"), nullptr);
}

}  // namespace
}  // namespace game
