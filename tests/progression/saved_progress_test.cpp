// Saved progress must read and write exactly the keys and types existing saves use, with the
// defaults a new player starts from.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/store/memory_store.h"
#include "progression/saved_progress.h"

namespace game {
namespace {

class SavedProgressTest : public ::testing::Test {
 protected:
  sl::MemoryStore store_;
  SavedProgress progress_{store_};
};

TEST_F(SavedProgressTest, AFreshSaveIsANewPlayer) {
  EXPECT_EQ(progress_.LevelsUnlocked(), 1);
  EXPECT_EQ(progress_.CarsUnlocked(), 1);
  EXPECT_EQ(progress_.CarSaved(), "0");
  EXPECT_EQ(progress_.Coins(), 0);
  EXPECT_FALSE(progress_.NoAds());
  EXPECT_FALSE(progress_.TutorialDone());
  EXPECT_EQ(progress_.FailureIndex(), 0);
  EXPECT_EQ(progress_.PlayerPosition(), 1);
  EXPECT_EQ(progress_.QuitTime(), "");
  EXPECT_EQ(progress_.AssetBundleHash(), "");
  // The callers that pass their own defaults get them back.
  EXPECT_EQ(progress_.PlayerPosition(0), 0);
  EXPECT_EQ(progress_.CarSaved(""), "");
  EXPECT_EQ(progress_.BestRaceTime(1, 30.0f), 30.0f);
  EXPECT_EQ(progress_.BestRaceTime(1, 0.0f), 0.0f);
  // The one read of "LevelsUnlocked" without a default sees 0, not the helper's 1.
  EXPECT_EQ(progress_.GetInt(keys::LevelsUnlocked), 0);
  EXPECT_FALSE(progress_.HasKey(keys::IsShowRateUs));
}

// Each helper against the literal key text of existing saves, both ways: what the helper writes
// lands under that key, and what a save holds there is what the helper reads.
TEST_F(SavedProgressTest, IntHelpersUseTheSavedKeys) {
  const struct {
    const char* key;
    std::function<void(SavedProgress&, int)> set;
    std::function<int(const SavedProgress&)> get;
  } cases[] = {
      {"LevelsUnlocked", &SavedProgress::SetLevelsUnlocked, &SavedProgress::LevelsUnlocked},
      {"Player_Position", &SavedProgress::SetPlayerPosition, [](const SavedProgress& p) { return p.PlayerPosition(); }},
      {"FailureIndex", &SavedProgress::SetFailureIndex, &SavedProgress::FailureIndex},
      {"CoinsGame", &SavedProgress::SetCoins, &SavedProgress::Coins},
      {"Cars", &SavedProgress::SetCarsUnlocked, &SavedProgress::CarsUnlocked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    c.set(progress_, 17);
    EXPECT_EQ(store_.GetInt(c.key, -1), 17);
    store_.SetInt(c.key, 23);
    EXPECT_EQ(c.get(progress_), 23);
  }
}

TEST_F(SavedProgressTest, TextHelpersUseTheSavedKeys) {
  const struct {
    const char* key;
    std::function<void(SavedProgress&, std::string_view)> set;
    std::function<std::string(const SavedProgress&)> get;
  } cases[] = {
      {"carSaved", &SavedProgress::SetCarSaved, [](const SavedProgress& p) { return p.CarSaved(); }},
      {"sysStringtime", &SavedProgress::SetQuitTime, &SavedProgress::QuitTime},
      {"AssetBundleHash", &SavedProgress::SetAssetBundleHash, &SavedProgress::AssetBundleHash},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    c.set(progress_, "written");
    EXPECT_EQ(store_.GetString(c.key, "absent"), "written");
    store_.SetString(c.key, "saved");
    EXPECT_EQ(c.get(progress_), "saved");
  }
}

TEST_F(SavedProgressTest, FlagsAreStoredAsInts) {
  progress_.SetTutorialDone();
  EXPECT_EQ(store_.GetInt("Tutorial_", -1), 1);
  EXPECT_TRUE(progress_.TutorialDone());
  progress_.SetNoAds(true);
  EXPECT_EQ(store_.GetInt("ShowAds", -1), 1);
  progress_.SetNoAds(false);
  EXPECT_EQ(store_.GetInt("ShowAds", -1), 0);

  // Any non-zero value in an existing save means the player paid for no ads.
  const struct {
    int stored;
    bool noAds;
  } ads[] = {{0, false}, {1, true}, {2, true}, {-1, true}};
  for (const auto& a : ads) {
    store_.SetInt("ShowAds", a.stored);
    EXPECT_EQ(progress_.NoAds(), a.noAds) << a.stored;
  }
  // A value of the wrong type is as good as absent.
  store_.SetString("ShowAds", "1");
  EXPECT_FALSE(progress_.NoAds());
}

TEST_F(SavedProgressTest, RaceTimesAreKeyedByBuildIndex) {
  const struct {
    int buildIndex;
    const char* key;
  } cases[] = {{0, "0 race_Time"}, {1, "1 race_Time"}, {12, "12 race_Time"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RaceTimeKey(c.buildIndex), c.key);
    progress_.SetBestRaceTime(c.buildIndex, 10.0f + static_cast<float>(c.buildIndex));
  }
  for (const auto& c : cases) {
    EXPECT_EQ(store_.GetFloat(c.key, -1.0f), 10.0f + static_cast<float>(c.buildIndex)) << c.key;
  }
  store_.SetFloat("2 race_Time", 11.25f);
  EXPECT_EQ(progress_.BestRaceTime(2, 30.0f), 11.25f);
}

TEST_F(SavedProgressTest, AddCoinsStopsAtTheIntLimits) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const struct {
    int start;
    int delta;
    int expected;
  } cases[] = {
      {10, 5, 15}, {10, -3, 7}, {kMax - 5, 10, kMax}, {kMax, kMax, kMax}, {kMin + 5, -10, kMin},
  };
  for (const auto& c : cases) {
    progress_.SetCoins(c.start);
    progress_.AddCoins(c.delta);
    EXPECT_EQ(store_.GetInt("CoinsGame"), c.expected) << c.start << " + " << c.delta;
  }
  store_ = sl::MemoryStore{};
  progress_.AddCoins(40);  // onto a fresh save's 0
  EXPECT_EQ(progress_.Coins(), 40);
}

// An existing save written with the game's key text, each key with its own value: reading it
// through the named keys finds every value, so no key is misspelt or shared with another.
TEST_F(SavedProgressTest, ReadsAnExistingSaveThroughTheNamedKeys) {
  const struct {
    const char* text;
    std::string_view key;
  } ints[] = {
      {"LevelsUnlocked", keys::LevelsUnlocked},
      {"Player_Position", keys::PlayerPosition},
      {"FailureIndex", keys::FailureIndex},
      {"CoinsGame", keys::CoinsGame},
      {"Cars", keys::Cars},
      {"ShowAds", keys::ShowAds},
      {"Tutorial_", keys::Tutorial},
      {"PlayedLevelsCount", keys::PlayedLevelsCount},
      {"isShowRateUs", keys::IsShowRateUs},
      {"RateClicked", keys::RateClicked},
      {"setConsent", keys::SetConsent},
      {"showConsent", keys::ShowConsent},
      {"Coming_From_OtherScene", keys::ComingFromOtherScene},
      {"oneTime", keys::OneTime},
      {"DidBoth", keys::DidBoth},
      {"IsFirsttime", keys::IsFirstTime},
  };
  const struct {
    const char* text;
    std::string_view key;
  } strings[] = {
      {"carSaved", keys::CarSaved},
      {"sysStringtime", keys::SysStringTime},
      {"AssetBundleHash", keys::AssetBundleHash},
      {"AssetBundleHash", AS_BUNDLE_HASH},
  };
  int value = 1000;
  for (const auto& k : ints) store_.SetInt(k.text, value++);
  for (const auto& k : strings) store_.SetString(k.text, std::string("value of ") + k.text);

  value = 1000;
  for (const auto& k : ints) {
    EXPECT_TRUE(progress_.HasKey(k.key)) << k.text;
    EXPECT_EQ(progress_.GetInt(k.key, -1), value++) << k.text;
  }
  for (const auto& k : strings) {
    EXPECT_EQ(progress_.GetString(k.key, "absent"), std::string("value of ") + k.text) << k.text;
  }
}

TEST_F(SavedProgressTest, RawOperationsReachTheStore) {
  progress_.SetInt("PlayedLevelsCount", 4);
  progress_.SetFloat("1 race_Time", 9.5f);
  progress_.SetString("carSaved", "2");
  EXPECT_EQ(store_.GetInt("PlayedLevelsCount"), 4);
  EXPECT_EQ(progress_.GetFloat("1 race_Time"), 9.5f);
  EXPECT_EQ(progress_.GetFloat("2 race_Time", 30.0f), 30.0f);
  EXPECT_EQ(progress_.GetString("carSaved"), "2");
  EXPECT_EQ(progress_.GetString("missing", "0"), "0");
  EXPECT_EQ(progress_.GetInt("missing", 1), 1);
}

}  // namespace
}  // namespace game
