// Data-file JSON: what ParseJson reads must be what nlohmann's parser reads from the same text,
// value type for value type and double for double; a refusal is a JsonError. Anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/data/json_fields.h"

namespace {

using nlohmann::json;

bool Same(const json& a, const json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (b.is_object()) {
    for (auto i = a.begin(), j = b.begin(); j != b.end(); ++i, ++j)
      if (i.key() != j.key() || !Same(*i, *j)) return false;
    return true;
  }
  if (b.is_array()) {
    for (std::size_t k = 0; k < b.size(); ++k)
      if (!Same(a[k], b[k])) return false;
    return true;
  }
  if (b.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  json doc;
  try {
    doc = sl::data::ParseJson(text);
  } catch (const sl::data::JsonError&) {
    return 0;
  }
  // Throws, and so fails, if the library refuses a text ParseJson took.
  if (!Same(doc, json::parse(text.begin(), text.end()))) __builtin_trap();
  return 0;
}
