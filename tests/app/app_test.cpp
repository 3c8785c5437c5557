// The program's front door: command line, settings files, start-up failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/paths.h"
#include "game_data/settings.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace game {
namespace {

int RunProgram(std::vector<std::string> args) {
  args.insert(args.begin(), "shiftlight");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  return RunMain(static_cast<int>(argv.size()), argv.data());
}

void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

const std::filesystem::path kDefaults = std::filesystem::path(SL_ASSET_DIR) / "settings.json";

TEST(CommandLine, ExitCodes) {
  sl::testing::TempDir dir;
  sl::debug::SetEchoToStderr(false);
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--version"}, 0},
      {{"--help"}, 0},
      {{"--no-such-flag"}, 2},
      {{"--frames", "zero"}, 2},
      {{"--frames", "-5"}, 2},
      {{"unexpected-word"}, 2},
      {{"--level", "31"}, 2},
      {{"--car", "-1"}, 2},
      {{"--data-dir", ""}, 2},  // would scatter the files over the working folder
      {{"race", "--data-dir", ""}, 2},
      {{"--screenshot", "shot.png"}, 2},  // a picture needs a window and a frame count
      {{"--headless", "--screenshot", "shot.png", "--frames", "5"}, 2},
      {{"--data-dir", dir.Path().string(), "--headless", "--frames", "5"}, 0},
      {{"--data-dir", dir.Path().string(), "--headless", "--frames", "5", "--level", "4", "--car", "3"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RunProgram(c.args), c.code) << c.args.front();
  EXPECT_TRUE(std::filesystem::exists(dir / "progress.db"));
  EXPECT_TRUE(std::filesystem::exists(dir / "debug.log"));
}

TEST(CommandLine, MissingAssetStopsStartUpNamingTheFile) {
  sl::testing::TempDir dir;
  setenv("SHIFTLIGHT_ASSETS", (dir / "no-assets").c_str(), 1);
  ::testing::internal::CaptureStderr();
  const int code = RunProgram({"--data-dir", dir.Path().string(), "--headless", "--frames", "1"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  unsetenv("SHIFTLIGHT_ASSETS");
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("no-assets/settings.json"), std::string::npos) << err;
}

TEST(Settings, BrokenUserFileIsReportedWithItsLineAndDefaultsStand) {
  sl::testing::TempDir dir;
  Write(dir / "settings.json", "{\n  \"window_mode\": \"fullscreen\",\n  oops\n}\n");
  std::vector<std::string> problems;
  const Settings s = LoadSettings(kDefaults, dir / "settings.json", problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("settings.json: line 3"), std::string::npos) << problems[0];
  EXPECT_FALSE(s.fullscreen);
  EXPECT_FALSE(s.storePage.empty());
}

TEST(Settings, UserValuesOverrideAndBadValuesAreNamed) {
  sl::testing::TempDir dir;
  Write(dir / "settings.json", R"({"window_mode": "fullscreen", "content_server": 7, "colour": "red"})");
  std::vector<std::string> problems;
  const Settings s = LoadSettings(kDefaults, dir / "settings.json", problems);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.contentServer, "https://content.shiftlight.example/");
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("\"content_server\" must be a string"), std::string::npos);
  EXPECT_NE(problems[1].find("unknown setting \"colour\""), std::string::npos);
}

TEST(Settings, MalformedAssetFileThrowsWithFileAndLine) {
  sl::testing::TempDir dir;
  Write(dir / "defaults.json", "{\n\"store_page\": }");
  std::vector<std::string> problems;
  try {
    LoadSettings(dir / "defaults.json", dir / "none.json", problems);
    FAIL() << "expected an AssetError";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("defaults.json: line 2"), std::string::npos) << e.what();
  }
}

TEST(Paths, OneFolderForEverythingOrTheXdgFolders) {
  const Paths flagged = ResolvePaths(std::filesystem::path("/tmp/x"));
  EXPECT_EQ(flagged.StoreFile(), "/tmp/x/progress.db");
  EXPECT_EQ(flagged.SettingsFile(), "/tmp/x/settings.json");
  EXPECT_EQ(flagged.cache, "/tmp/x");

  setenv("XDG_DATA_HOME", "/d", 1);
  setenv("XDG_CONFIG_HOME", "/c", 1);
  unsetenv("SHIFTLIGHT_DATA_DIR");
  const Paths xdg = ResolvePaths(std::nullopt);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(xdg.StoreFile(), "/d/shiftlight/progress.db");
  EXPECT_EQ(xdg.SettingsFile(), "/c/shiftlight/settings.json");
}

}  // namespace
}  // namespace game
