// The level table: the shipped levels.json against the game's difficulty table, the slot rule,
// defaults outside 1..30, and the loader's refusal of malformed files.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game_data/level_table.h"

namespace game {
namespace {

// Checks the shipped levels.json through one shared table, and checks the parser on edited copies
// of the same file. For the copies the text is read into a JSON object, changed, written out again
// and parsed, so a fault is described as a change to a field and not to the text. Levels are
// numbered from 1 and opponent slots from 0, which matters wherever a test picks an array element
// by index.
std::string AssetText() {
  std::ifstream in(std::string(SL_ASSET_DIR) + "/levels.json");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The table is loaded on the first call and then shared by the tests that use it, which is why it
// is handed out as a constant reference.
const LevelTable& Shipped() {
  static const LevelTable table = LevelTable::Load(std::string(SL_ASSET_DIR) + "/levels.json");
  return table;
}

// The ten rows of the difficulty table; each serves levels n, n + 10 and n + 20.
struct Row {
  int level;
  float drag, boost;
};
constexpr Row kDifficultyRows[] = {{1, 0.30f, 0.15f}, {2, 0.10f, 0.25f}, {3, 0.22f, 0.25f}, {4, 0.30f, 0.30f},
                                   {5, 0.12f, 0.25f}, {6, 0.18f, 0.25f}, {7, 0.18f, 0.25f}, {8, 0.22f, 0.25f},
                                   {9, 0.30f, 0.20f}, {10, 0.30f, 0.30f}};

TEST(LevelTable, ShippedFileFollowsTheTableForEveryLevel) {
  const LevelTable& t = Shipped();
  for (const Row& row : kDifficultyRows)
    for (int level : {row.level, row.level + 10, row.level + 20}) {
      // Row 3, for example, is checked against levels 3, 13 and 23; the trace tells which of them
      // failed.
      SCOPED_TRACE(level);
      EXPECT_FLOAT_EQ(t.Difficulty(level).Drag_Value, row.drag);
      EXPECT_FLOAT_EQ(t.Difficulty(level).Boost_Value, row.boost);
    }
}

TEST(LevelTable, OpponentSlotRule) {
  struct Case {
    int level, slot;
  };
  // Levels up to 10 use the slot of their own number, and higher ones use the number less 10: 11
  // gives 1, 20 gives 10, 21 gives 11. The last two cases show that the rule does not clamp: 0
  // stays 0 and 31 gives 21.
  for (const Case c : {Case{1, 1}, {6, 6}, {7, 7}, {10, 10}, {11, 1}, {20, 10}, {21, 11}, {30, 20}, {0, 0}, {31, 21}})
    EXPECT_EQ(LevelTable::OpponentSlot(c.level), c.slot) << "level " << c.level;
}

TEST(LevelTable, NumbersOutsideTheMapKeepTheDefaults) {
  for (int level : {0, -3, 31, 1000}) {
    SCOPED_TRACE(level);
    // Outside the map a level lookup returns null, which callers must check, while the difficulty
    // lookup still returns usable values.
    EXPECT_EQ(Shipped().Level(level), nullptr);
    EXPECT_FLOAT_EQ(Shipped().Difficulty(level).Drag_Value, 0.25f);
    EXPECT_FLOAT_EQ(Shipped().Difficulty(level).Boost_Value, 0.25f);
  }
}

TEST(LevelTable, EveryLevelHasItsTextsAndADistinctRival) {
  std::set<std::string> rivals;
  for (const LevelInfo& l : Shipped().Levels()) {
    SCOPED_TRACE(l.level);
    EXPECT_FALSE(l.chapter.empty());
    EXPECT_FALSE(l.description.empty());
    EXPECT_FALSE(l.task.empty());
    EXPECT_FALSE(l.rival.empty());
    rivals.insert(l.rival);
  }
  // The set drops repeated names, so a size of 30 means thirty different rivals.
  EXPECT_EQ(rivals.size(), 30u);
}

TEST(LevelTable, RivalsGetNoWeakerAlongTheMap) {
  // Levels 11..20 reuse slots 1..10, so their rivals match levels 1..10; levels 21..30 are the
  // strongest.
  float previous = 0;
  for (int level = 1; level <= 30; ++level) {
    // At level 11 the slot falls from 10 back to 1, so the comparison has to start afresh. Level
    // 21 needs no reset, because it moves on from slot 10 to slot 11.
    if (level == 11) previous = 0;
    const OpponentSlotInfo* slot = Shipped().Slot(LevelTable::OpponentSlot(level));
    ASSERT_NE(slot, nullptr) << level;
    EXPECT_GE(slot->speed, previous) << "level " << level;
    previous = slot->speed;
  }
  // The loop accepts equal speeds, so this asks separately for a real step up where the last ten
  // levels begin.
  EXPECT_GT(Shipped().Slot(11)->speed, Shipped().Slot(10)->speed);
}

TEST(LevelTable, ARivalsPaceEnginePowerAndJetSpeedUpAreReadWhereGivenAndDefaultElsewhere) {
  using nlohmann::json;
  json j = json::parse(AssetText());
  // Removes the optional values throughout first, so the defaults are tested whatever the shipped
  // file sets.
  for (json& level : j["levels"]) level.erase("pace");
  for (json& slot : j["opponents"]) {
    slot.erase("power");
    slot.erase("jet_speed_up");
  }
  // Index 11 holds level 12, because levels count from 1; in the opponents list, index and slot
  // number are the same.
  j["levels"][11]["pace"] = 1.25;
  j["opponents"][4]["power"] = 0.2;
  // A jet speed-up is accepted only on a slot marked as a jet, so this confirms that the shipped
  // slot 20 still is one.
  ASSERT_EQ(j["opponents"][20]["jet"], true);
  j["opponents"][20]["jet_speed_up"] = 12.5;
  const LevelTable table = LevelTable::Parse(j.dump(), "test.json");
  EXPECT_FLOAT_EQ(table.Level(12)->rivalPace, 1.25f);
  EXPECT_FLOAT_EQ(table.Level(2)->rivalPace, 1) << "the slot's own driver, unscaled";
  EXPECT_FLOAT_EQ(table.Slot(4)->power, 0.2f);
  EXPECT_FLOAT_EQ(table.Slot(5)->power, 0) << "the car's own engine";
  EXPECT_FLOAT_EQ(table.Slot(20)->jetSpeedUp, 12.5f);
  EXPECT_FLOAT_EQ(table.Slot(10)->jetSpeedUp, 0) << "the jet's own speed-up";
}

// Each case breaks the shipped file in one way; the loader must say what is wrong.
TEST(LevelTable, MalformedFilesAreRefusedWithTheReason) {
  using nlohmann::json;
  const json good = json::parse(AssetText());
  struct Case {
    const char* name;
    // Edits a copy of the valid file in place. Erasing index 4 removes level 5, while erasing
    // opponent 20 removes slot 20.
    std::function<void(json&)> breakIt;
    // Looked for anywhere in the message; the leading file label is checked separately for every
    // case.
    const char* fragment;
  };
  const Case cases[] = {
      {"missing level", [](json& j) { j["levels"].erase(j["levels"].begin() + 4); }, "level 5 is missing"},
      {"duplicate level", [](json& j) { j["levels"][1]["level"] = 1; }, "level 1 is listed twice"},
      {"level number out of range", [](json& j) { j["levels"][0]["level"] = 31; }, "outside 1..30"},
      {"negative drag", [](json& j) { j["levels"][2]["drag"] = -0.1; }, "\"drag\" = -0.1"},
      {"boost as text", [](json& j) { j["levels"][2]["boost"] = "fast"; }, "\"boost\" must be a number"},
      {"missing rival", [](json& j) { j["levels"][3].erase("rival"); }, "level 4: missing \"rival\""},
      {"missing slot", [](json& j) { j["opponents"].erase(j["opponents"].begin() + 20); },
       "opponent slot 20 is missing"},
      {"zero speed", [](json& j) { j["opponents"][3]["speed"] = 0; }, "\"speed\" must be above 0"},
      {"unknown car", [](json& j) { j["opponents"][3]["car"] = 10; }, "\"car\" = 10"},
      {"no opponents", [](json& j) { j.erase("opponents"); }, "missing \"opponents\""},
      {"pace out of range", [](json& j) { j["levels"][0]["pace"] = 5; }, "\"pace\" = 5"},
      {"power as text", [](json& j) { j["opponents"][3]["power"] = "strong"; }, "\"power\" must be a number"},
      {"zero power", [](json& j) { j["opponents"][3]["power"] = 0; }, "\"power\" = 0"},
      {"jet speed-up on a car", [](json& j) { j["opponents"][3]["jet_speed_up"] = 5; },
       "opponent slot 3: \"jet_speed_up\" needs \"jet\": true"},
      {"zero jet speed-up", [](json& j) { j["opponents"][20]["jet_speed_up"] = 0; }, "\"jet_speed_up\" = 0"},
      {"jet speed-up too high", [](json& j) { j["opponents"][20]["jet_speed_up"] = 40; }, "\"jet_speed_up\" = 40"},
      {"jet speed-up as text", [](json& j) { j["opponents"][10]["jet_speed_up"] = "fast"; },
       "\"jet_speed_up\" must be a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case keeps one case's damage out of the next.
    json broken = good;
    c.breakIt(broken);
    try {
      LevelTable::Parse(broken.dump(), "test.json");
      ADD_FAILURE() << "accepted";
    } catch (const LevelDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("test.json: ", 0), 0u) << e.what();
    }
  }
  // Text that is not JSON and a file that does not exist raise the same exception type as bad
  // values, so a caller needs only one handler.
  EXPECT_THROW(LevelTable::Parse("{ not json", "x"), LevelDataError);
  EXPECT_THROW(LevelTable::Load("/nonexistent/levels.json"), LevelDataError);
}

}  // namespace
}  // namespace game
