#pragma once
// JSON data files: parsing that turns every parser failure into a message, and the number fields
// of a file described once, in a table next to the data they fill.
//
//   constexpr sl::data::NumberField kCarNumbers[] = {{"price", 0, 1e6, true}, {"body.mass", 50, 50000}, ...};
//   nlohmann::json doc = sl::data::ParseJson(text);                 // throws JsonError ("line 3: ...")
//   auto mass = sl::data::CheckNumber(body["mass"], sl::data::FieldNamed(kCarNumbers, "body.mass"));
//   if (!mass.problem.empty()) Fail("body.mass " + mass.problem);  // "= 1e+30 is outside 50..50000"
//
// The loaders add their file name and the entry to these messages.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sl::data {

/// Text that is not JSON the game can hold; what() is "line N: <problem>".
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kMaxJsonDepth = 64;  ///< objects and lists nested deeper are refused

/// Parses a whole document. Every failure (a syntax error, bad UTF-8, a number too large for a
/// double such as 1e999, nesting deeper than kMaxJsonDepth) throws JsonError with the line it is on.
nlohmann::json ParseJson(std::string_view text);

/// nlohmann's message without its "[json.exception.type_error.302] " prefix.
std::string JsonProblem(const std::exception& e);

/// A number a data file may hold, and the values the game can use (both ends included).
struct NumberField {
  std::string_view name;  ///< as messages name it: "price", "body.mass", "axle.tireRadius"
  double min = 0;
  double max = 0;
  bool whole = false;  ///< must be written as a whole number; the range then fits an int
};

/// The field of `table` called `name`. Asking for a name the table lacks is a bug in the loader
/// (std::logic_error), not a problem of the file.
const NumberField& FieldNamed(std::span<const NumberField> table, std::string_view name);

/// A value checked against its field: `problem` is empty when it may be used, else "must be a
/// number", "must be a whole number" or "= 4294967496 is outside 0..1000000".
struct CheckedNumber {
  double value = 0;
  std::string problem;
};
CheckedNumber CheckNumber(const nlohmann::json& value, const NumberField& field);

}  // namespace sl::data
