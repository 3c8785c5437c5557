// The ad settings file: the shipped one serves every placement the game asks for, a valid file
// reads into exactly the values it names, and a broken one is rejected with the file and the
// problem.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "game_data/ad_settings.h"
#include "support/temp_dir.h"

namespace game {
namespace {

using nlohmann::json;

// Builds a small valid settings document in memory, lets a test change part of it, turns it into
// text and hands that to the parser, so the text parser itself is exercised. Positive tests
// compare the parsed fields with the values put in. Negative tests run one edit per case and
// compare the start of the exception's message. Two tests also go through the file loader, with
// the shipped file and with files in a temporary directory, because only the loader can report a
// missing file and put the real path in the message.
json Placement(const char* scene) {
  return {{"adScene", scene},
          {"interstitialAds", json::array()},
          {"interstitialFailAd", "None"},
          {"rewardedAds", json::array()},
          {"rewardedFailAd", "None"},
          {"bannerAd", "None"},
          {"bigBannerAd", "None"}};
}

// Ten placements is the smallest count the parser takes, so erasing one is enough to make the
// document invalid. All ten carry the same scene label, which is allowed: a placement is addressed
// by its position, not by its label. "house_ads" is left out because it is optional, while "ids"
// and "placements" must both be present.
json ValidDocument() {
  json doc = {{"ids", {{"AdmobAppId", "app"}}}, {"placements", json::array()}};
  for (int i = 0; i < 10; ++i) doc["placements"].push_back(Placement("Mainmenu"));
  return doc;
}

// Turns the outcome into a string the tests can compare. Text that parses gives "(accepted)",
// which matches no expected message, so a case that should have been refused fails with a readable
// difference. Exceptions of another type are not caught here and fail the test.
std::string ErrorOf(const std::string& text) {
  try {
    ParseAdSettings(text, "ads.json");
  } catch (const AdSettingsError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(AdSettingsFile, TheShippedFileServesEveryPlacementTheGameUses) {
  const AdSettings s = LoadAdSettings(SL_ASSET_DIR "/ads.json");
  // Must stay an assertion that stops the test: the checks below index entries 0 to 9 directly,
  // and a shorter list would be read out of bounds.
  ASSERT_GE(s.adPlaceholdersList.size(), kMinimumAdPlacements);
  for (const std::string* id : {&s.AdmobAppId, &s.AdmobInterstitialId, &s.AdmobBannerId, &s.AdmobBigBannerId,
                                &s.AdmobRewardedVideoId, &s.EngineAdsId})
    EXPECT_FALSE(id->empty());
  const auto& list = s.adPlaceholdersList;
  // Entries 0 to 8 carry the label of their index; the callers' placements are served.
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(static_cast<int>(list[static_cast<std::size_t>(i)].adScene), i) << i;
  // Placements 1 to 5 need at least one interstitial network and placement 6 a rewarded one; an
  // empty rotation would parse but leave nothing to show there.
  for (int i : {1, 2, 3, 4, 5}) EXPECT_FALSE(list[static_cast<std::size_t>(i)].interstitialAds.empty()) << i;
  EXPECT_FALSE(list[6].rewardedAds.empty());
  EXPECT_EQ(list[8].bannerAd, BannerAdNetwork::Admob);
  EXPECT_EQ(list[9].bigBannerAd, BigBannerAdNetwork::Admob);
  EXPECT_GT(s.houseAds.loadDelaySeconds, 0.0f);
}

TEST(AdSettingsFile, ReadsEveryFieldItNames) {
  json doc = ValidDocument();
  doc["ids"] = {{"AdmobAppId", "a"},        {"AdmobInterstitialId", "i"},  {"AdmobBannerId", "b"},
                {"AdmobBigBannerId", "bb"}, {"AdmobRewardedVideoId", "r"}, {"EngineAdsId", "e"}};
  // The base document has no "house_ads", so the whole block is supplied here, with each switch
  // turned on. A braced list of plain strings such as {"a", "b"} becomes a JSON array; only a list
  // made up of key and value pairs becomes an object.
  doc["house_ads"] = {{"load_delay_seconds", 0.25},   {"fail_interstitials", true}, {"fail_banners", true},
                      {"fail_rewarded_videos", true}, {"fail_engine_ads", true},    {"rewarded_seconds", 3},
                      {"reward_type", "gems"},        {"reward_amount", 2.5},       {"engine_placements", {"a", "b"}}};
  // Both rotations list all five network names in different orders, so a wrong entry in either
  // name table shows up. Call index 4 is the last one allowed for five entries, which checks the
  // upper edge of the range as well.
  doc["placements"][3] = {{"adScene", "Pause"},
                          {"interstitialAds", {"Admob", "Ironsource", "EngineAds", "Applovin", "None"}},
                          {"interstitialFailAd", "EngineAds"},
                          {"interstitialAdCallIndex", 4},
                          {"rewardedAds", {"None", "Admob", "EngineAds", "Ironsource", "Applovin"}},
                          {"rewardedFailAd", "Ironsource"},
                          {"rewardedAdCallIndex", 2},
                          {"bannerAd", "Admob"},
                          {"bigBannerAd", "Admob"}};
  // A scene may be given as a number instead of a label; the check at the end of the test expects
  // the 9 back unchanged.
  doc["placements"][9]["adScene"] = 9;
  const AdSettings s = ParseAdSettings(doc.dump(), "ads.json");

  EXPECT_EQ(s.AdmobAppId, "a");
  EXPECT_EQ(s.AdmobInterstitialId, "i");
  EXPECT_EQ(s.AdmobBannerId, "b");
  EXPECT_EQ(s.AdmobBigBannerId, "bb");
  EXPECT_EQ(s.AdmobRewardedVideoId, "r");
  EXPECT_EQ(s.EngineAdsId, "e");
  EXPECT_FLOAT_EQ(s.houseAds.loadDelaySeconds, 0.25f);
  EXPECT_TRUE(s.houseAds.failInterstitials && s.houseAds.failBanners && s.houseAds.failRewardedVideos &&
              s.houseAds.failEngineAds);
  EXPECT_FLOAT_EQ(s.houseAds.rewardedSeconds, 3.0f);
  EXPECT_EQ(s.houseAds.rewardType, "gems");
  EXPECT_DOUBLE_EQ(s.houseAds.rewardAmount, 2.5);
  EXPECT_EQ(s.houseAds.enginePlacements, (std::vector<std::string>{"a", "b"}));

  const AdPlaceholder& p = s.adPlaceholdersList[3];
  EXPECT_EQ(p.adScene, AdScene::Pause);
  // The names map onto each enumeration's own numbering (the two network lists differ).
  using IN = InterstitialAdNetwork;
  using RN = RewardedAdNetwork;
  EXPECT_EQ(p.interstitialAds, (std::vector<IN>{IN::Admob, IN::Ironsource, IN::EngineAds, IN::Applovin, IN::None}));
  // "EngineAds" is 3 among interstitial networks but 2 among rewarded ones, so a number must not
  // be carried from one enumeration to the other.
  EXPECT_EQ(static_cast<int>(IN::EngineAds), 3);
  EXPECT_EQ(p.rewardedAds, (std::vector<RN>{RN::None, RN::Admob, RN::EngineAds, RN::Ironsource, RN::Applovin}));
  EXPECT_EQ(static_cast<int>(RN::EngineAds), 2);
  EXPECT_EQ(p.interstitialFailAd, IN::EngineAds);
  EXPECT_EQ(p.interstitialAdCallIndex, 4);
  EXPECT_EQ(p.rewardedFailAd, RN::Ironsource);
  EXPECT_EQ(p.rewardedAdCallIndex, 2);
  EXPECT_EQ(p.bannerAd, BannerAdNetwork::Admob);
  EXPECT_EQ(p.bigBannerAd, BigBannerAdNetwork::Admob);
  EXPECT_EQ(static_cast<int>(s.adPlaceholdersList[9].adScene), 9);
}

TEST(AdSettingsFile, LeftOutOptionalValuesTakeTheirDefaults) {
  json doc = ValidDocument();
  // The "ids" object itself has to stay, but it may be empty: each id left out reads as an empty
  // string.
  doc["ids"] = json::object();
  // Braces around a single string still make a one-element array here. Placement 0 thus has a
  // filled interstitial rotation and an empty rewarded one, and the call index defaults to 0 for
  // both.
  doc["placements"][0]["interstitialAds"] = {"Admob"};
  const AdSettings s = ParseAdSettings(doc.dump(), "ads.json");
  // Comparing with a default-constructed config keeps the expected values in one place, so
  // changing a default does not break this test.
  const sl::ads::HouseAdConfig defaults;
  EXPECT_EQ(s.AdmobAppId, "");
  EXPECT_EQ(s.EngineAdsId, "");
  EXPECT_EQ(s.adPlaceholdersList[0].interstitialAdCallIndex, 0);
  EXPECT_EQ(s.adPlaceholdersList[0].rewardedAdCallIndex, 0);
  EXPECT_EQ(s.houseAds.loadDelaySeconds, defaults.loadDelaySeconds);
  EXPECT_EQ(s.houseAds.enginePlacements, defaults.enginePlacements);
  EXPECT_EQ(s.adPlaceholdersList.size(), 10u);
}

TEST(AdSettingsFile, ProblemsNameTheFileThePlaceAndWhatIsWrong) {
  using Edit = std::function<void(json&)>;
  // Each edit is applied to a fresh valid document, so its fault is the only one and the message
  // is predictable. Some edits sit just past a limit: 4294967296 is 2 to the power 32 and would
  // wrap to 0, a valid index, if it were cut to 32 bits before the check.
  const struct {
    const char* name;
    Edit edit;
    // The expected start of the message, not necessarily all of it; the unknown scene case stops
    // before whatever follows the bad value.
    std::string message;
  } cases[] = {
      {"top level not an object", [](json& d) { d = json::array(); },
       "ads.json: line 1: expected a JSON object, found array"},
      {"misspelt top-level key", [](json& d) { d["placement"] = 1; }, "ads.json: top level: unknown key \"placement\""},
      {"no placements", [](json& d) { d.erase("placements"); }, "ads.json: top level: missing \"placements\""},
      {"no ids", [](json& d) { d.erase("ids"); }, "ads.json: top level: missing \"ids\""},
      {"placements not a list", [](json& d) { d["placements"] = json::object(); },
       "ads.json: placements: expected an array, found object"},
      {"fewer than ten placements", [](json& d) { d["placements"].erase(9); },
       "ads.json: placements: 9 entries; the game addresses placements 0 to 9, so at least 10 are needed"},
      {"a placement that is not an object", [](json& d) { d["placements"][2] = 4; },
       "ads.json: placements[2]: expected an object, found number"},
      {"unknown interstitial network",
       [](json& d) {
         // Names are matched by case. The valid "Admob" at index 0 makes sure that the message
         // reports the failing element's own index, 1.
         d["placements"][3]["interstitialAds"] = {"Admob", "admob"};
       },
       "ads.json: placements[3].interstitialAds[1]: unknown value \"admob\" (expected \"None\", \"Admob\", "
       "\"Ironsource\", \"EngineAds\" or \"Applovin\")"},
      {"network given as a number", [](json& d) { d["placements"][0]["rewardedFailAd"] = 2; },
       "ads.json: placements[0].rewardedFailAd: expected \"None\", \"Admob\", \"EngineAds\", \"Ironsource\" or "
       "\"Applovin\", found number"},
      {"banner served by a network without banners", [](json& d) { d["placements"][8]["bannerAd"] = "EngineAds"; },
       "ads.json: placements[8].bannerAd: unknown value \"EngineAds\" (expected \"None\" or \"Admob\")"},
      {"unknown scene label", [](json& d) { d["placements"][1]["adScene"] = "Menu"; },
       "ads.json: placements[1].adScene: unknown value \"Menu\""},
      {"missing rotation", [](json& d) { d["placements"][2].erase("rewardedAds"); },
       "ads.json: placements[2]: missing \"rewardedAds\""},
      {"misspelt placement key", [](json& d) { d["placements"][0]["interstitalAds"] = json::array(); },
       "ads.json: placements[0]: unknown key \"interstitalAds\""},
      {"call index past its rotation",
       [](json& d) {
         // Two entries allow indexes 0 and 1, so 2 is the first value past the end.
         d["placements"][1]["interstitialAds"] = {"Admob", "EngineAds"};
         d["placements"][1]["interstitialAdCallIndex"] = 2;
       },
       "ads.json: placements[1].interstitialAdCallIndex: 2 is outside its rotation (0 to 1)"},
      {"call index into an empty rotation", [](json& d) { d["placements"][6]["rewardedAdCallIndex"] = 1; },
       "ads.json: placements[6].rewardedAdCallIndex: 1 is outside its rotation (empty: use 0)"},
      {"call index not a whole number", [](json& d) { d["placements"][6]["rewardedAdCallIndex"] = 0.5; },
       "ads.json: placements[6].rewardedAdCallIndex: expected a whole number, found number"},
      {"call index beyond 32 bits", [](json& d) { d["placements"][6]["rewardedAdCallIndex"] = 4294967296LL; },
       "ads.json: placements[6].rewardedAdCallIndex: out of range"},
      {"id not a string", [](json& d) { d["ids"]["AdmobAppId"] = 5; },
       "ads.json: ids.AdmobAppId: expected a string, found number"},
      {"unknown id", [](json& d) { d["ids"]["AdmobNativeId"] = "x"; }, "ads.json: ids: unknown key \"AdmobNativeId\""},
      {"negative load delay",
       [](json& d) {
         d["house_ads"] = {{"load_delay_seconds", -1}};
       },
       "ads.json: house_ads.load_delay_seconds: -1 is outside 0..60"},
      {"switch not a boolean",
       [](json& d) {
         d["house_ads"] = {{"fail_banners", "yes"}};
       },
       "ads.json: house_ads.fail_banners: expected true or false, found string"},
      {"engine placement not a string",
       [](json& d) {
         d["house_ads"] = {{"engine_placements", {"rewardedVideo", 3}}};
       },
       "ads.json: house_ads.engine_placements[1]: expected a string, found number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = ValidDocument();
    c.edit(doc);
    const std::string message = ErrorOf(doc.dump());
    // Cuts the message to the expected length before comparing. A message shorter than expected is
    // kept whole and simply fails to match.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
  }
}

TEST(AdSettingsFile, SyntaxErrorsAndMissingFilesAreReportedWithTheFile) {
  // Written as raw text because the line number matters: the stray comma is on the third line.
  // Searching backwards from position 0 can match only at the start, so a result of 0 means
  // "begins with".
  EXPECT_EQ(ErrorOf("{\n  \"ids\": {},\n  \"placements\": [,]\n}").rfind("ads.json: line 3: syntax error", 0), 0u);

  sl::testing::TempDir dir;
  const auto missing = dir / "nowhere" / "ads.json";
  try {
    LoadAdSettings(missing);
    // Records a failure without throwing, so the handler below is not entered by it.
    ADD_FAILURE() << "a missing file was accepted";
  } catch (const AdSettingsError& e) {
    EXPECT_EQ(std::string(e.what()), missing.string() + ": is missing");
  }

  const auto broken = dir / "ads.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(broken) << "{\"ids\": {}, \"placements\": []}";
  try {
    LoadAdSettings(broken);
    ADD_FAILURE() << "an empty placement list was accepted";
  } catch (const AdSettingsError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(broken.string() + ": placements: 0 entries", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace game
