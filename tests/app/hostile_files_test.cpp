// Hostile files through the real loaders: every asset file the game starts from and the player's
// settings, each broken in every way a file can be broken. An asset stops start-up naming the file,
// the entry and the field; the player's settings fall back to the defaults with a logged problem.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "game_data/ad_settings.h"
#include "game_data/settings.h"
#include "platform/core/log.h"
#include "platform/data/data_file.h"
#include "scenes/gameplay_scene.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace game {
namespace {

namespace fs = std::filesystem;
// The tests read from this folder or copy out of it; edits are made only to the copies in a
// temporary folder.
const fs::path kShipped = SL_ASSET_DIR;

// Reads in binary, so the bytes come back exactly as stored. A file that cannot be opened gives an
// empty string, because the stream iterator is then at its end from the start.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before a loader is called.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

/// Replaces the first `from` in the file with `to` (the edit must apply).
void Edit(const fs::path& p, const std::string& from, const std::string& to) {
  std::string text = Slurp(p);
  // Only the first match counts, and the expected messages depend on it: the first mass of 1150
  // belongs to car 0, while the first price of 500 belongs to car 1.
  const auto at = text.find(from);
  // A failed ASSERT leaves this function only. The calling test is marked as failed but runs on
  // with the file unedited.
  ASSERT_NE(at, std::string::npos) << from << " not in " << p;
  Write(p, text.replace(at, from.size(), to));
}

// All four files are copied, so the one a test then breaks is the only thing the loader can
// complain about.
void CopyAssets(const fs::path& to) {
  for (const char* f : {"cars.json", "levels.json", "ads.json", "settings.json"}) fs::copy_file(kShipped / f, to / f);
}

/// Runs the loader start-up runs for `file` of the asset folder `dir`; the problem it stops with.
std::string AssetProblem(const fs::path& dir, const std::string& file) {
  // The loaders report a broken asset by throwing, and the exception's text is the result. The car
  // and level files share one loader, which takes the whole folder, so either name leads to the
  // same call.
  try {
    if (file == "settings.json") {
      std::vector<std::string> problems;
      // The second path names a file that is not in the folder, so what is thrown here concerns
      // the asset and not a player's file.
      LoadSettings(dir / file, dir / "no-player-file.json", problems);
    } else if (file == "ads.json") {
      LoadAdSettings(dir / file);
    } else {
      GameplayContent::Load(dir);
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  // An empty result means the loader accepted the file. It can never match an expected message,
  // since those begin with the file's path, so wrongly accepted input fails the test.
  return "";
}

/// The ways any file can be broken, with what the message says after the file's name.
struct Breakage {
  const char* name;
  // Expects nothing at the path yet: making a folder, a FIFO or a link fails where a file already
  // stands.
  std::function<void(const fs::path&)> breakIt;
  // Appended directly to the path, hence the leading colon. When it is empty, only the path at the
  // start of the message is checked.
  const char* says;
};

const std::vector<Breakage>& AnyFileBreakages() {
  static const std::vector<Breakage> all = {
      {"syntax error", [](const fs::path& p) { Write(p, "{\n  \"a\": [1, 2,\n"); },
       ": line 3: syntax error while parsing value"},
      {"number too large for a double", [](const fs::path& p) { Write(p, "{\n  \"a\": 1,\n  \"b\": 1e999\n}\n"); },
       ": line 3: number overflow parsing '1e999'"},
      {"bad UTF-8", [](const fs::path& p) { Write(p, "{\"a\": \"\xff\xfe\"}"); }, ": line 1: syntax error"},
      {"empty", [](const fs::path& p) { Write(p, ""); }, ": line 1: syntax error"},
      {"nested too deep", [](const fs::path& p) { Write(p, "{\"a\": \"[[[\",\n\"b\": " + std::string(100, '[')); },
       ": line 2: nested deeper than 64 levels"},
      {"a list, not an object", [](const fs::path& p) { Write(p, "[1, 2]"); }, ""},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, ": is a folder, not a file"},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, ": is a FIFO, not a regular file"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       ": is a device, not a regular file"},
      {"vanished (a dangling link)", [](const fs::path& p) { fs::create_symlink(p.string() + ".gone", p); },
       ": is missing"},
      {"larger than the cap",
       [](const fs::path& p) {
         // The file has to exist before it can be resized.
         Write(p, "{}");
         // Grows the file to one byte over the limit, the smallest size that must be refused.
         fs::resize_file(p, sl::data::kAssetFileLimit + 1);
       },
       ": is larger than the"},
  };
  return all;
}

TEST(HostileFiles, EveryBrokenAssetFileStopsStartUpNamingTheFileAndTheProblem) {
  // Four files times eleven breakages gives 44 loads, each in a fresh folder so that no breakage
  // carries over into the next.
  for (const char* file : {"cars.json", "levels.json", "ads.json", "settings.json"}) {
    for (const Breakage& b : AnyFileBreakages()) {
      SCOPED_TRACE(std::string(file) + ", " + b.name);
      sl::testing::TempDir dir;
      CopyAssets(dir.Path());
      // Clears the path for the breakages that create a folder, a FIFO or a link there.
      fs::remove(dir / file);
      b.breakIt(dir / file);
      const std::string problem = AssetProblem(dir.Path(), file);
      // Searching backwards from position 0 can only match at the very start, so this is a "begins
      // with" check; the rest of the message may vary.
      EXPECT_EQ(problem.rfind((dir / file).string() + b.says, 0), 0u) << problem;
    }
  }
}

TEST(HostileFiles, AssetValuesOutsideWhatTheGameCanUseNameTheFileEntryAndField) {
  // Several values look harmless once narrowed, so the range check has to come before the
  // conversion. 4294967496 is 2^32 + 200 and would wrap to a price of 200 in 32 bits; 4294967297
  // would become level 1, and 4294967305 would become 9, the value it replaces. 1e39 and 1e40 fit
  // a double but not a float.
  struct Case {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* says;  // after "<file>: "
  } cases[] = {
      {"price that does not fit an int", "cars.json", "\"price\": 500", "\"price\": 4294967496",
       "car 1 (\"Marlin\"): price = 4294967496 is outside 0..1000000"},
      {"negative price", "cars.json", "\"price\": 500", "\"price\": -1",
       "car 1 (\"Marlin\"): price = -1 is outside 0..1000000"},
      {"price as a fraction", "cars.json", "\"price\": 500", "\"price\": 500.5",
       "car 1 (\"Marlin\"): price must be a whole number"},
      {"mass", "cars.json", "\"mass\": 1150", "\"mass\": 1e30",
       "car 0 (\"Kestrel\"): body.mass = 1e+30 is outside 50..50000"},
      {"size", "cars.json", "\"size\": [1.76, 1.2, 4.1]", "\"size\": [1.76, 1.2, 410]",
       "car 0 (\"Kestrel\"): body.size[2] = 410 is outside 0.1..20"},
      {"tyre", "cars.json", "\"tireRadius\": 0.33", "\"tireRadius\": -0.33",
       "car 0 (\"Kestrel\"): axles.front.tireRadius = -0.33 is outside 0.05..2"},
      {"spring", "cars.json", "\"springForce\": 14", "\"springForce\": 1e9",
       "car 0 (\"Kestrel\"): axles.front.springForce = 1000000000.0 is outside 0..1000"},
      {"gear ratio", "cars.json", "[-3.341, 0, 3.341,", "[-3.341, 0, 280,",
       "car 0 (\"Kestrel\"): gearbox.ratios[2] = 280 is outside -20..20"},
      {"shift delay", "cars.json", "\"shiftDelay\": 10", "\"shiftDelay\": -10",
       "car 0 (\"Kestrel\"): gearbox.shiftDelay = -10 is outside 0..500"},
      {"power", "cars.json", "\"power\": 0.13", "\"power\": 1e300",
       "car 0 (\"Kestrel\"): engine.power = 1e+300 is outside 0..10"},
      {"torque key", "cars.json", "[4.144, 1]", "[4.144, 1e40]",
       "car 0 (\"Kestrel\"): engine.torqueCurve[1][1] = 1e+40 is outside 0..10"},
      {"start gear that does not fit", "cars.json", "\"startGear\": 2", "\"startGear\": 18446744073709551615",
       "car 0 (\"Kestrel\"): gearbox.startGear = 18446744073709551615 is outside 0..63"},
      {"level number", "levels.json", "\"level\": 1,", "\"level\": 4294967297,",
       "a level: \"level\" = 4294967297 is outside 1..30"},
      {"drag", "levels.json", "\"drag\": 0.3", "\"drag\": 1e39", "level 1: \"drag\" = 1e+39 is outside 0..10"},
      {"boost", "levels.json", "\"boost\": 0.15", "\"boost\": -5", "level 1: \"boost\" = -5 is outside 0..10"},
      {"slot", "levels.json", "\"slot\": 0,", "\"slot\": 21,", "an opponent: \"slot\" = 21 is outside 0..20"},
      {"load delay", "ads.json", "\"load_delay_seconds\": 1.0", "\"load_delay_seconds\": 1e10",
       "house_ads.load_delay_seconds: 10000000000.0 is outside 0..60"},
      {"ad scene label", "ads.json", "\"adScene\": 9", "\"adScene\": 4294967305",
       "placements[9].adScene: 4294967305 is outside 0..99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sl::testing::TempDir dir;
    CopyAssets(dir.Path());
    Edit(dir / c.file, c.from, c.to);
    const std::string problem = AssetProblem(dir.Path(), c.file);
    // Compares the whole message, unlike the prefix check for broken files, so the entry, the
    // field, the printed value and the allowed range must all agree with the table.
    EXPECT_EQ(problem, (dir / c.file).string() + ": " + c.says) << problem;
  }
}

TEST(HostileFiles, ABrokenPlayerSettingsFileLeavesTheDefaultsAndSaysWhy) {
  std::vector<std::string> none;
  // The baseline for the comparisons below: with no player's file the shipped settings apply, and
  // the missing file is not counted as a problem.
  const Settings defaults = LoadSettings(kShipped / "settings.json", "/nonexistent/settings.json", none);
  EXPECT_TRUE(none.empty());
  for (const Breakage& b : AnyFileBreakages()) {
    SCOPED_TRACE(b.name);
    sl::testing::TempDir dir;
    const fs::path file = dir / "settings.json";
    b.breakIt(file);
    std::vector<std::string> problems;
    // The shipped file stays intact here, so only the player's file is at fault. The call has to
    // return: an exception, which is right for an asset, would fail this test.
    const Settings s = LoadSettings(kShipped / "settings.json", file, problems);
    EXPECT_EQ(s.links.storeAddress, defaults.links.storeAddress);
    EXPECT_EQ(s.fullscreen, defaults.fullscreen);
    // Recognised by how its name in the table begins, so renaming that entry would send it on to
    // the checks that expect one problem.
    if (std::string(b.name).starts_with("vanished")) {  // no file of the player's own: nothing to say
      EXPECT_TRUE(problems.empty());
      continue;
    }
    // An ASSERT, because the next lines read the first element.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(file.string() + b.says, 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find("using the default settings"), std::string::npos) << problems[0];
  }
}

TEST(HostileFiles, ASettingsFileTheGameMayNotReadLeavesTheDefaults) {
  sl::testing::TempDir dir;
  sl::testing::OpenForOrdinaryUser(dir.Path());
  // If the shipped file were unreachable too, the load would fail for a reason other than the one
  // under test.
  if (!sl::testing::OrdinaryUserCanReach(kShipped / "settings.json"))
    GTEST_SKIP() << "the shipped settings are out of an ordinary user's reach here";
  // Asks for fullscreen, so a false value after loading shows that the file's content was not
  // used.
  Write(dir / "settings.json", R"({"window_mode": "fullscreen"})");
  fs::permissions(dir / "settings.json", fs::perms::none);
  // Root can read a file whatever its permission bits say, so the load has to run as an ordinary
  // user to be refused.
  EXPECT_TRUE(sl::testing::AsOrdinaryUser([&] {
    std::vector<std::string> problems;
    const Settings s = LoadSettings(kShipped / "settings.json", dir / "settings.json", problems);
    EXPECT_FALSE(s.fullscreen);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              (dir / "settings.json").string() + ": cannot be opened (Permission denied); using the default settings");
  }));
}

// Calls the program's entry point inside the test process, so environment variables set by a test
// reach it and must be unset afterwards. The pointers are collected only after the name is
// inserted, since inserting can move the strings.
int RunProgram(std::vector<std::string> args) {
  args.insert(args.begin(), "shiftlight");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  return RunMain(static_cast<int>(argv.size()), argv.data());
}

TEST(HostileFiles, TheProgramStopsOnABrokenAssetAndPlaysOnAFifoSettingsFile) {
  sl::debug::SetEchoToStderr(false);
  sl::testing::TempDir assets, data;
  CopyAssets(assets.Path());
  // The line the parser names is wherever the second car's price stands in the shipped file.
  const std::string cars = Slurp(assets / "cars.json");
  const auto priceAt = cars.find("\"price\": 500");
  ASSERT_NE(priceAt, std::string::npos);
  const auto priceLine = 1 + std::count(cars.begin(), cars.begin() + static_cast<std::ptrdiff_t>(priceAt), '\n');
  Edit(assets / "cars.json", "\"price\": 500", "\"price\": 1e999");
  setenv("SHIFTLIGHT_ASSETS", assets.Path().c_str(), 1);
  ::testing::internal::CaptureStderr();
  const int broken = RunProgram({"--data-dir", data.Path().string(), "--headless", "--frames", "1"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The second run must find the usual assets again, not the broken copy.
  unsetenv("SHIFTLIGHT_ASSETS");
  EXPECT_EQ(broken, 1);
  const std::string expected = "shiftlight: cannot start: " + (assets / "cars.json").string() + ": line " +
                               std::to_string(priceLine) + ": number overflow parsing '1e999'";
  EXPECT_NE(err.find(expected), std::string::npos) << err;

  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a loader that
  // simply opened it would hang. The call also fails if the first run left a settings file behind.
  ASSERT_EQ(mkfifo((data / "settings.json").c_str(), 0600), 0);
  EXPECT_EQ(RunProgram({"--data-dir", data.Path().string(), "--headless", "--frames", "1"}), 0);
  // The run succeeds, so the problem is looked for in the data folder's log.
  EXPECT_NE(Slurp(data / "debug.log")
                .find("settings: " + (data / "settings.json").string() +
                      ": is a FIFO, not a regular file; using the default settings"),
            std::string::npos)
      << Slurp(data / "debug.log");
}

}  // namespace
}  // namespace game
