#pragma once
// Where the game keeps its files.
//
//   settings  $XDG_CONFIG_HOME/shiftlight/settings.json   (~/.config/shiftlight)
//   progress  $XDG_DATA_HOME/shiftlight/progress.db       (~/.local/share/shiftlight), with the
//             analytics event log and the debug log beside it
//   content   $XDG_CACHE_HOME/shiftlight/                 (~/.cache/shiftlight)
//
// `--data-dir DIR` or SHIFTLIGHT_DATA_DIR points all three at DIR (tests use a temp folder each).
// Assets (the JSON the scenes are built from) come from SHIFTLIGHT_ASSETS, else the source tree.

#include <filesystem>
#include <optional>

namespace game {

struct Paths {
  std::filesystem::path config;  ///< folder of settings.json
  std::filesystem::path data;    ///< folder of progress.db and the logs
  std::filesystem::path cache;   ///< downloaded content
  std::filesystem::path assets;  ///< read-only game data

  std::filesystem::path SettingsFile() const { return config / "settings.json"; }
  std::filesystem::path StoreFile() const { return data / "progress.db"; }
  std::filesystem::path DebugLogFile() const { return data / "debug.log"; }
  std::filesystem::path EventLogFile() const { return data / "events.jsonl"; }
};

/// Resolves the folders from the flag, the environment and the XDG rules (nothing is created).
Paths ResolvePaths(const std::optional<std::filesystem::path>& dataDirFlag);

}  // namespace game
