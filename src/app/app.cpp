#include "app/app.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/paths.h"
#include "app/settings.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"
#include "scenes/scenes.h"

#ifndef SL_VERSION
#define SL_VERSION "0.0.0"
#endif

namespace game {

namespace {

struct Options {
  std::optional<std::string> dataDir;
  long frames = 600;
};

int PlayHeadless(const Options& opt, const Paths& paths) {
  std::vector<std::string> problems;
  Settings settings;
  try {
    settings = LoadSettings(paths.assets / "settings.json", paths.SettingsFile(), problems);
  } catch (const AssetError& e) {
    std::cerr << "shiftlight: cannot start: " << e.what() << "\n";
    return 1;
  }
  sl::debug::SetLogFile(paths.DebugLogFile());
  for (const auto& p : problems) sl::debug::Log("settings: " + p);

  auto store = sl::SqliteStore::Open(paths.StoreFile());
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  engine.SetStore(store.get());
  RegisterScenes(engine, paths.assets);

  std::cout << "Shiftlight " << SL_VERSION << ": the game window is not built yet, so this runs the headless "
            << "runtime for " << opt.frames << " frames (" << static_cast<double>(opt.frames) / 60.0
            << " s of game time).\n"
            << "Data folder: " << paths.data.string() << "\n";
  engine.LoadScene(kFirstScene);
  run.RunFrames(opt.frames);
  run.Quit();
  std::cout << "Ran " << engine.Time().frameCount << " frames in scene '" << engine.ActiveSceneName() << "' ("
            << engine.Time().time << " s of game time).\n";
  return 0;
}

}  // namespace

int RunMain(int argc, const char* const* argv) {
  CLI::App app{"Shiftlight: a drag-racing game. Pick a car, rev at the line, shift by hand, win."};
  app.set_version_flag("--version", std::string("shiftlight ") + SL_VERSION);
  Options opt;
  app.add_option("--data-dir", opt.dataDir,
                 "Keep settings, progress, logs and downloaded content in this folder (env: SHIFTLIGHT_DATA_DIR)");
  app.add_option("--frames", opt.frames, "Headless run length in frames of 1/60 s")->check(CLI::Range(1L, 100000000L));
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
  return PlayHeadless(opt, paths);
}

}  // namespace game
