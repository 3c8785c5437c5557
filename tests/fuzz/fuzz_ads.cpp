// The ad settings: a broken file is refused with AdSettingsError; anything else escaping is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game_data/ad_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    game::ParseAdSettings(std::string_view(reinterpret_cast<const char*>(data), size), "ads.json");
  } catch (const game::AdSettingsError&) {
  }
  return 0;
}
