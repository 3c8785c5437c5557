// The `race` and `balance` sub-commands of the shiftlight program: their command lines, the time
// slip as text and as JSON, and the files a race leaves in the data folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"
#include "progression/saved_progress.h"
#include "support/temp_dir.h"

namespace game {
namespace {

struct Result {
  int code;
  std::string out, err;
};

// Runs the program's entry point in this process with both output streams captured apart, so a
// test can require that an error leaves standard output empty.
Result RunProgram(std::vector<std::string> args) {
  args.insert(args.begin(), "shiftlight");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunMain(static_cast<int>(argv.size()), argv.data());
  Result r{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return r;
}

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RaceCommand, ABadLevelCarOrDriverExitsTwoSayingWhy) {
  sl::debug::SetEchoToStderr(false);
  // Each command line needs at least three words, since the failure text prints the second and
  // third. The first case for a number checks the full range; the others check just the start of
  // the message. A fraction such as 2.5 is refused, not cut down to 2.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"race", "--level", "31"}, "level must be a whole number from 0 to 30"},
      {{"race", "--level", "-1"}, "level must be"},
      {{"race", "--level", "seven"}, "level must be"},
      {{"race", "--car", "10"}, "car must be a whole number from 0 to 9"},
      {{"race", "--car", "2.5"}, "car must be"},
      {{"race", "--driver", "reckless"}, "reckless"},
      {{"race", "--laps", "3"}, "--laps"},
      {{"balance", "--level", "3"}, "--level"},
  };
  for (const Case& c : cases) {
    const Result r = RunProgram(c.args);
    // Exit code 2 marks a command line that cannot be used; broken assets give 1 instead.
    EXPECT_EQ(r.code, 2) << c.args[1] << " " << c.args[2];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST(RaceCommand, PrintsTheRaceAsOneJsonObjectAndKeepsItsFilesInTheDataFolder) {
  sl::testing::TempDir dir;
  const Result r = RunProgram(
      {"race", "--level", "3", "--car", "0", "--driver", "perfect", "--json", "--data-dir", dir.Path().string()});
  ASSERT_EQ(r.code, 0) << r.err;
  // Parses the entire standard output, so a stray line before or after the object throws and fails
  // the test.
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("outcome"), "win");
  EXPECT_EQ(j.at("level"), 3);
  EXPECT_EQ(j.at("car"), 0);
  EXPECT_EQ(j.at("driver"), "perfect");
  // The simulated time covers more than the race. A run of 12 s should give about 12 + 12 + 3.5 =
  // 27.5 s, and anything from 26.5 to 28.5 passes.
  EXPECT_NEAR(j.at("simulated_seconds").get<double>(), j.at("player").at("time").get<double>() + 12 + 3.5, 1.0)
      << "countdown, race, 12 s to the hand-over";
  EXPECT_TRUE(j.at("launch").at("perfect").get<bool>());
  EXPECT_EQ(j.at("shifts").size(), 4u);
  for (const char* who : {"player", "rival"}) {
    const nlohmann::json& racer = j.at(who);
    EXPECT_GT(racer.at("time").get<double>(), 5) << who;
    EXPECT_GT(racer.at("top_speed").get<double>(), 100) << who;
    // An ASSERT, because the entries at 0 and 4 are read below.
    ASSERT_EQ(racer.at("splits").size(), 5u) << who;
    EXPECT_EQ(racer.at("splits")[0].at("label"), "60 ft");
    EXPECT_EQ(racer.at("splits")[4].at("label"), "1/4 mile");
    EXPECT_LT(racer.at("splits")[0].at("time").get<double>(), racer.at("splits")[4].at("time").get<double>());
  }
  EXPECT_LT(j.at("player").at("time").get<double>(), j.at("rival").at("time").get<double>());

  // The win's prize is in the save, and the logs are beside it.
  auto store = sl::SqliteStore::Open(dir / "progress.db");
  // The folder was new, so the whole balance comes from this one race, and the expected figure is
  // tied to what level 3 pays.
  EXPECT_EQ(SavedProgress(*store).Coins(), 200);
  EXPECT_NE(Slurp(dir / "debug.log").find("Opening This jet : 3"), std::string::npos);
  EXPECT_NE(Slurp(dir / "events.jsonl").find("level:GameplayStarted"), std::string::npos);
}

TEST(RaceCommand, PrintsATimeSlipWithSplitsLaunchAndShifts) {
  sl::testing::TempDir dir;
  // Same level and car as the JSON test but with the sloppy driver, so the slip has a launch that
  // is not perfect and a late shift to report.
  const Result r =
      RunProgram({"race", "--level", "3", "--car", "0", "--driver", "sloppy", "--data-dir", dir.Path().string()});
  ASSERT_EQ(r.code, 0) << r.err;
  // Checks that each text is present, not where it stands or in what order.
  for (const char* s : {"TIME SLIP", "level 3", "Otto Brandt", "60 ft", "330 ft", "1/8 mile", "1,000 ft", "1/4 mile",
                        "km/h", "top speed", "Launch: not perfect", "into 2nd", "late", "Outcome:"})
    EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
}

TEST(RaceCommand, BalanceJsonHoldsEveryRaceWithItsGameTimeAndTheRunsWallTimeApart) {
  const Result r = RunProgram({"balance", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.at("races").size(), 60u) << "30 levels for each of two drivers";
  double simulated = 0;
  for (const auto& race : j.at("races")) {
    EXPECT_GT(race.at("simulated_seconds").get<double>(), 10) << race.at("level");
    EXPECT_TRUE(race.contains("coins_before"));
    EXPECT_FALSE(race.contains("wall_seconds")) << "the races themselves are the same on every run";
    // Adds up the races in their listed order to compare with the reported total. That comparison
    // allows only a rounding difference of a few units in the last place.
    simulated += race.at("simulated_seconds").get<double>();
  }
  EXPECT_DOUBLE_EQ(j.at("simulated_seconds").get<double>(), simulated);
  EXPECT_GT(j.at("wall_seconds").get<double>(), 0);
  // What skill is worth, per car, beside the races.
  ASSERT_EQ(j.at("cars").size(), 10u);
  for (const auto& car : j.at("cars")) {
    // These three are lists with one entry for each shift of the car's perfect run, so their
    // lengths must agree; the values in the next loop are single numbers.
    for (const char* key : {"early_shift_cost", "late_shift_cost", "band_seconds"})
      EXPECT_EQ(car.at(key).size(), car.at("perfect").at("shifts").size()) << key;
    for (const char* key : {"launch_cost", "boost_value", "last_shift_share"})
      EXPECT_TRUE(car.at(key).is_number()) << key;
  }
}

/// What `ldd` lists for a program ("" when it cannot be run).
std::string SharedLibrariesOf(const std::filesystem::path& program) {
  // The quotes keep a path with spaces in one piece. If the shell cannot find ldd, its complaint
  // is discarded and the result is empty, the same as when the pipe cannot be opened.
  const std::string command = "ldd '" + program.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  // Reads until fread returns 0; the last block may be shorter than the buffer, so only the bytes
  // read are appended.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(RaceCommand, TheProgramRacesWithoutLoadingTheWindowAndSoundLibraries) {
  // Their loading took longer than a headless race: only the game the program hands play to
  // (shiftlight-play, beside it) brings them in.
  const std::filesystem::path program = SL_PROGRAM;
  const std::string tool = SharedLibrariesOf(program);
  const std::string game = SharedLibrariesOf(program.parent_path() / "shiftlight-play");
  // A dynamically linked program lists the C library, so its absence means the listing is of no
  // use. Without this check an empty listing would pass every "not found" test below.
  if (tool.find("libc.so") == std::string::npos) GTEST_SKIP() << "ldd cannot list the program's libraries";
  // ldd also lists libraries pulled in by other libraries, so an indirect dependency is caught
  // too. The names match as parts of a word: "libGL" also finds libGLX.
  for (const char* library : {"libSDL2", "libepoxy", "libGL", "libasound", "libpulse", "libX11"})
    EXPECT_EQ(tool.find(library), std::string::npos) << library << " in\n" << tool;
  // The counterpart to the checks above: the same listing does show SDL when a program links it.
  EXPECT_NE(game.find("libSDL2"), std::string::npos) << "the game itself opens windows\n" << game;
}

TEST(RaceCommand, BrokenAssetsExitOneNamingTheFile) {
  sl::testing::TempDir dir;
  // Only the levels are copied, so the missing car file is what both commands have to name.
  std::filesystem::copy_file(std::filesystem::path(SL_ASSET_DIR) / "levels.json", dir / "levels.json");
  setenv("SHIFTLIGHT_ASSETS", dir.Path().c_str(), 1);
  const Result race = RunProgram({"race", "--data-dir", dir.Path().string()});
  const Result balance = RunProgram({"balance"});
  // Unset only after both runs, since both need the incomplete folder, and before later tests that
  // need the usual one.
  unsetenv("SHIFTLIGHT_ASSETS");
  for (const Result& r : {race, balance}) {
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find((dir / "cars.json").string()), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace game
