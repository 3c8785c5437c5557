/*
 * Builds a race scene with scripted ad and analytics clients around it and reports what the
 * screens sent to them. The constructor registers the clients, starts the ad manager and adds a
 * stand-by menu scene; Build then loads the race and hangs the extra panels on its interface. Win
 * and Lose drive the cars' colliders through the finish trigger and run frames until the outcome
 * is handed over. Events and AdLog empty their recorders as they read, so each call reports what
 * came since the last one. After a scene reload AddScreens has to be called again before the panel
 * pointers are used.
 */
#include "race_ui/screens_fixture.h"

#include <stdexcept>
#include <utility>

#include "game_data/ad_settings.h"
#include "menu/links/menu_links.h"
#include "platform/ui/selectable.h"
#include "services/analytics.h"

namespace game::testing {

namespace {

constexpr int kRotationLength = 64;  // longer than any test's requests: the call index counts them

// Banners are set at their two placements alone, so a banner call in the log comes from one of
// those.
AdSettings ScreenAdSettings() {
  AdSettings s;
  s.AdmobAppId = "app-id";
  s.AdmobInterstitialId = "int-id";
  s.AdmobBannerId = "banner-id";
  s.AdmobBigBannerId = "big-id";
  s.AdmobRewardedVideoId = "rv-id";
  s.adPlaceholdersList.resize(kMinimumAdPlacements);
  for (AdPlaceholder& p : s.adPlaceholdersList) p.interstitialAds.assign(kRotationLength, InterstitialAdNetwork::Admob);
  s.adPlaceholdersList[UIController::kAdSmallBanner].bannerAd = BannerAdNetwork::Admob;
  s.adPlaceholdersList[UIController::kAdBigBanner].bigBannerAd = BigBannerAdNetwork::Admob;
  return s;
}

// Statics outlive a fixture, so they are cleared on the way in and on the way out; otherwise a
// wait or menu flag left by one test would change the next.
void ResetScreenStatics() {
  LifeTimer::_b_isUserWaitingForLife = false;
  MainMenuStatics::DirectLS = false;
  MainMenuStatics::isSecondLoad = false;
  AdsManager::Instance = nullptr;
}

sl::GameObject* Panel(sl::Engine& e, const std::string& name, sl::GameObject* parent, bool active) {
  sl::GameObject* o = e.CreateObject(name, parent);
  o->SetActive(active);
  return o;
}

}  // namespace

ScreensFixture::ScreensFixture(float frameSeconds) : f(frameSeconds) {
  ResetScreenStatics();
  sl::Engine& e = f.engine;
  e.AddSystem<sl::ads::AdClients>(ads.mobile, ads.engine);
  e.AddSystem<Analytics>(analytics, analytics);
  manager = e.CreateObject("AdsManager")->AddComponent<AdsManager>();
  // The settings have to be in place before Initialize, which starts the manager on them.
  manager->Configure(ScreenAdSettings());
  manager->Initialize(true);
  ads.script.interstitialReady = true;
  e.RegisterScene("Menu", 0, [](sl::Engine& engine) { engine.CreateObject("Menu marker"); });
}

ScreensFixture::~ScreensFixture() { ResetScreenStatics(); }

void ScreensFixture::Build(RaceOptions options) {
  GameManager::Enemy_Index = options.level;
  f.Build(options);
  AddScreens();
  // Called for their side effect: both recorders are emptied of what the start-up sent.
  Events();
  AdLog();
}

void ScreensFixture::AddScreens() {
  sl::Engine& e = f.engine;
  UIController* ui = f.ui;
  // Without a controller there is nothing to attach the panels to, so a wrong scene fails here
  // with a message.
  if (!ui) throw std::runtime_error("no interface controller in the scene");
  sl::GameObject* canvas = &ui->gameObject;
  levelStart = Panel(e, "Level_Start", canvas, true);
  levelLoad = Panel(e, "Level_Load", canvas, false);
  levelPause = Panel(e, "Level_Pause", canvas, false);
  pauseButton = Panel(e, "Btn_Pause", canvas, true);
  ui->Level_Start = levelStart;
  ui->Level_Load = levelLoad;
  ui->Level_Pause = levelPause;
  ui->Btn_Pause = pauseButton;

  restartButton = Panel(e, "_btn_RestartFromFail", ui->Level_Fail.Get(), true)->AddComponent<sl::Button>();
  ui->_btn_RestartFromFail = restartButton;
  timerPanel = Panel(e, "_go_Lifetimer", ui->Level_Fail.Get(), false);
  ui->_go_Lifetimer = timerPanel;
  timerText = Panel(e, "_txtTimer", timerPanel, true)->AddComponent<sl::Text>();
  timer = timerPanel->AddComponent<LifeTimer>();
  timer->TimeToNewLifeInMinutes = 5;
  timer->_txtTimer = timerText;
  timer->_uic = ui;
  // Reads the member at each call, so a test moves the timer's time by changing `clock`. The
  // captured pointer is one reason the fixture cannot be copied.
  timer->now = [this] { return clock; };
}

void ScreensFixture::Win() { Finish(true, 12); }
void ScreensFixture::Lose() { Finish(false, 7); }

void ScreensFixture::Finish(bool playerFirst, double handOverSeconds) {
  if (!TriggerSystem::Timer) f.StartRace();
  sl::Collider* player = RaceFixture::ColliderOf(f.gm->Current_Car.Get());
  sl::Collider* rival = RaceFixture::ColliderOf(f.gm->Enemy_Car.Get());
  if (!player || !rival) throw std::runtime_error("the race has no player or no opponent");
  // The order of these two calls decides the race; the player crosses in both outcomes.
  if (!playerFirst) f.finish->OnTriggerEnter(*rival);
  f.finish->OnTriggerEnter(*player);
  // The extra 0.1 s is two frames at the default frame length.
  f.RunSeconds(handOverSeconds + 0.1);
}

std::vector<std::string> ScreensFixture::Events() { return std::exchange(analytics.events, {}); }

std::vector<std::string> ScreensFixture::AdLog() {
  std::vector<std::string> out;
  // The whole list is taken and the rest dropped, so loads and other calls cannot be read later.
  for (std::string& call : std::exchange(ads.script.calls, {}))
    if (call.starts_with("banner.show") || call.starts_with("banner.hide") || call == "interstitial.show")
      out.push_back(std::move(call));
  ads.script.interstitialReady = true;
  return out;
}

// A placement outside the list throws, a negative one included, since the cast turns it into a
// huge index.
int ScreensFixture::Requests(int placement) const {
  return manager->adPlaceholdersList.at(static_cast<std::size_t>(placement)).interstitialAdCallIndex;
}

}  // namespace game::testing
