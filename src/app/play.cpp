#include "app/play.h"

#include <iostream>
#include <memory>
#include <utility>

#include "app/data_lock.h"
#include "app/save_notice.h"
#include "game_data/ad_settings.h"
#include "game_data/level_table.h"
#include "game_data/settings.h"
#include "platform/ads/house_ads.h"
#include "platform/analytics/event_log_client.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/net/curl_http.h"
#include "platform/render/windowed_runtime.h"
#include "platform/store/sqlite_store.h"
#include "race/game_manager.h"
#include "scenes/scene_pictures.h"
#include "scenes/scenes.h"
#include "services/ads_manager.h"
#include "services/analytics.h"
#include "services/consent_and_rating.h"

#ifndef SL_VERSION
#define SL_VERSION "0.0.0"
#endif

namespace game {

namespace {

/// What a run needs before the engine exists, and keeps for as long as the engine lives.
struct Services {
  Settings settings;
  AdSettings ads;
  std::shared_ptr<const GameplayContent> content;
  std::unique_ptr<sl::SqliteStore> store;
  std::unique_ptr<sl::analytics::EventLogClient> events;
  std::shared_ptr<ContentDelivery> delivery;
  std::unique_ptr<sl::net::CurlHttp> http;  ///< only with a content server: its worker thread costs nothing otherwise
};

/// Reads every file the game starts from; nullopt after saying what is wrong. Without the data
/// folder's lock nothing is written there: the store keeps progress in memory and says why.
std::optional<Services> LoadServices(const Paths& paths, const DataFolderLock* lock, const std::string& lockProblem) {
  Services s;
  std::vector<std::string> problems;
  try {
    s.settings = LoadSettings(paths.assets / "settings.json", paths.SettingsFile(), problems);
    s.ads = LoadAdSettings(paths.assets / "ads.json");
    GameplayContent content = GameplayContent::Load(paths.assets);
    content.links = s.settings.links;
    s.content = std::make_shared<const GameplayContent>(std::move(content));
    CheckGameplayPictures(s.content);
    // The shipped content is a bundle that counts as cached, so the loading scene has it offline.
    s.delivery = std::make_shared<ContentDelivery>();
    s.delivery->serverUrl = s.settings.contentServer;
    s.delivery->maxBundleBytes = s.settings.contentMaxBytes;
    s.delivery->cache = std::make_shared<content::BundleCache>(paths.cache / "bundles", s.settings.contentMaxBytes);
    s.delivery->cache->SetBuiltIn(content::WriteBundle(PackContent(paths.assets)));
    if (!s.delivery->serverUrl.empty()) {
      s.http = std::make_unique<sl::net::CurlHttp>();
      s.delivery->http = s.http.get();
    }
  } catch (const std::exception& e) {  // the settings, ad and content errors name their file,
                                       // the picture check the object and the name
    std::cerr << "shiftlight: cannot start: " << e.what() << "\n";
    return std::nullopt;
  }
  if (lock) sl::debug::SetLogFile(paths.DebugLogFile());
  for (const auto& p : problems) sl::debug::Log("settings: " + p);
  s.store =
      lock ? sl::SqliteStore::Open(paths.StoreFile()) : sl::SqliteStore::NotSaving(paths.StoreFile(), lockProblem);
  s.events = std::make_unique<sl::analytics::EventLogClient>(lock ? paths.EventLogFile() : std::filesystem::path());
  return s;
}

/// Engine systems and the objects that live across scenes. The ad clients are not started here:
/// the start-up scene's consent dialog starts them with the player's answer (BeginRun does for a
/// direct race start).
void InstallServices(sl::Engine& engine, Services& s) {
  engine.SetStore(s.store.get());
  engine.AddSystem<Analytics>(*s.events, *s.events);
  sl::ads::InstallHouseAds(engine, s.ads.houseAds);
  auto* ads = engine.CreateObject("AdsManager")->AddComponent<AdsManager>();
  ads->Configure(s.ads);
  RegisterLoadingScene(engine, RegisterScenes(engine, s.content), s.delivery);
  const sl::SqliteStore* store = s.store.get();
  InstallSaveNotice(engine, [store] { return SaveNoticeText(*store); });
}

/// Says on standard error (and in the notice) when progress is not kept; once at start-up.
void SayIfNotSaving(const sl::SqliteStore& store) {
  const std::string notice = SaveNoticeText(store);
  if (!notice.empty()) std::cerr << "shiftlight: " << notice << "\n";
}

/// Another process holds the data folder: a window that says so for a few seconds, when one
/// can be opened (the message is on standard error already).
void ShowFolderInUse(const PlayOptions& options, const std::string& message) {
  sl::WindowOptions window;
  window.fullscreen = options.fullscreen;
  window.followScreenRequests = window.fullscreen;
  std::string error;
  auto run = sl::WindowedRuntime::Create(window, error);
  if (!run) return;
  InstallSaveNotice(run->GetEngine(), [text = "Shiftlight cannot start: " + message + "."] { return text; });
  sl::RunOptions runOptions;
  runOptions.frames = options.frames > 0 ? options.frames : 300;  // 5 s, or until closed
  runOptions.screenshotPath = options.screenshot;
  run->Run(runOptions);
  run->Quit();
}

int PlayHeadless(const PlayOptions& options, Services& s, const Paths& paths) {
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  InstallServices(engine, s);
  std::cout << "Shiftlight " << SL_VERSION << " headless: " << options.frames << " frames ("
            << static_cast<double>(options.frames) / 60.0 << " s of game time), no window, no sound.\n"
            << "Data folder: " << paths.data.string() << "\n";
  BeginRun(engine, options);
  run.RunFrames(options.frames);
  run.Quit();
  std::cout << "Ran " << engine.Time().frameCount << " frames in scene '" << engine.ActiveSceneName() << "' ("
            << engine.Time().time << " s of game time).\n";
  return 0;
}

int PlayWindowed(const PlayOptions& options, Services& s) {
  sl::WindowOptions window;
  window.fullscreen = options.fullscreen || s.settings.fullscreen;
  window.followScreenRequests = window.fullscreen;
  std::string error;
  auto run = sl::WindowedRuntime::Create(window, error);
  if (!run) {
    std::cerr << "shiftlight: cannot open the game window: " << error << "\n"
              << "Without a display the game still runs headless:\n"
              << "  shiftlight --headless --frames 600    run the game for 10 s of game time\n"
              << "  shiftlight race --level 5 --car 2     race one level and print the time slip\n"
              << "  shiftlight balance                    race every level, perfect and sloppy\n";
    return 1;
  }
  sl::Engine& engine = run->GetEngine();
  // In a window the menu's links open in the desktop's browser; headless runs only log them.
  engine.SetAddressOpener(std::make_unique<sl::DesktopOpener>());
  auto& mixer = engine.AddSystem<sl::AudioMixer>(engine);
  if (!mixer.HasDevice()) sl::debug::Log("audio: no sound device (" + mixer.DeviceProblem() + "); playing silent");
  InstallServices(engine, s);
  sl::debug::Log("Shiftlight " SL_VERSION " in a window: " + run->GetWindow().VideoDriver() + ", " +
                 run->GetWindow().ContextDescription());
  BeginRun(engine, options);
  sl::RunOptions runOptions;
  runOptions.frames = options.frames;
  runOptions.screenshotPath = options.screenshot;
  const bool ok = run->Run(runOptions);
  run->Quit();  // a run cut short by --frames ends through the quit hooks too (once)
  if (!ok) {
    std::cerr << "shiftlight: could not write the screenshot " << options.screenshot << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

void BeginRun(sl::Engine& engine, const PlayOptions& options) {
  // The chosen car lives in Car_Index alone; the saved garage state is the garage's to read.
  GameManager::Car_Index = options.car.value_or(0);
  if (options.level) {
    // No start-up scene, so no consent dialog: the ads start with the stored answer.
    ConsentScript::InitializeForDirectStart(engine);
    StartRaceScene(engine, *options.level);
  } else
    engine.LoadScene(kFirstScene);
}

void BeginRace(sl::Engine& engine, int level, int car) {
  GameManager::Car_Index = car;
  StartRaceScene(engine, level);
}

int Play(const PlayOptions& options, const Paths& paths) {
  PlayOptions o = options;
  if (o.headless && o.frames <= 0) o.frames = 600;
  DataFolderLock::Outcome locking{};
  std::string lockProblem;
  const auto lock = DataFolderLock::Acquire(paths.data, locking, lockProblem);
  if (locking == DataFolderLock::Outcome::inUse) {
    std::cerr << "shiftlight: " << lockProblem << "\n";
    if (!o.headless) ShowFolderInUse(o, lockProblem);
    return 1;
  }
  std::optional<Services> services = LoadServices(paths, lock.get(), lockProblem);
  if (!services) return 1;
  SayIfNotSaving(*services->store);
  return o.headless ? PlayHeadless(o, *services, paths) : PlayWindowed(o, *services);
}

}  // namespace game
