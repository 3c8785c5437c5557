#pragma once
// Playing the game: in its window (the default), or headless for a fixed number of frames.
// Both runs set up the same services around the scenes: the saved progress, the analytics event
// log, the house ads with the ad manager, and the race content.

#include <optional>
#include <string>

#include "app/paths.h"
#include "platform/core/engine.h"

namespace game {

struct PlayOptions {
  bool headless = false;
  bool fullscreen = false;  ///< the --fullscreen flag; the settings' window mode otherwise
  /// Frames to run: headless always stops after them; a window stops after them when > 0.
  long frames = 0;
  std::string screenshot;    ///< window only: the last frame as a PNG
  std::optional<int> level;  ///< race this level at once instead of opening the menu
  std::optional<int> car;    ///< the race's car (GameManager::Car_Index), 0 when not given
};

/// Runs the game; returns the process exit code (1 when it cannot start, saying why).
int Play(const PlayOptions& options, const Paths& paths);

/// Starts a run on a set-up engine (scenes registered, store set): the first scene, or at once
/// the race of `options.level`. The chosen car is `options.car` (car 0 without it), written to
/// GameManager::Car_Index; the saved "carSaved" is never read for it. A direct race start starts the
/// ad clients with the stored consent answer (the start-up scene's dialog does otherwise).
void BeginRun(sl::Engine& engine, const PlayOptions& options);

/// Chooses the race's level (1..30) and car (0..9) and loads the gameplay scene, as the level
/// map's play button does; the engine's scenes must be registered.
void BeginRace(sl::Engine& engine, int level, int car);

}  // namespace game
