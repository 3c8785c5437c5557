#pragma once
// The game's one door to analytics. Components reach it through the engine and name events only
// through the catalogue (analytics_events.h):
//
//   if (auto* a = game::Analytics::Of(GetEngine())) {
//     a->SendCustom(game::analytics::RestartClicked(engine.ActiveSceneName()));
//     a->SendProgression(game::analytics::ProgressionStep::Restart, GameManager::Enemy_Index);
//   }
//
// Each call sends one event at once, in call order, with no batching or deduplication; where a
// sender logs both kinds the custom event goes first. The application installs it once
// (engine.AddSystem<game::Analytics>(customClient, progressionClient)); the clients are not owned
// and must outlive the engine.

#include <string_view>

#include "platform/analytics/analytics_clients.h"
#include "platform/core/engine.h"
#include "services/analytics_events.h"

namespace game {

class Analytics : public sl::EngineSystem {
 public:
  Analytics(sl::analytics::CustomEventClient& custom, sl::analytics::ProgressionClient& progression)
      : custom_(custom), progression_(progression) {}

  /// A custom event: its bare name.
  void SendCustom(std::string_view name);
  /// "LevelProgression" with parameter `step` = "Level" + enemyIndex.
  void SendProgression(analytics::ProgressionStep step, int enemyIndex);

  /// The engine's analytics, or nullptr where none is installed (tests of other parts).
  static Analytics* Of(const sl::Engine& engine) { return engine.GetSystem<Analytics>(); }

 private:
  sl::analytics::CustomEventClient& custom_;
  sl::analytics::ProgressionClient& progression_;
};

}  // namespace game
