/*
 * Turns the command line into one action and an exit code. RunMain declares the options on a CLI11
 * parser, each bound to a variable that lives on its stack, so a parse that succeeds has already
 * checked and stored the values. It then resolves the folders and hands over to the race, balance
 * or pack command, or to Play when no subcommand was named. A command line that does not parse
 * returns 2 before any folder is resolved.
 */
#include "app/app.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/paths.h"
#include "app/play.h"
#include "app/tool_commands.h"

#ifndef SL_VERSION
#define SL_VERSION "0.0.0"
#endif

namespace game {

namespace {

// Filled in by the parser. dataDir stays unset when the flag is absent, which lets ResolvePaths
// turn to the environment instead.
struct Options {
  std::optional<std::string> dataDir;
  PlayOptions play;
};

/// A whole number within lo..hi, with a message that says which.
CLI::Validator WholeNumberIn(int lo, int hi, const std::string& what) {
  // CLI11 takes an empty result as valid and any other text as the error to report. The lambda
  // captures by value because the validator outlives this call.
  return CLI::Validator(
      [lo, hi, what](std::string& value) {
        int n = 0;
        const char* end = value.data() + value.size();
        const auto [ptr, ec] = std::from_chars(value.data(), end, n);
        // Checking ptr against end rejects trailing text: with 1..30, "5x" parses as 5 but stops
        // before the x. "31" fails the range, a number too large for int sets ec, and so does the
        // empty text.
        if (ec != std::errc() || ptr != end || n < lo || n > hi)
          return "the " + what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                 ", not '" + value + "'";
        return std::string();
      },
      std::to_string(lo) + ".." + std::to_string(hi));
}

/// A folder name: the empty text would put every file in the working folder.
const CLI::Validator kFolderName(
    [](std::string& value) { return value.empty() ? std::string("the folder must not be empty") : std::string(); },
    "FOLDER");

}  // namespace

int RunMain(int argc, const char* const* argv) {
  CLI::App app{"Shiftlight: a drag-racing game. Pick a car, rev at the line, shift by hand, win."};
  app.set_version_flag("--version", std::string("shiftlight ") + SL_VERSION);
  Options opt;
  app.add_option("--data-dir", opt.dataDir,
                 "Keep settings, progress, logs and downloaded content in this folder (env: SHIFTLIGHT_DATA_DIR)")
      ->check(kFolderName);
  app.add_flag("--headless", opt.play.headless,
               "Run without a window or sound (for scripts and machines without a display)");
  app.add_flag("--fullscreen", opt.play.fullscreen, "Play full screen (the settings' window_mode is used otherwise)");
  // The range applies only to a value that is given, so without the option frames keeps its
  // default 0, which Play and the screenshot check below read as "not given".
  app.add_option("--frames", opt.play.frames,
                 "Stop after this many frames (headless: 600 when not given; window: until closed)")
      ->check(CLI::Range(1L, 100000000L));
  app.add_option("--screenshot", opt.play.screenshot, "Write the window's last frame to this PNG file (with --frames)");
  app.add_option("--level", opt.play.level, "Race this level at once instead of opening the menu")
      ->check(WholeNumberIn(1, 30, "level"));
  app.add_option("--car", opt.play.car, "Start with this car chosen (0..9; car 0 otherwise), as --level races it")
      ->check(WholeNumberIn(0, 9, "car"));

  RaceCommandOptions race;
  CLI::App* raceCommand =
      app.add_subcommand("race",
                         "Race one level headless with a scripted driver and print the time slip (a win pays its "
                         "coins into the save, as in the game)");
  raceCommand->add_option("--level", race.level, "Level 1..30 (0: a race launched with no level number)")
      ->check(WholeNumberIn(0, 30, "level"))
      ->capture_default_str();
  raceCommand->add_option("--car", race.car, "Car 0..9 in garage order")
      ->check(WholeNumberIn(0, 9, "car"))
      ->capture_default_str();
  raceCommand
      ->add_option("--driver", race.driver,
                   "perfect (launches in the green, shifts in the band), sloppy (no perfect launch, shifts 0.25 s "
                   "after the revs pass the band) or idle (touches nothing)")
      ->check(CLI::IsMember({"perfect", "sloppy", "idle"}))
      ->capture_default_str();
  raceCommand->add_flag("--json", race.json, "Print the time slip as one JSON object");
  // Writes the same field as the game's own --data-dir, so one ResolvePaths call serves the flag
  // before or after the word race.
  raceCommand->add_option("--data-dir", opt.dataDir, "Keep progress and logs in this folder (as the game's --data-dir)")
      ->check(kFolderName);

  bool balanceJson = false;
  CLI::App* balanceCommand = app.add_subcommand(
      "balance", "Race every level with the car the earlier wins buy, perfect and sloppy, and print the outcomes");
  balanceCommand->add_flag("--json", balanceJson, "Print every race's time slip as a JSON list instead");
  std::string packIn, packOut;
  CLI::App* packCommand = app.add_subcommand(
      "pack", "Build the content server's files (gameplay, AssetBundles, Version.txt) from a folder of race content");
  packCommand->add_option("CONTENT_DIR", packIn, "Folder holding cars.json and levels.json")->required();
  packCommand->add_option("OUT_DIR", packOut, "Folder to write the three files to (created if missing)")->required();
  // Help and version requests arrive as exceptions derived from ParseError, so their handlers must
  // come before the general one; otherwise --help would end as an error with code 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "shiftlight: " << e.what() << "\n\n" << app.help();
    return 2;
  }
  const Paths paths = ResolvePaths(opt.dataDir ? std::optional<std::filesystem::path>(*opt.dataDir) : std::nullopt);
  // A subcommand converts to true once the parser has met it on the command line.
  if (*raceCommand) return RunRaceCommand(race, paths);
  if (*balanceCommand) return RunBalanceCommand(paths.assets, balanceJson);
  if (*packCommand) return RunPackCommand(packIn, packOut);
  // This rule spans several options, so it is checked after parsing. It stands below the
  // subcommands because it concerns only the game's own run.
  if (!opt.play.screenshot.empty() && (opt.play.headless || opt.play.frames <= 0)) {
    std::cerr << "shiftlight: --screenshot needs a window and --frames\n";
    return 2;
  }
  return Play(opt.play, paths);
}

}  // namespace game
