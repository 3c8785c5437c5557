#pragma once
// Reading and checking the car list (assets/cars.json): the ten player cars in garage order.
//
//   std::vector<CarSpec> cars = LoadCars(assets / "cars.json");   // car 0 first
//
// Called once at start-up by the program and by the tools, tests and benches that build cars.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game_data/car_types.h"

namespace game {

/// A malformed car file: the message names the file and the problem.
class CarDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads the car list (car_data.cpp). Throws CarDataError naming `path`, the car, the field and
/// what is wrong. Every number is checked against the range the game can use (kCarNumbers in
/// car_data.cpp); the file must be a regular file of at most sl::data::kAssetFileLimit bytes.
std::vector<CarSpec> LoadCars(const std::filesystem::path& path);
/// The same for text already read; `file` names it in the messages.
std::vector<CarSpec> ParseCars(std::string_view text, const std::string& file);

}  // namespace game
