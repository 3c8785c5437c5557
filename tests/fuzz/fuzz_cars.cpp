// The car list: a broken file is refused with CarDataError; anything else escaping is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game_data/car_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    game::ParseCars(std::string_view(reinterpret_cast<const char*>(data), size), "cars.json");
  } catch (const game::CarDataError&) {
  }
  return 0;
}
