// The car list's loader: a malformed file is refused naming the file, the car and the problem.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_data/car_data.h"
#include "support/temp_dir.h"

namespace game {
namespace {

// Takes the shipped cars.json as text, changes one piece of it and checks how the loader answers.
// Working on the text keeps every other value realistic, but it ties the tests to the file's exact
// spacing, number formatting and order of blocks. Refusals are checked by looking for fragments in
// the exception's message; accepted variants are checked against default values or against the
// car's own body and axles. One further test compares the shipped cars with each other.
TEST(CarList, MalformedFilesNameTheFileAndTheProblem) {
  sl::testing::TempDir dir;
  std::ifstream shipped(std::filesystem::path(SL_ASSET_DIR) / "cars.json");
  // Stream buffer iterators keep spaces and line breaks, which the searches below rely on. The
  // extra parentheses around the first argument stop the line from being read as a function
  // declaration.
  const std::string good((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  // Replaces the first occurrence only, so the search text has to pick the right place: "drop"
  // with 0.14 reaches the nose, with 0.04 the tail. If cars.json changes and the text is gone, the
  // failure names the missing piece, and the unedited file comes back.
  const auto edit = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  // One fault per case. Several sit on an edge of a rule: two torque keys at time 0 show that
  // equal times are refused as well as falling ones, and a band from 0.9 to 0.866 has both numbers
  // plausible but in the wrong order.
  struct Case {
    const char* name;
    std::string text;  // empty: no file at all
    // A fragment to be found anywhere in the message. Cases that begin with the car's index and
    // name also pin which car is blamed.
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
      // The drawn body: each number in range, and an outline that holds together around the wheels.
      {"spoiler kind", edit("\"kind\": \"none\"", "\"kind\": \"fin\""), "shape.spoiler.kind must be"},
      {"rim past the tyre", edit("\"rim\": 0.6,", "\"rim\": 1.2,"), "shape.wheels.rim = 1.2 is outside"},
      {"part spoke", edit("\"spokes\": 4", "\"spokes\": 4.5"), "shape.wheels.spokes must be a whole number"},
      {"one tyre width", edit("\"width\": [0.2, 0.2]", "\"width\": [0.2]"), "shape.wheels.width must be a list of 2"},
      {"trim colour", edit("\"trim\": [0.08, 0.08, 0.09]", "\"trim\": [0.08, 0.08, 9]"), "shape.trim[2]"},
      {"short body", edit("\"length\": 3.95", "\"length\": 3.2"), "shape.length leaves the front wheels outside"},
      {"narrow body", edit("\"width\": 1.72", "\"width\": 1.3"), "shape.width leaves the tyres outside"},
      {"low beltline", edit("\"beltline\": 0.9,", "\"beltline\": 0.6,"), "shape.beltline must clear the tyres"},
      {"cabin overhang", edit("\"position\": -0.75", "\"position\": -1.6"), "shape.cabin reaches past the ends"},
      {"nose drop", edit("\"drop\": 0.14", "\"drop\": 0.8"), "shape.nose.drop takes the nose under the body"},
      // Each message names the value's place in full: block, axle, list index.
      {"front spring", edit("\"springForce\": 14", "\"springForce\": 5000"),
       "car 0 (\"Kestrel\"): axles.front.springForce = 5000 is outside 0..1000"},
      {"no front z", edit("\"z\": 1.3,", "\"zz\": 1.3,"), "car 0 (\"Kestrel\"): axles.front.z is missing"},
      {"driven", edit("\"driven\": true", "\"driven\": 1"),
       "car 0 (\"Kestrel\"): axles.rear.driven must be true or false"},
      {"text ratio", edit("[-3.341, 0, 3.341, 2.285", "[-3.341, 0, 3.341, \"x\""),
       "gearbox.ratios[3] must be a number"},
      {"torque key", edit("[4.144, 1]", "[4.144, 20]"), "engine.torqueCurve[1][1] = 20 is outside 0..10"},
      {"tail drop", edit("\"drop\": 0.04", "\"drop\": -1"), "shape.tail.drop = -1 is outside 0..3"},
      {"tall body", edit("\"size\": [1.76, 1.2, 4.1]", "\"size\": [1.76, 30, 4.1]"),
       "body.size[1] = 30 is outside 0.1..20"},
      {"rim colour", edit("\"color\": [0.7, 0.72, 0.75]", "\"color\": [0.7, true, 0.75]"),
       "shape.wheels.color[1] must be a number"},
  };
  for (const Case& c : cases) {
    const auto path = dir / (std::string(c.name) + ".json");
    // An empty text writes nothing, so the path does not exist when it is loaded. Otherwise the
    // temporary stream closes the file at the end of the statement, before the loader opens it.
    if (!c.text.empty()) std::ofstream(path) << c.text;
    try {
      LoadCars(path);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const CarDataError& e) {
      const std::string what = e.what();
      // The full path must appear in the message as well as the problem, so that a bad file can be
      // located from the error alone.
      EXPECT_NE(what.find(path.string()), std::string::npos) << c.name << ": " << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << c.name << ": " << what;
    }
  }
}

TEST(CarList, TheSoundBlockIsCheckedAndOptional) {
  std::ifstream shipped(std::filesystem::path(SL_ASSET_DIR) / "cars.json");
  const std::string good((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  // Must match the shipped block character for character, indentation and trailing comma included.
  // Changing the first car's sound in cars.json means changing this text and the values expected
  // at the end of the test.
  const std::string kestrel = R"("sound": {
        "cylinders": 4,
        "note": 100,
        "roughness": 0.2,
        "bite": 0.45
      },)";
  // Stops the test if the block is not found; the replacement below uses the found position
  // without checking it again.
  ASSERT_NE(good.find(kestrel), std::string::npos);
  // Swaps the whole block together with its trailing comma. Each replacement therefore ends in a
  // comma of its own, and an empty string removes the block and still leaves valid JSON.
  const auto withSound = [&](const std::string& block) {
    std::string s = good;
    return s.replace(s.find(kestrel), kestrel.size(), block);
  };
  // Covers values out of range, fractional or text values, an unknown key, and a block that is not
  // an object.
  struct Bad {
    const char* block;
    const char* problem;
  } bad[] = {
      {R"("sound": {"cylinders": 0},)", "sound.cylinders"},
      {R"("sound": {"cylinders": 2.5},)", "sound.cylinders must be a whole number"},
      {R"("sound": {"note": 5},)", "sound.note"},
      {R"("sound": {"note": "low"},)", "sound.note"},
      {R"("sound": {"roughness": 1.5},)", "sound.roughness"},
      {R"("sound": {"bite": -0.1},)", "sound.bite"},
      {R"("sound": {"volume": 1},)", "sound.volume is not a sound setting"},
      {R"("sound": 3,)", "sound must be an object"},
  };
  for (const Bad& b : bad) {
    try {
      ParseCars(withSound(b.block), "cars.json");
      ADD_FAILURE() << b.block << " loaded";
    } catch (const CarDataError& e) {
      const std::string what = e.what();
      // Joins the car's prefix and the problem into one search text, so the setting's name has to
      // follow directly after the car's name.
      EXPECT_NE(what.find("car 0 (\"Kestrel\"): " + std::string(b.problem)), std::string::npos)
          << b.block << ": " << what;
    }
  }

  // Without the block (or with part of it) the car loads with the default voice.
  const EngineSoundSpec defaults;
  const CarSpec none = ParseCars(withSound(""), "cars.json").at(0);
  EXPECT_EQ(none.sound.cylinders, defaults.cylinders);
  EXPECT_EQ(none.sound.note, defaults.note);
  EXPECT_EQ(none.sound.roughness, defaults.roughness);
  EXPECT_EQ(none.sound.bite, defaults.bite);
  // A partial block is filled in field by field: the cylinders come from the file while the note
  // keeps its default.
  const CarSpec part = ParseCars(withSound(R"("sound": {"cylinders": 6},)"), "cars.json").at(0);
  EXPECT_EQ(part.sound.cylinders, 6);
  EXPECT_EQ(part.sound.note, defaults.note);
  const CarSpec full = ParseCars(good, "cars.json").at(0);
  EXPECT_EQ(full.sound.cylinders, 4);
  EXPECT_FLOAT_EQ(full.sound.note, 100);
  EXPECT_FLOAT_EQ(full.sound.roughness, 0.2f);
  EXPECT_FLOAT_EQ(full.sound.bite, 0.45f);
}

TEST(CarList, EveryShippedCarHasAVoiceOfItsOwn) {
  const auto cars = LoadCars(std::filesystem::path(SL_ASSET_DIR) / "cars.json");
  // Starting the inner loop at i + 1 compares each pair once and never a car with itself.
  for (std::size_t i = 0; i < cars.size(); ++i)
    for (std::size_t j = i + 1; j < cars.size(); ++j) {
      // Twelve times the base-2 logarithm of the ratio gives the distance in semitones. With equal
      // cylinder counts, notes 100 and 106 are about 1.01 apart and pass, while 100 and 105 are
      // about 0.84 apart and fail. The absolute value makes the order of the two cars irrelevant.
      const EngineSoundSpec &a = cars[i].sound, &b = cars[j].sound;
      // Another cylinder count, or a note at least a semitone away.
      const bool differs = a.cylinders != b.cylinders || std::fabs(std::log2(a.note / b.note)) * 12 >= 1;
      EXPECT_TRUE(differs) << cars[i].name << " and " << cars[j].name << " sound alike";
    }
}

// A car without a "shape" block (older files, bundles) still loads, drawn after its body box and
// axles; a partial block keeps those for the fields it leaves out.
TEST(CarList, AShapeLeftOutFollowsTheBodyBox) {
  std::ifstream shipped(std::filesystem::path(SL_ASSET_DIR) / "cars.json");
  const std::string good((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  const auto start = good.find("\"shape\": {");
  // Finds the first closing brace, comma and line break after "trim", and adds 3 to step past
  // those characters. This holds only while "trim" comes after the nested objects of the shape
  // block; a nested object placed behind it would end the cut too early.
  const auto end = good.find("},\n", good.find("\"trim\"", start)) + 3;
  ASSERT_NE(start, std::string::npos);
  std::string without = good;
  without.erase(start, end - start);
  std::string partial = good;
  // Sets just the length and the spoke count, so the other shape fields have to be derived,
  // including the rest of "wheels".
  partial.replace(start, end - start, "\"shape\": {\"length\": 4.0, \"wheels\": {\"spokes\": 7}},\n");

  const CarSpec shippedCar = ParseCars(good, "good").front();
  const CarSpec bare = ParseCars(without, "without").front();
  const CarSpec some = ParseCars(partial, "partial").front();
  // Guards against a cut that changed nothing: the shipped length must differ from the one derived
  // from the body box.
  EXPECT_NE(shippedCar.shape.length, bare.shape.length) << "the edit took the block out";
  // Neither variant names any field checked in this loop, so both must give the derived values.
  for (const CarSpec* car : {&bare, &some}) {
    const CarShape& d = car->shape;
    EXPECT_FLOAT_EQ(d.width, car->bodySize.x);
    // The height is measured from the ground, so the clearance under the body is added to the
    // height of the box.
    EXPECT_FLOAT_EQ(d.height, car->bodyClearance + car->bodySize.y);
    EXPECT_FLOAT_EQ(d.rideHeight, car->bodyClearance);
    EXPECT_FLOAT_EQ(d.frontTireWidth, car->front.tireWidth);
    EXPECT_FLOAT_EQ(d.rearTireWidth, car->rear.tireWidth);
    // Rim size is a share of the tyre radius, not a length: a rim of 0.3 in a tyre of 0.5 would
    // give 0.6.
    EXPECT_FLOAT_EQ(d.rimSize, car->front.rimRadius / car->front.tireRadius);
    EXPECT_EQ(d.spoiler, SpoilerKind::none);
  }
  // Length is where the two variants part: derived from the box without the block, taken from the
  // file with it.
  EXPECT_FLOAT_EQ(bare.shape.length, bare.bodySize.z);
  EXPECT_FLOAT_EQ(some.shape.length, 4.0f);
  EXPECT_EQ(some.shape.spokes, 7);
  // The rest of the car is untouched by the block.
  EXPECT_EQ(bare.mass, shippedCar.mass);
  EXPECT_EQ(bare.paint.r, shippedCar.paint.r);
}

}  // namespace
}  // namespace game
