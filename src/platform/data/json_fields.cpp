#include "platform/data/json_fields.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace sl::data {

namespace {

using nlohmann::json;

int LineOf(std::string_view text, std::size_t byte) {
  int line = 1;
  for (std::size_t i = 0; i < text.size() && i < byte; ++i) line += text[i] == '\n';
  return line;
}

// A number overflow names its token ("number overflow parsing '1e999'") but gives no position:
// the token's first appearance in the text is where it is.
int LineOfToken(std::string_view text, const std::string& what) {
  const auto open = what.find('\'');
  const auto close = what.rfind('\'');
  if (open == std::string::npos || close <= open + 1) return 1;
  const auto at = text.find(std::string_view(what).substr(open + 1, close - open - 1));
  return at == std::string_view::npos ? 1 : LineOf(text, at);
}

// The data files nest four deep; 4 MiB of "[" would otherwise build a 300 MB tree. Brackets
// inside strings don't count; the parser judges everything else.
void CheckDepth(std::string_view text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth)
        throw JsonError("line " + std::to_string(LineOf(text, i)) + ": nested deeper than " +
                        std::to_string(kMaxJsonDepth) + " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

std::string Number(double v) { return fmt::format("{}", v); }

}  // namespace

std::string JsonProblem(const std::exception& e) {
  std::string what = e.what();
  if (what.rfind("[json.exception.", 0) == 0)
    if (const auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
  return what;
}

json ParseJson(std::string_view text) {
  CheckDepth(text);
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    std::string what = JsonProblem(e);
    // "parse error at line 3, column 5: syntax error while parsing ..." -> "syntax error while ..."
    if (const auto p = what.find(": "); p != std::string::npos && what.rfind("parse error", 0) == 0)
      what.erase(0, p + 2);
    throw JsonError("line " + std::to_string(LineOf(text, e.byte)) + ": " + what);
  } catch (const json::exception& e) {
    const std::string what = JsonProblem(e);
    throw JsonError("line " + std::to_string(LineOfToken(text, what)) + ": " + what);
  }
}

const NumberField& FieldNamed(std::span<const NumberField> table, std::string_view name) {
  for (const NumberField& f : table)
    if (f.name == name) return f;
  throw std::logic_error("no number field \"" + std::string(name) + "\" in the loader's table");
}

CheckedNumber CheckNumber(const json& value, const NumberField& field) {
  // Only a refusal says the range; a loader checks hundreds of values that pass.
  const auto range = [&field] { return Number(field.min) + ".." + Number(field.max); };
  if (field.whole) {
    if (!value.is_number_integer()) return {0, "must be a whole number"};
    // Compare in the file's own integer type: a cast first would turn 4294967496 into 200.
    const bool inside = value.is_number_unsigned()
                            ? field.max >= 0 && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(field.max) &&
                                  static_cast<double>(value.get<std::uint64_t>()) >= field.min
                            : static_cast<double>(value.get<std::int64_t>()) >= field.min &&
                                  value.get<std::int64_t>() <= static_cast<std::int64_t>(field.max);
    if (!inside) return {0, "= " + value.dump() + " is outside " + range()};
    return {static_cast<double>(value.get<std::int64_t>()), {}};
  }
  if (!value.is_number()) return {0, "must be a number"};
  const double d = value.get<double>();
  if (!std::isfinite(d)) return {0, "must be a finite number"};
  if (d < field.min || d > field.max) return {0, "= " + value.dump() + " is outside " + range()};
  return {d, {}};
}

}  // namespace sl::data
