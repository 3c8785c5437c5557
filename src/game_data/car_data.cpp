// Reading and checking the car list (assets/cars.json).
#include "game_data/car_data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/data/data_file.h"
#include "platform/data/json_fields.h"

namespace game {

using nlohmann::json;
using sl::Vector3;

namespace {

// Every number of a car and the values the game can use: generous around the shipped cars, but
// physically sane. A value outside is a typo (a 20 t car, a 30 m tyre), not a tuning. Axle fields
// hold for both axles. Metres, kilograms, seconds, degrees.
constexpr sl::data::NumberField kCarNumbers[] = {
    {"price", 0, 1'000'000, true},  // coins
    {"sound.cylinders", 1, 16, true},
    {"sound.note", 20, 400},  // Hz at sound pitch 1
    {"sound.roughness", 0, 1},
    {"sound.bite", 0, 1},
    {"garage.acceleration", 0, 1},
    {"garage.topSpeed", 0, 1},
    {"garage.handling", 0, 1},
    {"perfectBand", 0, 1},  // targetPitch
    {"body.size", 0.1, 20},
    {"body.clearance", 0, 2},
    {"body.paint", 0, 1},
    {"body.mass", 50, 50'000},
    {"body.centerOfMass", -10, 10},
    {"body.angularDrag", 0, 50},           // 1/s: at 50 one 0.02 s step already stops the spin
    {"engine.torqueCurve.rpm", 0, 30},     // rpm / 1000
    {"engine.torqueCurve.torque", 0, 10},  // fraction of the engine's torque
    {"engine.torqueCurve.tangent", -1000, 1000},
    {"engine.inertia", 0, 0.99},  // 1 would never move
    {"engine.power", 0, 10},      // the boosts (0.15-0.30) and the perfect launch (1) replace it
    {"engine.pitch", 0, 10},      // sound pitch
    {"gearbox.ratios", -20, 20},
    {"gearbox.startGear", 0, 63, true},
    {"gearbox.shiftDelay", 0, 500},  // physics steps (10 s)
    {"axle.z", -10, 10},
    {"axle.halfTrack", 0.1, 3},
    {"axle.mountHeight", 0, 3},
    {"axle.tireRadius", 0.05, 2},
    {"axle.rimRadius", 0.05, 2},
    {"axle.tireWidth", 0.02, 2},
    {"axle.rimWidth", 0.02, 2},
    {"axle.suspensionDistance", 0.01, 2},
    {"axle.springForce", 0, 1000},  // m/s² at full compression
    {"axle.springDampening", 0, 100},
    {"axle.forwardFriction", 0, 100},
    {"axle.sidewaysFriction", 0, 100},
    {"axle.forwardCurveStretch", 1e-5, 100},
    {"axle.sidewaysCurveStretch", 1e-5, 100},
    {"axle.brakeForce", 0, 100},
    {"axle.steerDegrees", 0, 90},
    {"assist.downforce", 0, 100},
    {"assist.driftSpinAssist", 0, 10},
    {"steerRate", 0, 100},
    // The drawn body ("shape"): generous around a road car's, metres above the road or along it.
    {"shape.length", 1, 12},
    {"shape.width", 0.5, 4},
    {"shape.height", 0.4, 5},
    {"shape.offset", -3, 3},
    {"shape.rideHeight", 0.02, 1.5},
    {"shape.beltline", 0.2, 4},
    {"shape.cabin.length", 0, 10},
    {"shape.cabin.position", -6, 6},
    {"shape.cabin.slope", 0, 5},   // windscreen and rear window runs
    {"shape.slope.length", 0, 6},  // nose and tail
    {"shape.slope.drop", 0, 3},
    {"shape.spoiler.height", 0, 1.5},
    {"shape.bed", 0, 10},
    {"shape.wheels.rim", 0.2, 0.95},  // of the tyre radius: some sidewall always shows
    {"shape.wheels.spokes", 2, 12, true},
    {"shape.wheels.width", 0.05, 1.5},
    {"shape.colour", 0, 1},
};
// The entry of kCarNumbers called `name`, looked up while compiling: a name the table lacks does
// not build.
consteval const sl::data::NumberField& CarField(std::string_view name) {
  for (const sl::data::NumberField& f : kCarNumbers)
    if (f.name == name) return f;
  // A throw cannot be part of a constant expression, and that is what makes an unknown name a
  // build error. For a known name the result refers to the static table, so it stays valid for the
  // whole run.
  throw "no such field in kCarNumbers";
}
constexpr std::string_view kSpoilerKinds[] = {"none", "lip", "wing"};  // in SpoilerKind's order
// Counts every entry of the list, reverse and neutral included.
constexpr std::size_t kMaxGears = 32;
constexpr std::size_t kMaxCurveKeys = 64;

// Reads one car object. A problem is thrown as "<field> <what>"; ParseCars adds the file and the car.
class CarReader {
 public:
  explicit CarReader(const json& car) : car_(car) {}

  // Stops at the first problem, so a CarSpec is returned whole or not at all. The order matters in
  // places: startGear is checked against the ratios, and the shape is derived from the body and
  // both axles. Optional fields keep the values that CarSpec starts with.
  CarSpec Read() {
    if (!car_.is_object()) Fail("the entry", "must be an object");
    CarSpec s;
    s.name = String(car_, "name");
    s.price = Int(car_, "price", CarField("price"), "price");
    if (car_.contains("sound")) s.sound = ReadSound(Object(car_, "sound"));

    const json& garage = Object(car_, "garage");
    s.acceleration = Required(garage, "acceleration", CarField("garage.acceleration"), "garage.acceleration");
    s.topSpeed = Required(garage, "topSpeed", CarField("garage.topSpeed"), "garage.topSpeed");
    s.handling = Required(garage, "handling", CarField("garage.handling"), "garage.handling");

    const json& band = Array(car_, "perfectBand", 2);
    s.Early_Shift_Value = Number(band[0], CarField("perfectBand"), "perfectBand[0]");
    s.Late_Shift_Value = Number(band[1], CarField("perfectBand"), "perfectBand[1]");
    // Tightens the table's 0 to 1: [0.6, 0.8] passes, while [0.8, 0.6], [0.5, 0.5] and a band
    // touching 0 or 1 fail. The values are already floats here, so 0.999999999 has been rounded to
    // 1 and is refused.
    if (!(0 < s.Early_Shift_Value && s.Early_Shift_Value < s.Late_Shift_Value && s.Late_Shift_Value < 1))
      Fail("perfectBand", "needs 0 < early < late < 1");

    const json& body = Object(car_, "body");
    // The last argument makes the size required, so the current value handed over as fallback is
    // not used for it; paint and centerOfMass do fall back.
    s.bodySize = Vec(body, "size", CarField("body.size"), s.bodySize, true);
    s.bodyClearance = Optional(body, "clearance", CarField("body.clearance"), "body.clearance", s.bodyClearance);
    // Travels as a Vector3 only to share Vec's checks. The file gives no alpha, so the colour is
    // always made opaque.
    const Vector3 paint = Vec(body, "paint", CarField("body.paint"), {s.paint.r, s.paint.g, s.paint.b}, false);
    s.paint = sl::Color(paint.x, paint.y, paint.z, 1);
    s.mass = Required(body, "mass", CarField("body.mass"), "body.mass");
    s.centerOfMass = Vec(body, "centerOfMass", CarField("body.centerOfMass"), s.centerOfMass, false);
    s.angularDrag = Optional(body, "angularDrag", CarField("body.angularDrag"), "body.angularDrag", s.angularDrag);
    // The table's lower limit of 0.1 holds for all three sides; the height has this stricter one,
    // and exactly 0.5 fails.
    if (!(s.bodySize.y > 0.5f)) Fail("body.size", "needs a height above 0.5 m");

    const json& engine = Object(car_, "engine");
    // Fetched with Field and not Array because the number of keys is free; ReadCurve does the type
    // and length checks.
    s.torqueCurve = ReadCurve(Field(engine, "torqueCurve", "engine.torqueCurve"), "engine.torqueCurve");
    s.inertia = Optional(engine, "inertia", CarField("engine.inertia"), "engine.inertia", s.inertia);
    s.power = Optional(engine, "power", CarField("engine.power"), "engine.power", s.power);
    // The two pitches come as a pair: left out, both defaults stay, and a list of one number is an
    // error.
    if (engine.contains("pitch")) {
      const json& pitch = Array(engine, "pitch", 2, "engine.pitch");
      s.minPitch = Number(pitch[0], CarField("engine.pitch"), "engine.pitch[0]");
      s.maxPitch = Number(pitch[1], CarField("engine.pitch"), "engine.pitch[1]");
    }

    const json& gearbox = Object(car_, "gearbox");
    const json& ratios = Field(gearbox, "ratios", "gearbox.ratios");
    if (!ratios.is_array() || ratios.size() < 2 || ratios.size() > kMaxGears)
      Fail("gearbox.ratios", "needs reverse, neutral and forward gears (at most " + std::to_string(kMaxGears) + ")");
    // `forward` counts a positive ratio only once a zero has been seen. For [-3, 0, 3.5, 2],
    // neutral is found at index 1 and forward at index 2. [3.5, 0, -3] has a neutral gear, but
    // fails because nothing positive follows it.
    bool neutral = false, forward = false;
    for (std::size_t i = 0; i < ratios.size(); ++i) {
      s.gearRatios.push_back(Number(ratios[i], CarField("gearbox.ratios"), {"gearbox.ratios", static_cast<int>(i)}));
      neutral = neutral || s.gearRatios.back() == 0;
      forward = forward || (neutral && s.gearRatios.back() > 0);
    }
    if (!neutral) Fail("gearbox.ratios", "needs a neutral gear (ratio 0)");
    if (!forward) Fail("gearbox.ratios", "needs a forward gear after neutral");
    if (gearbox.contains("startGear"))
      s.startGear = Int(gearbox, "startGear", CarField("gearbox.startGear"), "gearbox.startGear");
    // startGear is a position in the list, counted from 0: with six ratios 5 is the last valid
    // one. The test stands outside the `if` so that the default is held to the length of the list
    // as well.
    if (s.startGear >= static_cast<int>(s.gearRatios.size())) Fail("gearbox.startGear", "is not a gear of the list");
    s.shiftDelay = Optional(gearbox, "shiftDelay", CarField("gearbox.shiftDelay"), "gearbox.shiftDelay", s.shiftDelay);

    const json& axles = Object(car_, "axles");
    s.front = ReadAxle(Object(axles, "front", "axles.front"), "axles.front");
    s.rear = ReadAxle(Object(axles, "rear", "axles.rear"), "axles.rear");
    // Has to wait for both axles, since either one is enough and each may have taken `driven` from
    // its default.
    if (!s.front.driven && !s.rear.driven) Fail("axles", "no axle is driven");

    // The block and each of its keys may be left out separately.
    if (car_.contains("assist")) {
      const json& assist = Object(car_, "assist");
      s.downforce = Optional(assist, "downforce", CarField("assist.downforce"), "assist.downforce", s.downforce);
      s.driftSpinAssist = Optional(assist, "driftSpinAssist", CarField("assist.driftSpinAssist"),
                                   "assist.driftSpinAssist", s.driftSpinAssist);
    }
    s.steerRate = Optional(car_, "steerRate", CarField("steerRate"), "steerRate", s.steerRate);
    // Comes last because the outline is derived from, and checked against, the body size,
    // clearance and axles read above.
    s.shape = ReadShape(car_, s);
    return s;
  }

 private:
  /// Where a value is, as messages name it ("body.mass", "axles.front.z", "gearbox.ratios[3]"):
  /// put together only for a message, since a car has hundreds of values that pass.
  struct Where {
    // Lets a plain literal be passed as a place. Going by way of string_view would need two
    // user-defined conversions, which C++ does not do implicitly.
    Where(const char* text) : path(text) {}         // NOLINT(google-explicit-constructor)
    Where(const std::string& text) : path(text) {}  // NOLINT(google-explicit-constructor)
    Where(std::string_view in, std::string_view name = {}) : path(in), key(name) {}
    Where(std::string_view in, int at) : path(in), index(at) {}
    // No constructor sets both a key and an index, so at most one of the two is appended to the
    // path.
    std::string Text() const {
      std::string text(path);
      if (!key.empty()) text.append(".").append(key);
      if (index >= 0) text.append("[").append(std::to_string(index)).append("]");
      return text;
    }
    std::string_view path, key;
    // Negative means no index, as 0 is a real one and has to be printed as [0].
    int index = -1;
  };

  // Joins the two parts with a space, so `what` has to continue a sentence that starts with the
  // field, as in "gearbox.ratios needs a neutral gear (ratio 0)".
  [[noreturn]] static void Fail(const Where& where, const std::string& what) {
    throw CarDataError(where.Text() + " " + what);
  }
  // If `o` is not an object the field is reported as missing too. The result refers into the
  // document, and a null value counts as present.
  static const json& Field(const json& o, const char* key, const Where& where) {
    if (o.is_object())
      if (const auto it = o.find(key); it != o.end()) return *it;
    Fail(where, "is missing");
  }
  // For fields at the top of a car the key is also the full place; nested ones use the overload
  // that takes the path.
  static const json& Object(const json& o, const char* key) { return Object(o, key, key); }
  static const json& Object(const json& o, const char* key, const Where& where) {
    const json& v = Field(o, key, where);
    if (!v.is_object()) Fail(where, "must be an object");
    return v;
  }
  static const json& Array(const json& o, const char* key, std::size_t n) { return Array(o, key, n, key); }
  // Checks only that there is a list of exactly `n` entries. Their types and ranges are left to
  // the Number call made for each.
  static const json& Array(const json& o, const char* key, std::size_t n, const Where& where) {
    const json& v = Field(o, key, where);
    if (!v.is_array() || v.size() != n) Fail(where, "must be a list of " + std::to_string(n) + " numbers");
    return v;
  }
  /// `field` is the entry of kCarNumbers that holds the range; `where` is where the value is.
  static float Number(const json& v, const sl::data::NumberField& field, const Where& where) {
    // Type and range are judged on the JSON value itself; narrowing to float happens only after it
    // has passed.
    const auto checked = sl::data::CheckNumber(v, field);
    if (!checked.problem.empty()) Fail(where, checked.problem);
    return static_cast<float>(checked.value);
  }
  static float Required(const json& o, const char* key, const sl::data::NumberField& field, const Where& where) {
    return Number(Field(o, key, where), field, where);
  }
  // Only an absent key gives the fallback, and that is returned without a range check. A key with
  // null or a bad value is an error, never a silent default.
  static float Optional(const json& o, const char* key, const sl::data::NumberField& field, const Where& where,
                        float fallback) {
    const auto it = o.find(key);
    return it != o.end() ? Number(*it, field, where) : fallback;
  }
  // The fields passed here are the ones marked `true` in kCarNumbers; for any other field the cast
  // could drop a fraction.
  static int Int(const json& o, const char* key, const sl::data::NumberField& field, const Where& where) {
    const auto checked = sl::data::CheckNumber(Field(o, key, where), field);
    if (!checked.problem.empty()) Fail(where, checked.problem);
    return static_cast<int>(checked.value);
  }
  static std::string String(const json& o, const char* key) {
    const json& v = Field(o, key, key);
    // The type test must come first, because get_ref throws the library's own exception on a value
    // that is not a string.
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) Fail(key, "must be a non-empty text");
    return v.get<std::string>();
  }
  // Messages take the place from `field.name`, so this works only for fields whose name in
  // kCarNumbers equals their path in the file. That holds for the body fields, but not for
  // "axle.z", which stands for axles.front.z and axles.rear.z.
  static Vector3 Vec(const json& o, const char* key, const sl::data::NumberField& field, Vector3 fallback,
                     bool required) {
    const auto it = o.find(key);
    if (it == o.end()) {
      if (required) Fail(field.name, "is missing");
      return fallback;
    }
    const json& v = *it;
    if (!v.is_array() || v.size() != 3) Fail(field.name, "must be a list of 3 numbers");
    return {Number(v[0], field, {field.name, 0}), Number(v[1], field, {field.name, 1}),
            Number(v[2], field, {field.name, 2})};
  }
  // Turns a list of keys into a curve. [[0, 0.4], [3, 1], [7, 0.6]] gives three keys with flat
  // tangents; a key of four numbers brings its own, and both forms may be mixed in one curve.
  static sl::Curve ReadCurve(const json& v, std::string_view path) {
    if (!v.is_array() || v.size() < 2 || v.size() > kMaxCurveKeys)
      Fail(path, "needs 2 to " + std::to_string(kMaxCurveKeys) + " keys");
    std::vector<sl::Keyframe> keys;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const json& k = v[i];
      // Kept as a named string because the places built from it below hold only a view of it.
      const std::string at = std::string(path) + "[" + std::to_string(i) + "]";
      if (!k.is_array() || (k.size() != 2 && k.size() != 4))
        Fail(at, "must be [time, value] or [time, value, in, out]");
      sl::Keyframe key{Number(k[0], CarField("engine.torqueCurve.rpm"), {at, 0}),
                       Number(k[1], CarField("engine.torqueCurve.torque"), {at, 1}), 0, 0};
      if (k.size() == 4) {
        key.inTangent = Number(k[2], CarField("engine.torqueCurve.tangent"), {at, 2});
        key.outTangent = Number(k[3], CarField("engine.torqueCurve.tangent"), {at, 3});
      }
      // Strictly rising: two keys at the same time are refused, and so are two that become equal
      // once rounded to float.
      if (!keys.empty() && !(key.time > keys.back().time)) Fail(path, "key times must rise");
      keys.push_back(key);
    }
    // Times are in thousands of rpm, so a last key at 7 puts the rev limit at 7000 rpm.
    if (!(keys.back().time > 0)) Fail(path, "the last key (the rev limit) must be above 0");
    return sl::Curve(std::move(keys));
  }
  static EngineSoundSpec ReadSound(const json& o) {
    EngineSoundSpec sound;
    // Any other key in the block is an error, so a new setting has to be added to this condition
    // as well as read below.
    for (const auto& [key, value] : o.items())
      if (key != "cylinders" && key != "note" && key != "roughness" && key != "bite")
        Fail("sound." + key, "is not a sound setting (cylinders, note, roughness, bite)");
    if (o.contains("cylinders")) sound.cylinders = Int(o, "cylinders", CarField("sound.cylinders"), "sound.cylinders");
    sound.note = Optional(o, "note", CarField("sound.note"), "sound.note", sound.note);
    sound.roughness = Optional(o, "roughness", CarField("sound.roughness"), "sound.roughness", sound.roughness);
    sound.bite = Optional(o, "bite", CarField("sound.bite"), "sound.bite", sound.bite);
    return sound;
  }
  // Only z is required. Two names are in play: `path` ("axles.front") tells messages which axle is
  // meant, while the "axle." entries of kCarNumbers give the ranges for both.
  static AxleSpec ReadAxle(const json& o, std::string_view path) {
    AxleSpec a;
    a.z = Number(Field(o, "z", {path, "z"}), CarField("axle.z"), {path, "z"});
    // `to` is both the fallback and the target, so an absent key writes the default back
    // unchanged.
    const auto opt = [&](const char* key, const sl::data::NumberField& field, float& to) {
      to = Optional(o, key, field, {path, key}, to);
    };
    opt("halfTrack", CarField("axle.halfTrack"), a.halfTrack);
    opt("mountHeight", CarField("axle.mountHeight"), a.mountHeight);
    opt("tireRadius", CarField("axle.tireRadius"), a.tireRadius);
    opt("rimRadius", CarField("axle.rimRadius"), a.rimRadius);
    opt("tireWidth", CarField("axle.tireWidth"), a.tireWidth);
    opt("rimWidth", CarField("axle.rimWidth"), a.rimWidth);
    opt("suspensionDistance", CarField("axle.suspensionDistance"), a.suspensionDistance);
    opt("springForce", CarField("axle.springForce"), a.springForce);
    opt("springDampening", CarField("axle.springDampening"), a.springDampening);
    opt("forwardFriction", CarField("axle.forwardFriction"), a.forwardFriction);
    opt("sidewaysFriction", CarField("axle.sidewaysFriction"), a.sidewaysFriction);
    opt("forwardCurveStretch", CarField("axle.forwardCurveStretch"), a.forwardCurveStretch);
    opt("sidewaysCurveStretch", CarField("axle.sidewaysCurveStretch"), a.sidewaysCurveStretch);
    opt("brakeForce", CarField("axle.brakeForce"), a.brakeForce);
    opt("steerDegrees", CarField("axle.steerDegrees"), a.steerDegrees);
    if (o.contains("driven")) {
      if (!o.at("driven").is_boolean()) Fail({path, "driven"}, "must be true or false");
      a.driven = o.at("driven").get<bool>();
    }
    // Compares the final values, defaults included: a file that sets only a small tireRadius can
    // fail against the default rimRadius. Equal radii are allowed.
    if (!(a.rimRadius <= a.tireRadius)) Fail(path, "needs rimRadius <= tireRadius");
    return a;
  }

  /// The drawn body. Without the block (older files, bundles) the body box and the axles give it:
  /// the old two-box look's proportions. With it, every field is optional and the whole outline
  /// must hold together around the wheels.
  static CarShape ReadShape(const json& car, const CarSpec& s) {
    // Sizes are x for width, y for height and z for length, with +z towards the front. A box of
    // 1.8 x 1.2 x 4.5 with a clearance of 0.2 gives a height of 1.4, a beltline at 0.86 and a
    // cabin 1.8 long with its centre 0.36 behind the middle.
    CarShape d;
    const Vector3 size = s.bodySize;
    d.length = size.z;
    d.width = size.x;
    d.height = s.bodyClearance + size.y;
    d.rideHeight = s.bodyClearance;
    d.beltline = s.bodyClearance + size.y * 0.55f;
    d.cabinLength = size.z * 0.4f;
    d.cabinPosition = -size.z * 0.08f;
    d.windscreen = size.z * 0.1f;
    d.rearWindow = size.z * 0.06f;
    d.noseLength = size.z * 0.12f;
    d.noseDrop = 0.08f;
    d.tailLength = size.z * 0.06f;
    d.tailDrop = 0.03f;
    // The limits are those of shape.wheels.rim, so a derived rim stays within what the file could
    // ask for. A rim of 0.25 on a tyre of 0.35 gives about 0.71.
    d.rimSize = std::clamp(s.front.rimRadius / s.front.tireRadius, 0.2f, 0.95f);
    d.frontTireWidth = s.front.tireWidth;
    d.rearTireWidth = s.rear.tireWidth;
    if (!car.contains("shape")) return d;

    // From here on the derived values serve as fallbacks. They come from the body box and do not
    // follow the shape: setting only shape.length leaves cabin, nose and tail at the sizes taken
    // from body.size.
    const json& o = Object(car, "shape");
    // Unlike the helper in ReadAxle it takes the object to read from, because the fields are
    // spread over nested blocks.
    const auto opt = [](const json& from, const char* key, const sl::data::NumberField& field, const Where& where,
                        float& to) { to = Optional(from, key, field, where, to); };
    opt(o, "length", CarField("shape.length"), "shape.length", d.length);
    opt(o, "width", CarField("shape.width"), "shape.width", d.width);
    opt(o, "height", CarField("shape.height"), "shape.height", d.height);
    opt(o, "offset", CarField("shape.offset"), "shape.offset", d.offset);
    opt(o, "rideHeight", CarField("shape.rideHeight"), "shape.rideHeight", d.rideHeight);
    opt(o, "beltline", CarField("shape.beltline"), "shape.beltline", d.beltline);
    if (o.contains("cabin")) {
      const json& c = Object(o, "cabin", "shape.cabin");
      opt(c, "length", CarField("shape.cabin.length"), "shape.cabin.length", d.cabinLength);
      opt(c, "position", CarField("shape.cabin.position"), "shape.cabin.position", d.cabinPosition);
      opt(c, "windscreen", CarField("shape.cabin.slope"), "shape.cabin.windscreen", d.windscreen);
      opt(c, "rearWindow", CarField("shape.cabin.slope"), "shape.cabin.rearWindow", d.rearWindow);
    }
    // Nose and tail have the same two keys, so one body serves both and writes through the
    // pointers.
    for (const auto& [key, length, drop] :
         {std::tuple{"nose", &d.noseLength, &d.noseDrop}, std::tuple{"tail", &d.tailLength, &d.tailDrop}}) {
      if (!o.contains(key)) continue;
      // Lives for the whole pass of the loop, which the places built from it below rely on.
      const std::string path = std::string("shape.") + key;
      const json& end = Object(o, key, path);
      opt(end, "length", CarField("shape.slope.length"), {path, "length"}, *length);
      opt(end, "drop", CarField("shape.slope.drop"), {path, "drop"}, *drop);
    }
    if (o.contains("spoiler")) {
      const json& sp = Object(o, "spoiler", "shape.spoiler");
      if (sp.contains("kind")) {
        const json& kind = sp.at("kind");
        const std::string name = kind.is_string() ? kind.get<std::string>() : "";
        const auto known = std::find(std::begin(kSpoilerKinds), std::end(kSpoilerKinds), name);
        if (known == std::end(kSpoilerKinds)) Fail("shape.spoiler.kind", "must be \"none\", \"lip\" or \"wing\"");
        // The position in kSpoilerKinds becomes the enum value, so "lip" at position 1 is
        // SpoilerKind 1. Reordering either list alone would give cars the wrong spoiler without
        // any error.
        d.spoiler = static_cast<SpoilerKind>(known - std::begin(kSpoilerKinds));
      }
      opt(sp, "height", CarField("shape.spoiler.height"), "shape.spoiler.height", d.spoilerHeight);
      // Checked after the height has been read, so a height from the file or the default will do.
      // With "none" a height of 0 is fine.
      if (d.spoiler != SpoilerKind::none && !(d.spoilerHeight > 0)) Fail("shape.spoiler.height", "must be above 0");
    }
    opt(o, "bed", CarField("shape.bed"), "shape.bed", d.bedLength);
    if (o.contains("wheels")) {
      const json& w = Object(o, "wheels", "shape.wheels");
      opt(w, "rim", CarField("shape.wheels.rim"), "shape.wheels.rim", d.rimSize);
      if (w.contains("spokes")) d.spokes = Int(w, "spokes", CarField("shape.wheels.spokes"), "shape.wheels.spokes");
      if (w.contains("width")) {
        // Front first, then rear, and both or neither. They replace the widths taken from the
        // axles for the drawn tyres only; the AxleSpec values stay as they are.
        const json& width = Array(w, "width", 2, "shape.wheels.width");
        d.frontTireWidth = Number(width[0], CarField("shape.wheels.width"), "shape.wheels.width[0]");
        d.rearTireWidth = Number(width[1], CarField("shape.wheels.width"), "shape.wheels.width[1]");
      }
      d.rimColor = Colour(w, "color", "shape.wheels.color", d.rimColor);
    }
    d.trim = Colour(o, "trim", "shape.trim", d.trim);
    // Must follow all the reads, since the rules compare fields with each other and one changed
    // field can clash with a derived one.
    CheckShape(d, s);
    return d;
  }
  // Takes the place apart from the field because the rim and trim colours share the one range
  // entry "shape.colour". The alpha is always 1.
  static sl::Color Colour(const json& o, const char* key, std::string_view path, sl::Color fallback) {
    if (!o.contains(key)) return fallback;
    const json& v = o.at(key);
    if (!v.is_array() || v.size() != 3) Fail(path, "must be a list of 3 numbers");
    return sl::Color(Number(v[0], CarField("shape.colour"), {path, 0}),
                     Number(v[1], CarField("shape.colour"), {path, 1}),
                     Number(v[2], CarField("shape.colour"), {path, 2}), 1);
  }
  /// The outline has to hold together around the physics wheels: a drawn body that the tyres
  /// poke out of, or a cabin hanging past the bumpers, is a typo.
  static void CheckShape(const CarShape& d, const CarSpec& s) {
    // Rounds to the nearest centimetre for messages only; the comparisons use the exact metres.
    const auto cm = [](float metres) { return std::to_string(static_cast<int>(std::lround(metres * 100))) + " cm"; };
    // Ends of the body along z: a length of 4.4 with an offset of 0.1 gives 2.3 in front and -2.1
    // behind.
    const float front = d.offset + d.length * 0.5f, rear = d.offset - d.length * 0.5f;
    // A wheel on the road reaches up to twice its radius, and the larger axle decides. A radius of
    // 0.34 puts the top at 0.68, so the beltline must be at 0.73 or higher.
    const float tyreTop = 2 * std::fmax(s.front.tireRadius, s.rear.tireRadius);
    if (!(d.beltline >= d.rideHeight + 0.1f)) Fail("shape.beltline", "must stand 10 cm or more above the rideHeight");
    if (!(d.beltline >= tyreTop + 0.05f))
      Fail("shape.beltline", "must clear the tyres (their tops are " + cm(tyreTop) + " up) by 5 cm");
    // Together with the first check this stacks the heights: a rideHeight of 0.2 asks for a
    // beltline of at least 0.3, and that for a height of at least 0.45.
    if (!(d.height >= d.beltline + 0.15f)) Fail("shape.height", "must leave 15 cm or more of cabin above the beltline");
    // The front of the tyre plus 5 cm: an axle at z 1.3 with a radius of 0.34 needs the body to
    // reach 1.69. The rear check mirrors this with the signs turned.
    if (!(front >= s.front.z + s.front.tireRadius + 0.05f))
      Fail("shape.length", "leaves the front wheels outside the body");
    if (!(rear <= s.rear.z - s.rear.tireRadius - 0.05f))
      Fail("shape.length", "leaves the rear wheels outside the body");
    // Uses the drawn tyre widths and not the axles' tireWidth, so changing shape.wheels.width also
    // moves the least body width. With a halfTrack of 0.75 and a width of 0.2 this is 0.65, and
    // the body must be wider than 1.34.
    const float track =
        std::fmax(s.front.halfTrack - d.frontTireWidth * 0.5f, s.rear.halfTrack - d.rearTireWidth * 0.5f);
    if (!(d.width * 0.5f > track + 0.02f)) Fail("shape.width", "leaves the tyres outside the body");
    // The cabin position counts from the same origin as the axles, so shape.offset moves the ends
    // of the body but not the cabin.
    const float roofFront = d.cabinPosition + d.cabinLength * 0.5f, roofRear = d.cabinPosition - d.cabinLength * 0.5f;
    if (!(d.cabinLength >= 0.3f)) Fail("shape.cabin.length", "must be 30 cm or more");
    // The windows run out beyond the roof. A roof from 0.5 to -1.1 with a windscreen of 0.5 and a
    // rear window of 0.4 covers 1.0 to -1.5, so the body must reach at least from 1.05 to -1.55.
    if (!(roofFront + d.windscreen <= front - 0.05f && roofRear - d.rearWindow >= rear + 0.05f))
      Fail("shape.cabin", "reaches past the ends of the body");
    // At least 20 cm must stay between the two slopes. The message is split over both arguments
    // and reads "shape.nose and shape.tail overlap".
    if (!(d.noseLength + d.tailLength <= d.length - 0.2f)) Fail("shape.nose", "and shape.tail overlap");
    // The drop is taken off the beltline, and what is left must still stand 10 cm above the
    // rideHeight.
    if (!(d.beltline - d.noseDrop >= d.rideHeight + 0.1f)) Fail("shape.nose.drop", "takes the nose under the body");
    if (!(d.beltline - d.tailDrop >= d.rideHeight + 0.1f)) Fail("shape.tail.drop", "takes the tail under the body");
    // The bed starts where the rear window ends: from -1.5 to a rear end at -2.1 there is room for
    // 0.6 m. The 0.1 mm of slack lets a bed that fills this exactly pass in spite of float
    // rounding.
    if (!(roofRear - d.rearWindow - d.bedLength >= rear - 1e-4f))
      Fail("shape.bed", "is longer than the body behind the cabin");
  }

  // A reference, so the parsed document has to outlive the reader. ParseCars keeps to this by
  // making a temporary reader for each entry.
  const json& car_;
};

}  // namespace

// One bad car rejects the whole list: the exception leaves before anything is returned, so callers
// never get part of it.
std::vector<CarSpec> ParseCars(std::string_view text, const std::string& file) {
  json doc;
  try {
    doc = sl::data::ParseJson(text);
  } catch (const sl::data::JsonError& e) {
    throw CarDataError(file + ": " + e.what());
  }
  // The tests run from left to right and each relies on the one before, as `at` throws when the
  // value is not an object or the key is absent.
  if (!doc.is_object() || !doc.contains("cars") || !doc.at("cars").is_array() || doc.at("cars").empty())
    throw CarDataError(file + ": needs a non-empty list \"cars\"");

  std::vector<CarSpec> cars;
  const json& list = doc.at("cars");
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Made before the car is read, since the name itself may be what is wrong. The number counts
    // from 0, and the name is added only if it is text, as in `car 2 ("Coupe")`.
    std::string label = "car " + std::to_string(i);
    if (list[i].is_object() && list[i].contains("name") && list[i].at("name").is_string())
      label += " (\"" + list[i].at("name").get<std::string>() + "\")";
    try {
      cars.push_back(CarReader(list[i]).Read());
    } catch (const CarDataError& e) {
      // CarReader names only the field, so the file and the car are put in front here.
      throw CarDataError(file + ": " + label + ": " + e.what());
    } catch (const json::exception& e) {
      throw CarDataError(file + ": " + label + ": " + sl::data::JsonProblem(e));
    }
  }
  return cars;
}

std::vector<CarSpec> LoadCars(const std::filesystem::path& path) {
  try {
    // The text is a temporary that lives until ParseCars returns, which is long enough for the
    // view it is passed as. A CarDataError from the parser goes through untouched, as only
    // FileError is caught here.
    return ParseCars(sl::data::ReadDataFile(path, sl::data::kAssetFileLimit), path.string());
  } catch (const sl::data::FileError& e) {
    throw CarDataError(e.what());
  }
}

}  // namespace game
