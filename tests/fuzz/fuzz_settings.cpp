// The player's settings file: whatever it holds, reading it never throws and never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game_data/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  game::Settings s;
  std::vector<std::string> problems;
  game::ApplyUserSettings(std::string_view(reinterpret_cast<const char*>(data), size), "settings.json", s, problems);
  return 0;
}
