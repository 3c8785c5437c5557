/*
 * Builds the game's settings from two JSON files, the shipped defaults first and the player's own
 * file laid over them. Both pass through Parse and Apply, which overwrite just the fields a file
 * names. They differ in how faults end: in the defaults a fault throws AssetError, while in the
 * player's file it adds a line to `problems` and the value already in place stays.
 */
#include "app/settings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace game {

namespace {
using nlohmann::json;

// nlohmann reports a byte offset; players and developers want a line number.
int LineOf(const std::string& text, std::size_t byte) {
  int line = 1;
  for (std::size_t i = 0; i < text.size() && i < byte; ++i) line += text[i] == '\n';
  return line;
}

struct Parsed {
  json value;
  std::string error;  // "line N: what" when parsing failed
};

Parsed Parse(const std::string& text) {
  try {
    return {json::parse(text), {}};
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // Drops the library's own prefix before "syntax error"; a message without those words is kept
    // whole.
    if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    return {json(), "line " + std::to_string(LineOf(text, e.byte)) + ": " + what};
  }
}

void ApplyString(const json& obj, const char* key, std::string& out, const std::string& file,
                 std::vector<std::string>* problems) {
  auto it = obj.find(key);
  // A missing key is no problem and leaves `out` alone, which is what lets the player's file name
  // just a few settings.
  if (it == obj.end()) return;
  if (!it->is_string()) {
    if (problems) problems->push_back(file + ": \"" + key + "\" must be a string; using the default");
    return;
  }
  out = it->get<std::string>();
}

void Apply(const json& obj, Settings& s, const std::string& file, std::vector<std::string>* problems) {
  ApplyString(obj, "content_server", s.contentServer, file, problems);
  ApplyString(obj, "store_page", s.storePage, file, problems);
  ApplyString(obj, "privacy_policy", s.privacyPolicy, file, problems);
  ApplyString(obj, "more_games", s.moreGames, file, problems);
  // Starting from the present value means a missing or non-string "window_mode" passes the check
  // below and changes nothing, with no second problem reported.
  std::string mode = s.fullscreen ? "fullscreen" : "windowed";
  ApplyString(obj, "window_mode", mode, file, problems);
  if (mode == "fullscreen" || mode == "windowed")
    s.fullscreen = mode == "fullscreen";
  else if (problems)
    problems->push_back(file + ": \"window_mode\" must be \"windowed\" or \"fullscreen\"; using the default");
  if (problems)
    for (const auto& [key, value] : obj.items())
      if (key != "content_server" && key != "store_page" && key != "privacy_policy" && key != "more_games" &&
          key != "window_mode")
        problems->push_back(file + ": unknown setting \"" + key + "\" ignored");
}
}  // namespace

std::string ReadAssetText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AssetError(file.string() + ": cannot be read (missing asset file?)");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Settings LoadSettings(const std::filesystem::path& defaultsFile, const std::filesystem::path& userFile,
                      std::vector<std::string>& problems) {
  Settings s;
  const std::string defaultsText = ReadAssetText(defaultsFile);
  Parsed defaults = Parse(defaultsText);
  if (!defaults.error.empty()) throw AssetError(defaultsFile.string() + ": " + defaults.error);
  if (!defaults.value.is_object()) throw AssetError(defaultsFile.string() + ": line 1: expected a JSON object");
  // The defaults are held to a stricter rule: even an unknown key stops the load, and the first
  // problem becomes the exception's text.
  std::vector<std::string> assetProblems;
  Apply(defaults.value, s, defaultsFile.string(), &assetProblems);
  if (!assetProblems.empty()) throw AssetError(assetProblems.front());

  std::error_code ec;
  // With `ec` a failed check does not throw; it counts as no player file, and nothing is reported.
  if (!std::filesystem::exists(userFile, ec)) return s;
  std::ifstream in(userFile, std::ios::binary);
  if (!in) {
    problems.push_back(userFile.string() + ": cannot be read; using the default settings");
    return s;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  Parsed user = Parse(text);
  if (!user.error.empty()) {
    problems.push_back(userFile.string() + ": " + user.error + "; using the default settings");
    return s;
  }
  if (!user.value.is_object()) {
    problems.push_back(userFile.string() + ": line 1: expected a JSON object; using the default settings");
    return s;
  }
  // Problems here are per key: a bad "window_mode" still lets a good "store_page" from the same
  // file take effect.
  Apply(user.value, s, userFile.string(), &problems);
  return s;
}

}  // namespace game
