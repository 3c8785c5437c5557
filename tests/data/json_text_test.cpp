// Data-file JSON: ParseJson gives the document nlohmann's parser gives, value type for value type,
// and refuses a broken text with the message it always had.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/data/json_fields.h"

namespace sl::data {
namespace {

using nlohmann::json;

// operator== would take 1 for 1.0 and 0.0 for -0.0: compare the types and every double's bits.
testing::AssertionResult Same(const json& got, const json& want, const std::string& at = "/") {
  if (got.type() != want.type())
    return testing::AssertionFailure() << at << ": " << got.type_name() << " " << got.dump() << ", want "
                                       << want.type_name() << " " << want.dump();
  if (want.is_object()) {
    if (got.size() != want.size()) return testing::AssertionFailure() << at << ": " << got.size() << " members";
    for (auto g = got.begin(), w = want.begin(); w != want.end(); ++g, ++w) {
      if (g.key() != w.key()) return testing::AssertionFailure() << at << ": key " << g.key() << ", want " << w.key();
      if (auto r = Same(*g, *w, at + w.key() + "/"); !r) return r;
    }
    return testing::AssertionSuccess();
  }
  if (want.is_array()) {
    if (got.size() != want.size()) return testing::AssertionFailure() << at << ": " << got.size() << " items";
    for (std::size_t i = 0; i < want.size(); ++i)
      if (auto r = Same(got[i], want[i], at + std::to_string(i) + "/"); !r) return r;
    return testing::AssertionSuccess();
  }
  if (want.is_number_float() &&
      std::bit_cast<std::uint64_t>(got.get<double>()) != std::bit_cast<std::uint64_t>(want.get<double>()))
    return testing::AssertionFailure() << at << ": " << got.dump() << ", want " << want.dump();
  if (got != want) return testing::AssertionFailure() << at << ": " << got.dump() << ", want " << want.dump();
  return testing::AssertionSuccess();
}

TEST(JsonText, TheShippedFilesReadAsTheLibraryReadsThem) {
  for (const char* name : {"cars.json", "levels.json", "ads.json", "settings.json"}) {
    std::ifstream file(std::filesystem::path(SL_ASSET_DIR) / name);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_TRUE(Same(ParseJson(text), json::parse(text))) << name;
  }
}

TEST(JsonText, EveryKindOfValueReadsAsTheLibraryReadsIt) {
  // Each text is read whole by one reader or the other, so the cases that only the library reads
  // (long integers, \u escapes, UTF-8, a byte order mark) stand alone.
  const char* texts[] = {
      // Whole numbers: unsigned unless negative; those too long for 64 bits become doubles.
      "[0, -0, 7, -7, 1234567890123456789, 9999999999999999999, -999999999999999999]",
      "[18446744073709551615]",
      "[18446744073709551616]",
      "[-9223372036854775808]",
      "[-9223372036854775809]",
      // Doubles, to the last bit: fractions, exponents, the ends of the range, subnormals.
      "[0.0, -0.0, 0.1, 1.5, -2.25, 1e5, 1E+5, 1e-5, 2.5E-3, 0e0, -0e-0, 100.0e0, 3.4028234663852886e38]",
      "[1.7976931348623157e308, 2.2250738585072014e-308, 2.2250738585072011e-308, 5e-324, 4.9e-324]",
      "[0.1000000000000000055511151231257827021181583404541015625, 9007199254740993.0, 12345678901234567890.5]",
      "[2e-324]",
      "[1e-400]",
      // Texts: the one-letter escapes and DEL; \u escapes and UTF-8.
      R"(["", "a b", "\"\\\/\b\f\n\r\t"])",
      "[\"\x7F\"]",
      R"(["\u00e9\ud83d\ude00"])",
      R"(["\u0000x"])",
      "[\"na\xC3\xAFve\"]",
      // Structure: empties, nesting, a key given twice (the last one stays), whitespace of each kind.
      R"({"b": [], "a": {}, "c": [[[]], {"x": {"y": null}}], "d": true, "e": false})",
      R"({"k": 1, "k": {"z": 2}, "j": [1], "j": "last"})",
      " \t\r\n{ \"a\" :\n[ 1 ,\t2 ]\r\n}\n ",
      // A lone value, and a text starting with a byte order mark.
      "42",
      "-1.5",
      "\"text\"",
      "null",
      "\xEF\xBB\xBF{\"bom\": 1}",
  };
  for (const char* text : texts) EXPECT_TRUE(Same(ParseJson(text), json::parse(text))) << text;

  std::string deep = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(Same(ParseJson(deep), json::parse(deep)));
}

TEST(JsonText, ABrokenTextKeepsItsMessage) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"", "line 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"{\"a\": 1,}", "line 1: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"[1 2]", "line 1: syntax error while parsing array - unexpected number literal; expected ']'"},
      {"{\"a\" 1}", "line 1: syntax error while parsing object separator - unexpected number literal; expected ':'"},
      {"\"abc", "line 1: syntax error while parsing value - invalid string: missing closing quote; last read: '\"abc'"},
      {"[01]", "line 1: syntax error while parsing array - unexpected number literal; expected ']'"},
      {"[\n1,\n2e999]", "line 3: number overflow parsing '2e999'"},
      {"[-]", "line 1: syntax error while parsing value - invalid number; expected digit after '-'; last read: '-]'"},
      {"[1.]", "line 1: syntax error while parsing value - invalid number; expected digit after '.'; last read: '1.]'"},
      {"[.5]", "line 1: syntax error while parsing value - invalid literal; last read: '[.'"},
      {"[1]x", "line 1: syntax error while parsing value - invalid literal; last read: '1]x'; expected end of input"},
      {"{\"a\": \"\\x\"}",
       "line 1: syntax error while parsing value - invalid string: forbidden character after backslash; last read: "
       "'\"\\x'"},
      {"[\"\x01\"]",
       "line 1: syntax error while parsing value - invalid string: control character U+0001 (SOH) must be escaped to "
       "\\u0001; last read: '\"<U+0001>'"},
      {"[\"\xC3\"]",
       "line 1: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xC3\"'"},
      {"[\n1,\n2\n", "line 4: syntax error while parsing array - unexpected end of input; expected ']'"},
      {"{\"k\":\n -}",
       "line 2: syntax error while parsing value - invalid number; expected digit after '-'; last read: '-}'"},
      {"{\"a\": [\n" + std::string(kMaxJsonDepth, '['), "line 2: nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    try {
      ParseJson(c.text);
      ADD_FAILURE() << c.text << " was read";
    } catch (const JsonError& e) {
      EXPECT_EQ(e.what(), c.message) << c.text;
    }
  }
}

}  // namespace
}  // namespace sl::data
