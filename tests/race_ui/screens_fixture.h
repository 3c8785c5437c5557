#pragma once
// The race scene of the race tests (RaceFixture) with what the race screens need around it:
//
//   ScreensFixture s;
//   s.Build({.level = 7});        // the race scene, plus the screens' panels and the retry timer
//   s.Win();                      // the player crosses first; 12 s later the win panel is up
//   s.Events();                   // analytics sent since the last call, in order
//   s.AdLog();                    // ad shows and hides since the last call, in order
//   s.Requests(UIController::kAdFail);   // interstitial requests at a placement so far
//
// Around the scene: scripted ad clients with a started ad manager (its placement list has the
// small banner at 8, the big banner at 9, and at every other placement a long Admob rotation whose
// call index counts the requests), an analytics recorder, and a placeholder "Menu" scene (build
// index 0) holding one object named "Menu marker". The panels the race fixture leaves out are
// added after each scene load by AddScreens(): Level_Start, Level_Load, Level_Pause, Btn_Pause,
// the loss panel's restart button and its timer panel (inactive) with a LifeTimer on a fixed
// wall clock (`clock`), 5 minutes a penalty.

#include <chrono>
#include <string>
#include <vector>

#include "platform/analytics/analytics_clients.h"
#include "race/race_fixture.h"
#include "race_ui/retry_timer.h"
#include "race_ui/ui_controller.h"
#include "services/ads_manager.h"
#include "services/scripted_ads.h"

namespace game::testing {

/// Both analytics clients, recording "name" and "LevelProgression/Step=Value" lines.
struct AnalyticsRecorder : sl::analytics::CustomEventClient, sl::analytics::ProgressionClient {
  std::vector<std::string> events;
  void LogEvent(std::string_view name) override { events.emplace_back(name); }
  void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) override {
    events.push_back(std::string(name) + "/" + std::string(parameter) + "=" + std::string(value));
  }
};

class ScreensFixture {
 public:
  /// 2024-03-10 12:00:00 UTC: what the retry timer's clock reads until a test moves it.
  static constexpr std::chrono::seconds kStartOfTest{1710072000};

  explicit ScreensFixture(float frameSeconds = 0.05f);
  ~ScreensFixture();
  ScreensFixture(const ScreensFixture&) = delete;
  ScreensFixture& operator=(const ScreensFixture&) = delete;

  /// Builds the race scene for the level (Enemy_Index follows it, as the menu sets it) and adds
  /// the screens. Analytics and ad calls of the start-up are dropped.
  void Build(RaceOptions options = {});
  /// Adds the screens to the scene now loaded (after a reload).
  void AddScreens();

  /// Starts the race (if not started) and lets the player or the opponent cross first; then
  /// runs until the interface has the outcome (12 s or 7 s, and a frame).
  void Win();
  void Lose();

  std::vector<std::string> Events();
  /// "banner.show big-id", "banner.show banner-id", "banner.hide ...", "interstitial.show".
  /// Every Admob interstitial is ready again afterwards.
  std::vector<std::string> AdLog();
  int Requests(int placement) const;

  bool InMenu() const { return f.engine.ActiveSceneName() == "Menu"; }

  // Declared before the fixture: the clients outlive the engine, as the application's do.
  ScriptedAds ads;
  AnalyticsRecorder analytics;
  RaceFixture f;
  AdsManager* manager = nullptr;
  std::chrono::system_clock::time_point clock{kStartOfTest};

  // The added screens, after Build or AddScreens.
  sl::GameObject* levelStart = nullptr;
  sl::GameObject* levelLoad = nullptr;
  sl::GameObject* levelPause = nullptr;
  sl::GameObject* pauseButton = nullptr;
  sl::Button* restartButton = nullptr;
  sl::GameObject* timerPanel = nullptr;
  LifeTimer* timer = nullptr;
  sl::Text* timerText = nullptr;

 private:
  void Finish(bool playerFirst, double handOverSeconds);
};

}  // namespace game::testing
