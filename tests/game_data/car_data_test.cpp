// The car list's loader: a malformed file is refused naming the file, the car and the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_data/car_data.h"
#include "support/temp_dir.h"

namespace game {
namespace {

TEST(CarList, MalformedFilesNameTheFileAndTheProblem) {
  sl::testing::TempDir dir;
  std::ifstream shipped(std::filesystem::path(SL_ASSET_DIR) / "cars.json");
  const std::string good((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  const auto edit = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;  // empty: no file at all
    const char* problem;
  } cases[] = {
      {"missing", "", "is missing"},
      {"not JSON", "{\"cars\": [", "line 1: syntax error"},
      {"no cars", "{\"cars\": []}", "\"cars\""},
      {"no engine", edit("\"engine\"", "\"motor\""), "car 0 (\"Kestrel\"): engine is missing"},
      {"falling key times", edit("[[0, 0.36], [4.144, 1]", "[[0, 0.36], [0, 1]"),
       "engine.torqueCurve key times must rise"},
      {"no neutral", edit("[-3.341, 0, 3.341", "[-3.341, 3.341"), "needs a neutral gear"},
      {"start gear", edit("\"startGear\": 2", "\"startGear\": 9"), "gearbox.startGear"},
      {"band", edit("\"perfectBand\": [0.7, 0.866]", "\"perfectBand\": [0.9, 0.866]"), "perfectBand"},
      {"text price", edit("\"price\": 0", "\"price\": \"free\""), "price must be a whole number"},
  };
  for (const Case& c : cases) {
    const auto path = dir / (std::string(c.name) + ".json");
    if (!c.text.empty()) std::ofstream(path) << c.text;
    try {
      LoadCars(path);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const CarDataError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(path.string()), std::string::npos) << c.name << ": " << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << c.name << ": " << what;
    }
  }
}

}  // namespace
}  // namespace game
