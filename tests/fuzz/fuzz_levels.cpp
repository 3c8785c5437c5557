// The level table: a broken file is refused with LevelDataError; anything else escaping is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game_data/level_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    game::LevelTable::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "levels.json");
  } catch (const game::LevelDataError&) {
  }
  return 0;
}
