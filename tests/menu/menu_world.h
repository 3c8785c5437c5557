#pragma once
// The game's real scene list, headless, with what the menu needs around it:
//
//   MenuWorld w;                 // fresh memory store, scripted ads, analytics recorder
//   w.Enter();                   // loads "Menu" and runs its first frame
//   w.RunFor(1.5);               // game frames of 0.05 s
//   w.Shown("CarSelectPanel");   // active in the hierarchy
//   w.Events();                  // analytics sent since the last call, in order
//   w.Requests(1);               // interstitial requests at placement 1 so far
//   w.opened                     // addresses that reached the opener
//
// Every placement has a long Admob interstitial rotation whose call index counts the requests.
// The menu's statics, the race counter and the run-long objects are reset before and after.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game_data/ad_settings.h"
#include "menu/links/menu_links.h"
#include "menu/main_menu_controller.h"
#include "menu/scene_loading.h"
#include "platform/analytics/analytics_clients.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "race/game_manager.h"
#include "scenario/scenario_support.h"
#include "scenes/scenes.h"
#include "services/ads_manager.h"
#include "services/analytics.h"
#include "services/scripted_ads.h"

namespace game::testing {

struct EventRecorder : sl::analytics::CustomEventClient, sl::analytics::ProgressionClient {
  std::vector<std::string> events;
  void LogEvent(std::string_view name) override { events.emplace_back(name); }
  void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) override {
    events.push_back(std::string(name) + "/" + std::string(parameter) + "=" + std::string(value));
  }
};

struct RecordingOpener : sl::AddressOpener {
  explicit RecordingOpener(std::vector<std::string>& out) : opened(out) {}
  void Open(const std::string& address) override { opened.push_back(address); }
  std::vector<std::string>& opened;
};

inline void ResetMenuStatics() {
  MainMenuStatics::DirectLS = false;
  MainMenuStatics::isSecondLoad = false;
  MainMenuStatics::currentLevel = 0;
  MainMenuStatics::opponentName.clear();
  GameManager::RatePopUpCounter = 0;
  GameManager::DontShowPop = false;
  GameManager::Enemy_Index = 0;
  GameManager::CurrentLevelNo = 0;
  GameManager::Car_Index = 0;
  MainMenuController::MMC = nullptr;
  exit::instanc = nullptr;
  AdsManager::Instance = nullptr;
}

class MenuWorld {
 public:
  static constexpr float kFrame = 0.05f;

  MenuWorld() {
    ResetMenuStatics();
    sl::Engine& e = run.GetEngine();
    e.SetStore(&store);
    e.AddSystem<sl::ads::AdClients>(ads.mobile, ads.engine);
    e.AddSystem<Analytics>(analytics, analytics);
    e.SetAddressOpener(std::make_unique<RecordingOpener>(opened));
    AdSettings s;
    s.AdmobAppId = "app-id";
    s.AdmobInterstitialId = "int-id";
    s.AdmobBannerId = "banner-id";
    s.AdmobBigBannerId = "big-id";
    s.AdmobRewardedVideoId = "rv-id";
    s.adPlaceholdersList.resize(kMinimumAdPlacements);
    for (AdPlaceholder& p : s.adPlaceholdersList) p.interstitialAds.assign(64, InterstitialAdNetwork::Admob);
    s.adPlaceholdersList[RewardedLevelUnlock::kRewardedPlacement].rewardedAds = {RewardedAdNetwork::EngineAds};
    manager = e.CreateObject("AdsManager")->AddComponent<AdsManager>();
    manager->Configure(s);
    manager->Initialize(true);
    ads.script.interstitialReady = true;
    auto content = std::make_shared<GameplayContent>(*ShippedContent());
    content->links = {.storeAddress = "https://store.example.com",
                      .appId = "com.example.drag race",
                      .privacyPolicy = "https://example.org/privacy",
                      .moreGames = "https://example.org/games"};
    RegisterScenes(e, std::move(content));
  }
  ~MenuWorld() { ResetMenuStatics(); }
  MenuWorld(const MenuWorld&) = delete;
  MenuWorld& operator=(const MenuWorld&) = delete;

  sl::Engine& engine() { return run.GetEngine(); }
  MainMenuController& menu() { return *MainMenuController::MMC.Get(); }

  /// Loads `scene` at the end of the next frame; returns with it built and its first frame run.
  void Enter(std::string_view scene = kMenuScene) {
    engine().LoadScene(scene);
    run.RunFrames(2);
  }
  void RunFor(double seconds) { run.RunFrames(static_cast<std::int64_t>(seconds / kFrame + 0.5)); }
  /// Real seconds until `done` first held after a frame (at most `limit`); -1 when it never did.
  double TimeUntil(const std::function<bool()>& done, double limit) {
    const double from = engine().Time().unscaledTime;
    if (!run.RunUntil(done, static_cast<std::int64_t>(limit / kFrame))) return -1;
    return engine().Time().unscaledTime - from;
  }
  /// Presses a key on the next frame and releases it on the one after.
  void Tap(sl::Key key) {
    run.TapKey(run.Frame() + 1, key);
    run.RunFrames(2);
  }

  sl::GameObject* Object(std::string_view name) { return engine().FindIncludingInactive(name); }
  bool Shown(std::string_view name) {
    sl::GameObject* o = Object(name);
    return o && o->ActiveInHierarchy();
  }
  std::vector<std::string> Events() { return std::exchange(analytics.events, {}); }
  int Requests(int placement) const {
    return manager->adPlaceholdersList[static_cast<std::size_t>(placement)].interstitialAdCallIndex;
  }

  // Declared before the runtime: the clients outlive the engine, as the application's do.
  ScriptedAds ads;
  EventRecorder analytics;
  sl::MemoryStore store;
  std::vector<std::string> opened;
  sl::debug::LogCapture log;
  sl::HeadlessRuntime run{kFrame};
  AdsManager* manager = nullptr;
};

}  // namespace game::testing
