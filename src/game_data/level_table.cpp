/*
 * Turns the level list's JSON text into a LevelTable and answers lookups by number. Load reads the
 * file and passes its text to Parse, which wraps ParseChecked; there, small helpers fetch one
 * field at a time and end in Fail when it is wrong. The table is filled as a local and returned
 * only after each level and slot has been seen, so a caller gets a complete table or a
 * LevelDataError. Lookups then index the vectors directly: level n sits at n - 1, slot s at s.
 */
#include "game_data/level_table.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/data/data_file.h"
#include "platform/data/json_fields.h"

namespace game {

namespace {

using nlohmann::json;

// Must follow the length of the car list: an opponent's "car" is an index into it, so 0 to 9 are
// accepted.
constexpr int kCarCount = 10;

// Every number of the file and the values the game can use.
constexpr sl::data::NumberField kLevelNumbers[] = {
    {"level", 1, LevelTable::kLevelCount, true},
    {"drag", 0, 10},   // 1/s of linear drag on the rival at each boost
    {"boost", 0, 10},  // engine power during a boost (the perfect launch is 1)
    {"slot", 0, LevelTable::kSlotCount - 1, true},
    {"car", 0, kCarCount - 1, true},
    {"speed", 0, 1},            // share of full accelerator; 0 is refused below
    {"pace", 0.1, 2},           // speed factor of the rival route's waypoints
    {"power", 0.01, 1},         // an opponent's engine power (a boost gives the player 0.15 to 0.30)
    {"jet_speed_up", 0.1, 30},  // ten times a jet's m/s gained per step in level flight (its own: 3.1)
};

// The noreturn mark matters to callers such as Member, which dereferences its iterator right after
// the check with no return on the failing path.
[[noreturn]] void Fail(std::string_view source, const std::string& what) {
  throw LevelDataError(fmt::format("{}: {}", source, what));
}

// The result refers into the parsed document, so it is valid only while ParseChecked's `root`
// lives.
const json& Member(const json& object, const char* key, std::string_view source, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) Fail(source, fmt::format("{}: missing \"{}\"", where, key));
  return *it;
}

std::string String(const json& object, const char* key, std::string_view source, const std::string& where) {
  const json& v = Member(object, key, source, where);
  if (!v.is_string()) Fail(source, fmt::format("{}: \"{}\" must be a string", where, key));
  return v.get<std::string>();
}

// The key is used twice, to find the value in the object and its range in kLevelNumbers, so a new
// numeric field needs a row there too.
double Checked(const json& object, const char* key, std::string_view source, const std::string& where) {
  const auto checked =
      sl::data::CheckNumber(Member(object, key, source, where), sl::data::FieldNamed(kLevelNumbers, key));
  if (!checked.problem.empty()) Fail(source, fmt::format("{}: \"{}\" {}", where, key, checked.problem));
  return checked.value;
}

float Number(const json& object, const char* key, std::string_view source, const std::string& where) {
  return static_cast<float>(Checked(object, key, source, where));
}

// Used for "level", "slot" and "car", whose upper bounds are 30 or less, so the checked value fits
// an int.
int Integer(const json& object, const char* key, std::string_view source, const std::string& where) {
  return static_cast<int>(Checked(object, key, source, where));
}

const json& Array(const json& root, const char* key, std::string_view source) {
  const json& v = Member(root, key, source, "top level");
  if (!v.is_array()) Fail(source, fmt::format("\"{}\" must be a list", key));
  return v;
}

}  // namespace

// LevelDataError does not derive from json::exception, so the specific messages thrown by
// ParseChecked pass this handler unchanged.
LevelTable LevelTable::Parse(std::string_view text, std::string_view source) {
  try {
    return ParseChecked(text, source);
  } catch (const json::exception& e) {  // every value is checked before use; this is the net
    Fail(source, sl::data::JsonProblem(e));
  }
}

LevelTable LevelTable::ParseChecked(std::string_view text, std::string_view source) {
  json root;
  try {
    root = sl::data::ParseJson(text);
  } catch (const sl::data::JsonError& e) {
    Fail(source, e.what());
  }
  if (!root.is_object()) Fail(source, "the top level must be an object");

  LevelTable table;
  table.levels_.resize(kLevelCount);
  std::vector<bool> seenLevel(kLevelCount, false);
  for (const json& entry : Array(root, "levels", source)) {
    if (!entry.is_object()) Fail(source, "every entry of \"levels\" must be an object");
    // The number is read first because it picks the place in the table and names the entry in
    // later messages. Its range of 1 to 30 keeps n - 1 inside the vector: level 12 goes to index
    // 11, wherever it stands in the list.
    const int n = Integer(entry, "level", source, "a level");
    const std::string where = fmt::format("level {}", n);
    if (seenLevel[static_cast<std::size_t>(n - 1)]) Fail(source, where + " is listed twice");
    seenLevel[static_cast<std::size_t>(n - 1)] = true;
    LevelInfo& info = table.levels_[static_cast<std::size_t>(n - 1)];
    info.level = n;
    info.chapter = String(entry, "chapter", source, where);
    info.description = String(entry, "description", source, where);
    info.task = String(entry, "task", source, where);
    info.rival = String(entry, "rival", source, where);
    info.difficulty.Drag_Value = Number(entry, "drag", source, where);
    info.difficulty.Boost_Value = Number(entry, "boost", source, where);
    // Optional: without the key rivalPace stays 1.
    if (entry.contains("pace")) info.rivalPace = Number(entry, "pace", source, where);
  }
  // Catches gaps, which resize would otherwise hide as default entries: 29 distinct levels without
  // 7 fail with "level 7 is missing".
  for (int n = 1; n <= kLevelCount; ++n)
    if (!seenLevel[static_cast<std::size_t>(n - 1)]) Fail(source, fmt::format("level {} is missing", n));

  table.slots_.resize(kSlotCount);
  std::vector<bool> seenSlot(kSlotCount, false);
  for (const json& entry : Array(root, "opponents", source)) {
    if (!entry.is_object()) Fail(source, "every entry of \"opponents\" must be an object");
    const int s = Integer(entry, "slot", source, "an opponent");
    const std::string where = fmt::format("opponent slot {}", s);
    if (seenSlot[static_cast<std::size_t>(s)]) Fail(source, where + " is listed twice");
    seenSlot[static_cast<std::size_t>(s)] = true;
    OpponentSlotInfo& info = table.slots_[static_cast<std::size_t>(s)];
    info.slot = s;
    info.car = Integer(entry, "car", source, where);
    info.speed = Number(entry, "speed", source, where);
    // The range row for "speed" starts at 0, so zero itself has to be refused here.
    if (info.speed <= 0) Fail(source, where + ": \"speed\" must be above 0");
    if (entry.contains("power")) info.power = Number(entry, "power", source, where);
    if (auto it = entry.find("jet"); it != entry.end()) {
      if (!it->is_boolean()) Fail(source, where + ": \"jet\" must be true or false");
      info.jet = it->get<bool>();
    }
    // Must come after "jet" is read, because info.jet is false until then. An entry with "jet":
    // false and a speed-up is refused as well.
    if (entry.contains("jet_speed_up")) {
      if (!info.jet) Fail(source, where + ": \"jet_speed_up\" needs \"jet\": true");
      info.jetSpeedUp = Number(entry, "jet_speed_up", source, where);
    }
  }
  for (int s = 0; s < kSlotCount; ++s)
    if (!seenSlot[static_cast<std::size_t>(s)]) Fail(source, fmt::format("opponent slot {} is missing", s));
  return table;
}

LevelTable LevelTable::Load(const std::filesystem::path& path) {
  std::string text;
  try {
    text = sl::data::ReadDataFile(path, sl::data::kAssetFileLimit);
  } catch (const sl::data::FileError& e) {
    throw LevelDataError(e.what());
  }
  return Parse(text, path.string());
}

LevelDifficulty LevelTable::Difficulty(int levelNo) const {
  const LevelInfo* info = Level(levelNo);
  return info ? info->difficulty : LevelDifficulty{};
}

// The pointer leads into this table's vector and must not outlive the table. Testing against the
// vector's size makes an empty table return nullptr for any number.
const LevelInfo* LevelTable::Level(int levelNo) const {
  if (levelNo < 1 || levelNo > static_cast<int>(levels_.size())) return nullptr;
  return &levels_[static_cast<std::size_t>(levelNo - 1)];
}

// Unlike levels, slots count from 0, so the index needs no shift; level 30 maps through
// OpponentSlot to slot 20, the last one.
const OpponentSlotInfo* LevelTable::Slot(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return nullptr;
  return &slots_[static_cast<std::size_t>(slot)];
}

}  // namespace game
