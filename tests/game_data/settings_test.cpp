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

// The temporary stream closes at the end of the statement, so the text is on disk before
// LoadSettings opens the path. A file already there is replaced.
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
  EXPECT_FALSE(s.links.storeAddress.empty());
}

TEST(Settings, UserValuesOverrideAndBadValuesAreNamed) {
  sl::testing::TempDir dir;
  // One good value, one of the wrong type and one unknown key. Each is judged on its own, so the
  // two bad ones do not stop the good one from being applied.
  Write(dir / "settings.json", R"({"window_mode": "fullscreen", "content_server": 7, "colour": "red"})");
  std::vector<std::string> problems;
  const Settings s = LoadSettings(kDefaults, dir / "settings.json", problems);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.contentServer, "");
  ASSERT_EQ(problems.size(), 2u);
  // The order is checked too: content_server comes before colour, as in the file, whereas sorting
  // by name would put colour first.
  EXPECT_NE(problems[0].find("\"content_server\" must be a string"), std::string::npos);
  EXPECT_NE(problems[1].find("unknown setting \"colour\""), std::string::npos);
}

TEST(Settings, TheShippedLinksFormTheStoresAppDetailsPage) {
  std::vector<std::string> problems;
  // A player's file that does not exist is the normal case of no overrides, so it adds nothing to
  // problems.
  const Settings s = LoadSettings(kDefaults, "/nonexistent/settings.json", problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.links.storeAddress, "https://play.google.com");
  EXPECT_EQ(AppDetailsAddress(s.links), "https://play.google.com/store/apps/details?id=com.shiftlight.game");
  EXPECT_FALSE(s.links.privacyPolicy.empty());
  EXPECT_FALSE(s.links.moreGames.empty());
}

TEST(Settings, TheAppDetailsPageEncodesTheAppIdAndTakesAStoreAddressWithATrailingSlash) {
  // In the third row both trailing slashes go and the port stays. The id is escaped (space to %20,
  // & to %26, = to %3D, # to %23), because a raw & or # would end the id parameter early. The last
  // row keeps the /eu path and leaves an empty id empty.
  const struct {
    const char* store;
    const char* appId;
    const char* page;
  } cases[] = {
      {"https://store.example", "com.a.b", "https://store.example/store/apps/details?id=com.a.b"},
      {"https://store.example/", "com.a.b", "https://store.example/store/apps/details?id=com.a.b"},
      {"http://store.example:8080//", "a b&c=d#e", "http://store.example:8080/store/apps/details?id=a%20b%26c%3Dd%23e"},
      {"https://store.example/eu", "", "https://store.example/eu/store/apps/details?id="},
  };
  for (const auto& c : cases) EXPECT_EQ(AppDetailsAddress(c.store, c.appId), c.page) << c.store << " " << c.appId;
}

TEST(Settings, AnAddressThatIsNotHttpOrHttpsIsNamedAndTheDefaultStands) {
  std::vector<std::string> none;
  const Settings defaults = LoadSettings(kDefaults, "/nonexistent/settings.json", none);
  const struct {
    const char* text;
    // The expected message without its "user.json: " prefix, which the loop adds.
    const char* says;  // empty: accepted
  } cases[] = {
      {R"({"store_address": "HTTPS://Store.Example"})", ""},
      {R"({"store_address": "market://details"})",
       "\"store_address\" must be an http or https address (the scheme is not http or https); using the default"},
      {R"({"store_address": "https://store.example?hl=en"})",
       "\"store_address\" must be an http or https address (it has a query or fragment); using the default"},
      {R"({"privacy_policy": "file:///etc/passwd"})",
       "\"privacy_policy\" must be an http or https address (the scheme is not http or https); using the default"},
      {R"({"more_games": "https:///developer"})",
       "\"more_games\" must be an http or https address (no host); using the default"},
      {R"({"content_server": "https://x.example/a b"})",
       "\"content_server\" must be an http or https address (a space, control character or non-ASCII byte); using "
       "the default"},
      {R"({"content_server": "https://x.example/3d"})", "\"content_server\" must end in \"/\"; using the default"},
      {R"({"content_max_bytes": 10})",
       "\"content_max_bytes\" must be a whole number from 1024 to 268435456; using the default"},
      {R"({"content_max_bytes": "big"})",
       "\"content_max_bytes\" must be a whole number from 1024 to 268435456; using the default"},
      {R"({"more_games": ""})", "\"more_games\" must be an http or https address (empty); using the default"},
      {R"({"app_id": ""})", "\"app_id\" must not be empty; using the default"},
      {R"({"app_id": 7})", "\"app_id\" must be a string; using the default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // ApplyUserSettings changes the object it is given, so each row starts from a new copy;
    // otherwise the address accepted in the first row would show up in the later ones.
    Settings s = defaults;
    std::vector<std::string> problems;
    ApplyUserSettings(c.text, "user.json", s, problems);
    // Only the first row expects acceptance, so its address can be written out here. The scheme
    // matches in any letter case, and the text is kept as the player wrote it.
    if (*c.says == 0) {
      EXPECT_TRUE(problems.empty());
      EXPECT_EQ(s.links.storeAddress, "HTTPS://Store.Example");
      continue;
    }
    // Comparing whole vectors demands exactly one problem, so a value that fails one check must
    // not be reported again by another. The prefix is the name passed as the second argument.
    EXPECT_EQ(problems, std::vector<std::string>{std::string("user.json: ") + c.says});
    EXPECT_EQ(s.links.storeAddress, defaults.links.storeAddress);
    EXPECT_EQ(s.links.privacyPolicy, defaults.links.privacyPolicy);
    EXPECT_EQ(s.links.moreGames, defaults.links.moreGames);
    EXPECT_EQ(s.links.appId, defaults.links.appId);
    EXPECT_EQ(s.contentServer, defaults.contentServer);
  }
}

TEST(Settings, TheContentServerIsAFolderAddressOrEmptyAndTheLimitIsAWholeNumber) {
  std::vector<std::string> problems;
  const Settings shipped = LoadSettings(kDefaults, "/nonexistent/settings.json", problems);
  EXPECT_EQ(shipped.contentServer, "") << "no server unless the player sets one";
  Settings s = shipped;
  ApplyUserSettings(R"({"content_server": "https://cdn.example/3d/Kelvarun/", "content_max_bytes": 2048})", "user.json",
                    s, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.contentServer, "https://cdn.example/3d/Kelvarun/");
  EXPECT_EQ(s.contentMaxBytes, 2048u);
  // This call works on the result of the one before, not on the shipped settings, so the empty
  // string must replace an address that is already set. For content_server empty means no server,
  // while more_games refuses it.
  ApplyUserSettings(R"({"content_server": ""})", "user.json", s, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.contentServer, "");
}

TEST(Settings, AShippedAddressThatIsNotHttpOrHttpsStopsStartUp) {
  sl::testing::TempDir dir;
  Write(dir / "defaults.json", R"({"privacy_policy": "javascript:void"})");
  std::vector<std::string> problems;
  // The same kind of address in a player's file is only listed in problems, because a default can
  // take its place. The defaults have nothing behind them, so here loading throws.
  EXPECT_THROW(LoadSettings(dir / "defaults.json", dir / "none.json", problems), AssetError);
}

TEST(Settings, MalformedAssetFileThrowsWithFileAndLine) {
  sl::testing::TempDir dir;
  Write(dir / "defaults.json", "{\n\"store_address\": }");
  std::vector<std::string> problems;
  try {
    LoadSettings(dir / "defaults.json", dir / "none.json", problems);
    // Reached only when nothing was thrown; without it the test would pass for a loader that
    // accepts the file.
    FAIL() << "expected an AssetError";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("defaults.json: line 2"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace game
