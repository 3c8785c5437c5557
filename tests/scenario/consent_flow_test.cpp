// The start-up scene's consent dialog over the game's real scenes and scripted ad clients: the
// first start waits for an answer with time stopped and no ad client started; each answer's keys,
// stored values, request extras and time scale; what the next start does with each answer; the
// privacy link; and a direct race start without the dialog.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/play.h"
#include "game_data/ad_settings.h"
#include "menu/links/menu_links.h"
#include "menu/main_menu_controller.h"
#include "menu/scene_loading.h"
#include "platform/analytics/analytics_clients.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "race_ui/session_statics.h"
#include "scenario/scenario_support.h"
#include "scenes/scenes.h"
#include "services/ads_manager.h"
#include "services/analytics.h"
#include "services/consent_and_rating.h"
#include "services/scripted_ads.h"

namespace game {
namespace {

using Calls = std::vector<std::string>;
// Index into `adPlaceholdersList`, which the `StartWorld` constructor sizes to
// `kMinimumAdPlacements`, so it has to stay below that number.
constexpr int kBannerPlacement = 8;

// One object stands in for both analytics interfaces, so their events land in a single list in the
// order they were logged. The three-argument overload keeps the event name and drops the other two
// values.
struct EventRecorder : sl::analytics::CustomEventClient, sl::analytics::ProgressionClient {
  std::vector<std::string> events;
  void LogEvent(std::string_view name) override { events.emplace_back(name); }
  void LogEvent(std::string_view name, std::string_view, std::string_view) override { events.emplace_back(name); }
};

// The engine takes ownership of the opener, so the opened addresses go to a vector outside it,
// where a test can read them. That vector must outlive the opener.
struct RecordingOpener : sl::AddressOpener {
  explicit RecordingOpener(std::vector<std::string>& out) : opened(out) {}
  void Open(const std::string& address) override { opened.push_back(address); }
  std::vector<std::string>& opened;
};

// What the start-up scene and the menu it hands over to leave in statics.
void ResetStatics() {
  // Statics survive the end of a `StartWorld`, and one test process builds several. Without this
  // reset a later run would begin with the flags and instance pointers of an earlier one.
  MainMenuStatics::DirectLS = false;
  MainMenuStatics::isSecondLoad = false;
  MainMenuStatics::currentLevel = 0;
  MainMenuStatics::opponentName.clear();
  GameManager::RatePopUpCounter = 0;
  GameManager::DontShowPop = false;
  MainMenuController::MMC = nullptr;
  exit::instanc = nullptr;
  AdsManager::Instance = nullptr;
  SC_Manager::SC_Instance = nullptr;
  SC_Manager::ShowRateUs = true;
  AdsManager::userConsent = false;
}

// One run of the application over `store`: the installed ad manager (not started), the scenes.
struct StartWorld {
  // The statics are reset before the ad manager and scenes are created, so the reset cannot wipe
  // what those set up. The store is passed in rather than owned, which lets a second world start
  // from what the first one saved.
  explicit StartWorld(sl::MemoryStore& s) : store(s) {
    sl::debug::SetEchoToStderr(false);
    ResetStatics();
    engine.SetStore(&store);
    engine.AddSystem<sl::ads::AdClients>(ads.mobile, ads.engine);
    engine.AddSystem<Analytics>(analytics, analytics);
    engine.SetAddressOpener(std::make_unique<RecordingOpener>(opened));
    AdSettings settings;
    settings.AdmobAppId = "app-id";
    settings.AdmobInterstitialId = "int-id";
    settings.AdmobBannerId = "banner-id";
    settings.AdmobBigBannerId = "big-id";
    settings.AdmobRewardedVideoId = "rv-id";
    // The list must be resized before the next line indexes it.
    settings.adPlaceholdersList.resize(kMinimumAdPlacements);
    settings.adPlaceholdersList[kBannerPlacement].bannerAd = BannerAdNetwork::Admob;
    engine.CreateObject("AdsManager")->AddComponent<AdsManager>()->Configure(settings);
    // Works on a copy of the shipped content, so the test address set below does not leak into the
    // shared object.
    auto content = std::make_shared<GameplayContent>(*testing::ShippedContent());
    content->links.privacyPolicy = "https://example.org/privacy";
    RegisterScenes(engine, std::move(content));
  }
  // Quits while the ad clients, recorder and log still exist, then clears the statics so that no
  // pointer to an object of this run remains for the next world.
  ~StartWorld() {
    run.Quit();
    ResetStatics();
  }
  // The engine refers to members of this object, and `engine` itself is a reference into `run`; a
  // copy would still point at the original.
  StartWorld(const StartWorld&) = delete;
  StartWorld& operator=(const StartWorld&) = delete;

  /// The application's first scene, with a few frames run.
  void Begin() {
    engine.LoadScene(kFirstScene);
    run.RunFrames(10);
  }
  // The key is scheduled for the coming frame, so it takes effect during the five frames run here
  // and not at the call itself.
  void Tap(sl::Key key) {
    run.TapKey(run.Frame() + 1, key);
    run.RunFrames(5);
  }
  // The search includes inactive objects, so a dialog that is hidden and one that does not exist
  // both give false.
  bool DialogShown() {
    sl::GameObject* o = engine.FindIncludingInactive("ConsentDialog");
    return o && o->ActiveInHierarchy();
  }
  // Hands over the recorded calls and leaves the list empty, so a check sees just what happened
  // since the previous `Take`.
  Calls Take() { return std::exchange(ads.script.calls, {}); }
  /// The extras of the first interstitial load among `calls`, or "" when there is none.
  static std::string InterstitialExtras(const Calls& calls) {
    // The prefix, with its trailing space, is 18 characters long, so "interstitial.load npa=1"
    // yields "npa=1". A load without extras gives "" too, the same as no load at all.
    for (const std::string& c : calls)
      if (c.rfind("interstitial.load ", 0) == 0) return c.substr(18);
    return "";
  }

  sl::MemoryStore& store;
  testing::ScriptedAds ads;
  EventRecorder analytics;
  std::vector<std::string> opened;
  sl::debug::LogCapture log;
  // Declared after the clients, recorder, address list and log, so it is destroyed before them.
  // `engine` must follow it, being initialised from it.
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
};

TEST(Consent, FirstStartWaitsForAnAnswerWithTimeStoppedAndNoAds) {
  sl::MemoryStore store;
  StartWorld w(store);
  w.Begin();
  ASSERT_TRUE(w.DialogShown());
  EXPECT_EQ(w.engine.TimeScale(), 0);
  const double gameTime = w.engine.Time().time;
  w.run.RunFrames(600);
  EXPECT_EQ(w.engine.Time().time, gameTime) << "scaled time stands still behind the dialog";
  EXPECT_EQ(w.engine.ActiveSceneName(), kFirstScene) << "nothing moves on before the answer";
  EXPECT_EQ(w.Take(), Calls{}) << "no ad client is started before the answer";
  AdsManager::Instance->ShowInterstitial(4);
  AdsManager::Instance->ShowBanner(kBannerPlacement);
  EXPECT_EQ(w.Take(), Calls{}) << "requests before the answer reach no client";
  EXPECT_TRUE(w.log.Contains("Initailizing start called..."));
  // Showing the dialog must not write the key by itself.
  EXPECT_FALSE(store.HasKey(keys::ShowConsent));
}

TEST(Consent, EachAnswerStoresStartsTheAdsAndLetsTimeRun) {
  const struct {
    const char* name;
    sl::Key key;
    // -1 is also the default passed to `GetInt`, so one comparison covers both a stored value and
    // a missing key. Decline stores a refusal but leaves `ShowConsent` absent.
    int showConsent;  // -1: still absent
    int setConsent;
    const char* extras;
    const char* line;
  } cases[] = {
      {"yes", sl::Key::Y, 1, 1, "color_bg=9B30FF", "Consent: Yes pressed Consent Given 1"},
      {"no", sl::Key::N, 1, 0, "npa=1", "Consent: No pressed Consent Given 0"},
      {"decline", sl::Key::D, -1, 0, "npa=1", "Consent: Decline pressed Consent Given 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store per case, so the previous answer cannot suppress the dialog.
    sl::MemoryStore store;
    StartWorld w(store);
    w.Begin();
    ASSERT_TRUE(w.DialogShown());
    w.Tap(c.key);
    EXPECT_FALSE(w.DialogShown());
    EXPECT_EQ(w.engine.TimeScale(), 1);
    EXPECT_EQ(store.GetInt(keys::ShowConsent, -1), c.showConsent);
    EXPECT_EQ(store.GetInt(keys::SetConsent, -1), c.setConsent);
    EXPECT_TRUE(w.log.Contains(c.line));
    const Calls started = w.Take();
    ASSERT_FALSE(started.empty());
    // The engine must be initialised before the first ad request, so order matters here.
    EXPECT_EQ(started.front(), "engine.init  test=0");
    EXPECT_EQ(StartWorld::InterstitialExtras(started), c.extras);
    EXPECT_EQ(w.engine.ActiveSceneName(), kMenuScene) << "the start-up scene moves on once the ads started";
    // Every later interstitial and banner request carries the same extra; the rewarded video none.
    AdsManager::Instance->ShowBanner(kBannerPlacement);
    // The start-up calls were already taken, so exactly these two remain. For "no" the first is
    // "banner.load banner-id npa=1".
    EXPECT_EQ(w.Take(), (Calls{std::string("banner.load banner-id ") + c.extras, "banner.show banner-id"}));
  }
}

TEST(Consent, TheNextStartFollowsTheAnswer) {
  const struct {
    const char* name;
    sl::Key firstAnswer;
    bool askedAgain;
    const char* extras;  // of the next start's requests ("" while it asks again)
    const char* line;
  } cases[] = {
      {"yes", sl::Key::Y, false, "color_bg=9B30FF", "Consent Given as True"},
      {"no", sl::Key::N, false, "npa=1", "Consent Given as False"},
      {"decline", sl::Key::D, true, "", ""},
      {"privacy link", sl::Key::P, false, "npa=1", "Consent Given as False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The store sits outside the inner block, so the answer outlives the first world. That world
    // must be gone before the second is built, since both use the same statics.
    sl::MemoryStore store;
    {
      StartWorld first(store);
      first.Begin();
      first.Tap(c.firstAnswer);
    }
    StartWorld next(store);
    next.Begin();
    EXPECT_EQ(next.DialogShown(), c.askedAgain);
    EXPECT_EQ(next.engine.TimeScale(), c.askedAgain ? 0 : 1);
    const Calls started = next.Take();
    EXPECT_EQ(StartWorld::InterstitialExtras(started), c.extras);
    // Decline has no log line to look for, as its next start stops at the dialog again.
    if (!c.askedAgain) {
      EXPECT_TRUE(next.log.Contains(c.line));
      EXPECT_EQ(next.engine.ActiveSceneName(), kMenuScene);
    } else {
      EXPECT_EQ(started, Calls{});
      EXPECT_EQ(next.engine.ActiveSceneName(), kFirstScene);
    }
  }
}

TEST(Consent, ThePrivacyLinkOpensThePageAndKeepsTheDialog) {
  sl::MemoryStore store;
  StartWorld w(store);
  w.Begin();
  w.Tap(sl::Key::P);
  EXPECT_EQ(w.opened, std::vector<std::string>{"https://example.org/privacy"});
  // Following the link marks the question as shown without storing an answer. If the player quits
  // here, the next start does not ask and requests ads with "npa=1".
  EXPECT_EQ(store.GetInt(keys::ShowConsent, -1), 1);
  EXPECT_FALSE(store.HasKey(keys::SetConsent));
  EXPECT_TRUE(w.DialogShown()) << "the player still has to answer";
  EXPECT_EQ(w.engine.TimeScale(), 0);
  EXPECT_EQ(w.Take(), Calls{});
  w.Tap(sl::Key::Y);
  EXPECT_EQ(StartWorld::InterstitialExtras(w.Take()), "color_bg=9B30FF");
}

TEST(Consent, ComingFromAnotherSceneSkipsTheHandlingOnce) {
  sl::MemoryStore store;
  store.SetInt(keys::ShowConsent, 1);
  store.SetInt(keys::ComingFromOtherScene, 1);
  StartWorld w(store);
  w.Begin();
  // The flag is used up by this start. The default of -1 tells a written 0 from a removed key.
  EXPECT_EQ(store.GetInt(keys::ComingFromOtherScene, -1), 0);
  EXPECT_FALSE(w.log.Contains("Initailizing start called..."));
  EXPECT_EQ(w.Take(), Calls{}) << "the ads are not started again";
  EXPECT_EQ(w.engine.ActiveSceneName(), kMenuScene);
}

TEST(Consent, ADirectRaceStartUsesTheStoredAnswer) {
  const struct {
    const char* name;
    int setConsent;  // -1: never answered
    const char* extras;
    const char* line;
  } cases[] = {
      {"never answered", -1, "npa=1", "no answer stored; the ads start with consent refused"},
      {"consented", 1, "color_bg=9B30FF", "the stored answer, consent given"},
      {"refused", 0, "npa=1", "the stored answer, consent refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Called before and after each case, so that race session state reaches neither the next case
    // nor a later test.
    ResetRaceSessionStatics();
    sl::MemoryStore store;
    // With -1 the key is left unset, which is a different case from a stored 0: both send "npa=1",
    // but the log line differs.
    if (c.setConsent >= 0) store.SetInt(keys::SetConsent, c.setConsent);
    StartWorld w(store);
    PlayOptions options;
    options.headless = true;
    options.level = 3;
    // Takes the place of `Begin`, so the test does not load the start-up scene and its dialog.
    BeginRun(w.engine, options);
    w.run.RunFrames(10);
    EXPECT_EQ(w.engine.ActiveSceneName(), kGameplayScene);
    EXPECT_FALSE(w.DialogShown());
    EXPECT_EQ(StartWorld::InterstitialExtras(w.Take()), c.extras);
    EXPECT_TRUE(w.log.ContainsFragment(c.line));
    ResetRaceSessionStatics();
  }
}

}  // namespace
}  // namespace game
