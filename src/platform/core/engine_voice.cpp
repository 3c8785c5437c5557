/*
 * Turns an engine voice into a text name and reads such a name back, the text being all that links
 * the two. The writer formats whatever it is given, while the reader checks ranges, so a voice out
 * of range yields a name that does not parse.
 */
#include "platform/core/engine_voice.h"

#include <charconv>
#include <cstdio>

namespace sl {

namespace {

constexpr std::string_view kPrefix = "engine:";

// The whole text must be the number: "80x" stops early and fails, as does an empty value.
bool ReadNumber(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string EngineClipName(const EngineVoice& voice, bool loadLayer) {
  char buffer[160];
  // Rounding merges close voices: notes 80.001 and 80.004 both become "80.00".
  std::snprintf(buffer, sizeof buffer, "engine:cylinders=%d,note=%.2f,roughness=%.3f,bite=%.3f%s", voice.cylinders,
                static_cast<double>(voice.note), static_cast<double>(voice.roughness), static_cast<double>(voice.bite),
                loadLayer ? ",layer=load" : "");
  return buffer;
}

std::optional<EngineClip> ParseEngineClipName(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  EngineClip clip;
  bool cylinders = false, note = false, roughness = false, bite = false;
  while (!name.empty()) {
    const std::size_t comma = name.find(',');
    const std::string_view item = name.substr(0, comma);
    name = comma == std::string_view::npos ? std::string_view() : name.substr(comma + 1);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "layer") {
      if (value != "load") return std::nullopt;
      clip.loadLayer = true;
      continue;
    }
    double v = 0;
    if (!ReadNumber(value, v)) return std::nullopt;
    // The range test comes before the cast, which is undefined for a double too large for int; 8.5
    // fails the comparison with 8.
    if (key == "cylinders" && v >= 1 && v <= 16 && v == static_cast<int>(v)) {
      clip.voice.cylinders = static_cast<int>(v);
      cylinders = true;
    } else if (key == "note" && v >= 20 && v <= 400) {
      clip.voice.note = static_cast<float>(v);
      note = true;
    } else if (key == "roughness" && v >= 0 && v <= 1) {
      clip.voice.roughness = static_cast<float>(v);
      roughness = true;
    } else if (key == "bite" && v >= 0 && v <= 1) {
      clip.voice.bite = static_cast<float>(v);
      bite = true;
    } else {
      return std::nullopt;
    }
  }
  // Keys may come in any order and a repeated one overwrites, but a missing one rejects the name,
  // so defaults never fill in.
  if (!(cylinders && note && roughness && bite)) return std::nullopt;
  return clip;
}

}  // namespace sl
