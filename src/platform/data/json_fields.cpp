#include "platform/data/json_fields.h"

#include <charconv>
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

// The game's data files are plain JSON: ASCII text, simple escapes, short numbers. This reader
// builds the same document as nlohmann's parser for such text at a fraction of the cost (no
// per-character bookkeeping for messages, no locale-aware number conversion). Anything else it
// gives up on (false), and nlohmann reads the text from the start: every fault, every message and
// everything unusual (\u escapes, UTF-8, a BOM, long integers, numbers out of range, deep nesting)
// stays nlohmann's. The document it builds must equal nlohmann's, value type for value type.
class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  bool Document(json& out) {
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    return at_ == end_;
  }

 private:
  void SkipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }
  bool Take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  bool Literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool Value(json& out, int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return Object(out, depth + 1);
      case '[':
        return Array(out, depth + 1);
      case '"':
        out = json::string_t();
        return String(*out.get_ptr<json::string_t*>());
      case 't':
        out = true;
        return Literal("true");
      case 'f':
        out = false;
        return Literal("false");
      case 'n':
        out = nullptr;
        return Literal("null");
      default:
        return Number(out);
    }
  }

  bool Object(json& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++at_;
    out = json::value_t::object;
    json::object_t& members = *out.get_ptr<json::object_t*>();
    SkipSpace();
    if (Take('}')) return true;
    for (;;) {
      json::string_t key;
      if (at_ == end_ || *at_ != '"' || !String(key)) return false;
      SkipSpace();
      if (!Take(':')) return false;
      SkipSpace();
      // A key given twice keeps its last value, as nlohmann's parser does.
      if (!Value(members[std::move(key)], depth)) return false;
      SkipSpace();
      if (Take('}')) return true;
      if (!Take(',')) return false;
      SkipSpace();
    }
  }

  bool Array(json& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++at_;
    out = json::value_t::array;
    json::array_t& items = *out.get_ptr<json::array_t*>();
    SkipSpace();
    if (Take(']')) return true;
    for (;;) {
      if (!Value(items.emplace_back(), depth)) return false;
      SkipSpace();
      if (Take(']')) return true;
      if (!Take(',')) return false;
      SkipSpace();
    }
  }

  // Printable ASCII and the one-letter escapes; a \u escape, a control character or a byte above
  // 0x7F is left to nlohmann.
  bool String(json::string_t& out) {
    ++at_;
    for (;;) {
      const char* run = at_;
      while (at_ != end_ && *at_ != '"' && *at_ != '\\' && static_cast<unsigned char>(*at_) >= 0x20 &&
             static_cast<unsigned char>(*at_) <= 0x7F)
        ++at_;
      out.append(run, static_cast<std::size_t>(at_ - run));
      if (at_ == end_) return false;
      if (*at_ == '"') {
        ++at_;
        return true;
      }
      if (*at_ != '\\' || ++at_ == end_) return false;
      switch (*at_++) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        default:
          return false;
      }
    }
  }

  // JSON's number grammar. Whole numbers are unsigned when not negative and signed when negative,
  // as nlohmann stores them; only those short enough never to overflow are read here. Other
  // numbers are the correctly rounded double of their text, which is what strtod gives too.
  bool Number(json& out) {
    const char* start = at_;
    const bool negative = Take('-');
    const char* digits = at_;
    if (at_ == end_ || *at_ < '0' || *at_ > '9') return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    }
    const char* wholeEnd = at_;
    bool whole = true;
    if (at_ != end_ && *at_ == '.') {
      whole = false;
      ++at_;
      if (!Digits()) return false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      whole = false;
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!Digits()) return false;
    }
    if (whole) {
      if (wholeEnd - digits > (negative ? 18 : 19)) return false;
      std::uint64_t value = 0;
      for (const char* d = digits; d != wholeEnd; ++d) value = value * 10 + static_cast<std::uint64_t>(*d - '0');
      if (negative)
        out = -static_cast<json::number_integer_t>(value);
      else
        out = static_cast<json::number_unsigned_t>(value);
      return true;
    }
    double value = 0;
    const auto [end, problem] = std::from_chars(start, at_, value);
    if (problem != std::errc() || end != at_ || !std::isfinite(value)) return false;
    out = value;
    return true;
  }
  bool Digits() {
    const char* first = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    return at_ != first;
  }

  const char* at_;
  const char* end_;
};

}  // namespace

std::string JsonProblem(const std::exception& e) {
  std::string what = e.what();
  if (what.rfind("[json.exception.", 0) == 0)
    if (const auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
  return what;
}

json ParseJson(std::string_view text) {
  json plain;
  if (PlainReader(text).Document(plain)) return plain;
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
