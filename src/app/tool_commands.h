#pragma once
// The `race`, `balance` and `pack` sub-commands of the shiftlight program: the command-line side of the
// race tool (src/race_tool): the data folder, the store and the logs, and what is printed.

#include <filesystem>
#include <string>

#include "app/paths.h"

namespace game {

struct RaceCommandOptions {
  int level = 1;
  int car = 0;
  std::string driver = "perfect";
  bool json = false;
};

/// `shiftlight race`: one race, its time slip on standard output; the store and the logs are the
/// ones in `paths`. Exit code 0, or 1 when the assets cannot be loaded.
int RunRaceCommand(const RaceCommandOptions& options, const Paths& paths);
/// `shiftlight balance`: the balance table. Nothing is written to disk.
int RunBalanceCommand(const std::filesystem::path& assets, bool json);
/// `shiftlight pack CONTENT_DIR OUT_DIR`: the content server's three files from a folder holding
/// cars.json and levels.json: "gameplay" (the bundle), "AssetBundles" (the manifest with its hash)
/// and "Version.txt". The content must pass the game's own checks. Exit code 0, or 1 (with the
/// reason on standard error) when it does not or OUT_DIR cannot be written.
int RunPackCommand(const std::filesystem::path& contentDir, const std::filesystem::path& outDir);

}  // namespace game
