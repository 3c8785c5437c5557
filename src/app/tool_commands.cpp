/*
 * Runs the command-line tools: a single race, the balance table and the content packer. Each
 * command prepares its input, hands the work to the race tool or the content code, prints the
 * result on standard output and reports trouble on standard error, then returns the exit code. The
 * race command depends on its order: lock the data folder, load the content, then open the store
 * and logs. The balance command opens neither store nor log file, and the packer finishes its
 * bundle in memory before it touches the output folder.
 */
#include "app/tool_commands.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/data_lock.h"
#include "app/save_notice.h"
#include "content/assets_loading_script.h"
#include "content/bundle.h"
#include "platform/analytics/event_log_client.h"
#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"
#include "progression/saved_progress.h"
#include "race_tool/race_tool.h"
#include "scenes/loading_scene.h"

namespace game {

namespace {

// Returns null once the reason has been printed, so callers just turn null into exit code 1.
std::shared_ptr<const GameplayContent> LoadContentOrSay(const std::filesystem::path& assets) {
  try {
    return std::make_shared<const GameplayContent>(GameplayContent::Load(assets));
  } catch (const std::exception& e) {  // ContentError names the file; anything else is still a stop
    std::cerr << "shiftlight: cannot start: " << e.what() << "\n";
    return nullptr;
  }
}

}  // namespace

int RunRaceCommand(const RaceCommandOptions& options, const Paths& paths) {
  // Checked before the lock and the content, so a mistyped name touches nothing; it gets code 2,
  // apart from the 1 used for failures.
  const std::optional<DriverKind> kind = DriverFromName(options.driver);
  if (!kind) {
    std::cerr << "shiftlight race: unknown driver '" << options.driver << "' (perfect, sloppy or idle)\n";
    return 2;
  }
  // Before anything is written there: a second process would overwrite this one's progress.
  DataFolderLock::Outcome locking{};
  std::string lockProblem;
  // The lock is a local declared ahead of the store and the event log, so it is destroyed after
  // both of them.
  const auto lock = DataFolderLock::Acquire(paths.data, locking, lockProblem);
  if (!lock) {
    std::cerr << "shiftlight race: " << lockProblem << "\n";
    return 1;
  }
  const auto content = LoadContentOrSay(paths.assets);
  if (!content) return 1;
  // The time slip is the output; the race's diagnostics go to the debug log only.
  sl::debug::SetEchoToStderr(false);
  sl::debug::SetLogFile(paths.DebugLogFile());
  auto store = sl::SqliteStore::Open(paths.StoreFile());
  sl::analytics::EventLogClient events(paths.EventLogFile());
  // Declared outside the block so that it outlives the race. The block destroys the driver and the
  // race before the echo returns and before the store is asked whether its writes went through.
  TimeSlip slip;
  {
    HeadlessRace race(content, {.level = options.level,
                                .car = options.car,
                                .store = store.get(),
                                .customEvents = &events,
                                .progressionEvents = &events});
    auto driver = MakeDriver(*kind);
    slip = race.Run(*driver);
  }
  sl::debug::SetEchoToStderr(true);
  std::cout << (options.json ? TimeSlipJson(slip) + "\n" : FormatTimeSlip(slip));
  // The slip stands either way; a script must still learn that the race's progress is not kept.
  const std::string notice = SaveNoticeText(*store);
  if (!notice.empty()) std::cerr << "shiftlight race: " << notice << "\n";
  // The notice and the exit code are separate: an old save that was moved aside prints a notice,
  // yet the code is 0 if this race's progress was kept.
  return ProgressNotKept(*store) ? 1 : 0;
}

int RunBalanceCommand(const std::filesystem::path& assets, bool json) {
  const auto content = LoadContentOrSay(assets);
  if (!content) return 1;
  sl::debug::SetEchoToStderr(false);
  // A steady clock is not disturbed by changes to the system time. The span covers both balance
  // runs and is printed in the JSON form alone.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<BalanceRow> rows =
      RunBalance(content, {DriverKind::perfect, DriverKind::sloppy}, [](const BalanceRow& r) {
        // The carriage return redraws one progress line, and the trailing spaces cover leftovers
        // of a longer one. It goes to standard error so that redirected output holds just the
        // table.
        std::cerr << "\rbalance: " << DriverName(r.driver) << " level " << r.level << "   " << std::flush;
      });
  const std::vector<CarBalance> cars = RunCarBalance(
      content, [](const CarBalance& c) { std::cerr << "\rbalance: car " << c.car << "            " << std::flush; });
  std::cerr << "\r" << std::string(40, ' ') << "\r";
  sl::debug::SetEchoToStderr(true);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (json) {
    std::cout << BalanceJson(rows, wall, cars) << "\n";
  } else {
    std::cout << FormatBalance(rows, cars);
  }
  return 0;
}

int RunPackCommand(const std::filesystem::path& contentDir, const std::filesystem::path& outDir) {
  std::string bundle;
  try {
    // Content that fails its checks ends the command here, before any folder or file is created.
    bundle = content::WriteBundle(PackContent(contentDir));
  } catch (const std::exception& e) {
    std::cerr << "shiftlight pack: " << e.what() << "\n";
    return 1;
  }
  using content::APPCONSTANTS;
  const content::Hash128 hash = content::ContentHash(bundle);
  // The manifest and the version file carry the hash of these same bundle bytes, so the three must
  // be written as a set. The loop writes the bundle first and stops at the first failure; files
  // already written stay.
  const std::pair<std::string, std::string> files[] = {
      {APPCONSTANTS::AS_BUNDLE_NAME, bundle},
      {APPCONSTANTS::AS_BUNDLE_STRING, content::WriteManifest({{APPCONSTANTS::AS_BUNDLE_NAME, hash}})},
      {APPCONSTANTS::AS_BUNDLE_VERSION_FILE_NAME, hash.ToText() + "\n"},
  };
  std::error_code ec;
  // `ec` is not examined: if the folder could not be made, opening the first file fails and is
  // reported below.
  std::filesystem::create_directories(outDir, ec);
  for (const auto& [name, bytes] : files) {
    std::ofstream out(outDir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test after the flush
    // covers all the steps.
    if (!out.flush()) {
      std::cerr << "shiftlight pack: cannot write " << (outDir / name).string() << "\n";
      return 1;
    }
  }
  std::cout << "gameplay " << hash.ToText() << " (" << bundle.size() << " bytes)\n";
  return 0;
}

}  // namespace game
