/*
 * Turns the JSON level data into two lookup tables, levels by number and opponents by slot, and
 * refuses the whole text at the first mistake. Load hands a file's text to Parse, which pulls each
 * field through a checking helper; a failed check ends in Fail, which throws LevelDataError naming
 * the source and the place. A table that Parse returns therefore has each level and slot filled
 * exactly once, whatever order the entries came in. The lookups answer an out-of-range number with
 * null or a default difficulty instead of throwing.
 */
#include "race/level_table.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace game {

namespace {

using nlohmann::json;

constexpr int kCarCount = 10;

// Being noreturn lets the callers use a value straight after its check, with no else branch.
[[noreturn]] void Fail(std::string_view source, const std::string& what) {
  throw LevelDataError(fmt::format("{}: {}", source, what));
}

// The reference points into `object`, so it is good only while the parsed document lives.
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

// Both bounds are inclusive. The check runs on the double, before narrowing to float, and needs
// isfinite because a NaN would pass both comparisons.
float Number(const json& object, const char* key, float min, float max, std::string_view source,
             const std::string& where) {
  const json& v = Member(object, key, source, where);
  if (!v.is_number()) Fail(source, fmt::format("{}: \"{}\" must be a number", where, key));
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < min || d > max)
    Fail(source, fmt::format("{}: \"{}\" = {} is outside {}..{}", where, key, d, min, max));
  return static_cast<float>(d);
}

// A value written as 2.0 is refused, since JSON stores it as a float. Reading into long long first
// means 5000000000 fails the range check instead of wrapping into a plausible int.
int Integer(const json& object, const char* key, int min, int max, std::string_view source, const std::string& where) {
  const json& v = Member(object, key, source, where);
  if (!v.is_number_integer()) Fail(source, fmt::format("{}: \"{}\" must be a whole number", where, key));
  const auto i = v.get<long long>();
  if (i < min || i > max) Fail(source, fmt::format("{}: \"{}\" = {} is outside {}..{}", where, key, i, min, max));
  return static_cast<int>(i);
}

const json& Array(const json& root, const char* key, std::string_view source) {
  const json& v = Member(root, key, source, "top level");
  if (!v.is_array()) Fail(source, fmt::format("\"{}\" must be a list", key));
  return v;
}

}  // namespace

LevelTable LevelTable::Parse(std::string_view text, std::string_view source) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    Fail(source, e.what());
  }
  if (!root.is_object()) Fail(source, "the top level must be an object");

  LevelTable table;
  // Sized up front so that entries can arrive in any order, each written straight to its own
  // index.
  table.levels_.resize(kLevelCount);
  std::vector<bool> seenLevel(kLevelCount, false);
  for (const json& entry : Array(root, "levels", source)) {
    if (!entry.is_object()) Fail(source, "every entry of \"levels\" must be an object");
    const int n = Integer(entry, "level", 1, kLevelCount, source, "a level");
    const std::string where = fmt::format("level {}", n);
    if (seenLevel[static_cast<std::size_t>(n - 1)]) Fail(source, where + " is listed twice");
    seenLevel[static_cast<std::size_t>(n - 1)] = true;
    LevelInfo& info = table.levels_[static_cast<std::size_t>(n - 1)];
    info.level = n;
    info.chapter = String(entry, "chapter", source, where);
    info.description = String(entry, "description", source, where);
    info.task = String(entry, "task", source, where);
    info.rival = String(entry, "rival", source, where);
    info.difficulty.Drag_Value = Number(entry, "drag", 0, 10, source, where);
    info.difficulty.Boost_Value = Number(entry, "boost", 0, 10, source, where);
  }
  // Duplicates were refused above, so this pass leaves exactly one entry per level; an empty list
  // fails here with level 1.
  for (int n = 1; n <= kLevelCount; ++n)
    if (!seenLevel[static_cast<std::size_t>(n - 1)]) Fail(source, fmt::format("level {} is missing", n));

  table.slots_.resize(kSlotCount);
  std::vector<bool> seenSlot(kSlotCount, false);
  for (const json& entry : Array(root, "opponents", source)) {
    if (!entry.is_object()) Fail(source, "every entry of \"opponents\" must be an object");
    const int s = Integer(entry, "slot", 0, kSlotCount - 1, source, "an opponent");
    const std::string where = fmt::format("opponent slot {}", s);
    if (seenSlot[static_cast<std::size_t>(s)]) Fail(source, where + " is listed twice");
    seenSlot[static_cast<std::size_t>(s)] = true;
    OpponentSlotInfo& info = table.slots_[static_cast<std::size_t>(s)];
    info.slot = s;
    info.car = Integer(entry, "car", 0, kCarCount - 1, source, where);
    info.speed = Number(entry, "speed", 0, 1, source, where);
    // Number lets its lower bound through, so 0 has to be excluded here; the accepted range is
    // above 0 up to 1.
    if (info.speed <= 0) Fail(source, where + ": \"speed\" must be above 0");
    // The one optional field: without it `jet` keeps the default of OpponentSlotInfo.
    if (auto it = entry.find("jet"); it != entry.end()) {
      if (!it->is_boolean()) Fail(source, where + ": \"jet\" must be true or false");
      info.jet = it->get<bool>();
    }
  }
  for (int s = 0; s < kSlotCount; ++s)
    if (!seenSlot[static_cast<std::size_t>(s)]) Fail(source, fmt::format("opponent slot {} is missing", s));
  return table;
}

LevelTable LevelTable::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LevelDataError(fmt::format("{}: cannot be read", path.string()));
  std::ostringstream text;
  // An empty file puts no text in the stream, and Parse then reports it as a parse error.
  text << in.rdbuf();
  return Parse(text.str(), path.string());
}

LevelDifficulty LevelTable::Difficulty(int levelNo) const {
  const LevelInfo* info = Level(levelNo);
  return info ? info->difficulty : LevelDifficulty{};
}

// Level numbers start at 1, so level 1 sits at index 0. The pointer leads into the table and must
// not outlive it.
const LevelInfo* LevelTable::Level(int levelNo) const {
  if (levelNo < 1 || levelNo > static_cast<int>(levels_.size())) return nullptr;
  return &levels_[static_cast<std::size_t>(levelNo - 1)];
}

const OpponentSlotInfo* LevelTable::Slot(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return nullptr;
  return &slots_[static_cast<std::size_t>(slot)];
}

}  // namespace game
