// The settings files: the player's file overrides the defaults and its problems are named while
// the defaults stand; a broken defaults file stops with the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_data/settings.h"
#include "support/temp_dir.h"

namespace game {
namespace {

void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

const std::filesystem::path kDefaults = std::filesystem::path(SL_ASSET_DIR) / "settings.json";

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

}  // namespace
}  // namespace game
