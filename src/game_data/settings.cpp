/*
 * Builds the game's settings in two layers: the defaults file first, then the player's file over
 * it, both through Apply. Apply writes a field only when its value passes the checks, so a refused
 * value keeps what the earlier layer set. The layers differ in how problems end: one in the
 * defaults stops the load with AssetError, while those in the player's file are collected in
 * `problems` and the load goes on.
 */
#include "game_data/settings.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/core/web_address.h"
#include "platform/data/data_file.h"
#include "platform/data/json_fields.h"

namespace game {

namespace {
using nlohmann::json;

// Used only to report unknown keys. A key newly read in Apply must be added here too, or it would
// take effect and still be reported as ignored.
constexpr const char* kKeys[] = {
    "content_server", "content_max_bytes", "store_address", "app_id", "privacy_policy", "more_games", "window_mode",
};

// True when the key holds a string, now in `out`.
bool ApplyString(const json& obj, const char* key, std::string& out, const std::string& file,
                 std::vector<std::string>* problems) {
  // Both false returns leave `out` untouched, which the window mode in Apply relies on. A missing
  // key is silent; a wrong type is reported.
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  if (!it->is_string()) {
    if (problems) problems->push_back(file + ": \"" + key + "\" must be a string; using the default");
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// An address the game opens or fetches: http or https only. The store's address also carries no
// query or fragment, because the app pages' paths are appended to it.
void ApplyAddress(const json& obj, const char* key, std::string& out, bool bare, const std::string& file,
                  std::vector<std::string>* problems) {
  // Read into a local first, so that a refused address never reaches `out`.
  std::string value;
  if (!ApplyString(obj, key, value, file, problems)) return;
  std::string problem = sl::WebAddressProblem(value);
  if (problem.empty() && bare && value.find_first_of("?#") != std::string::npos) problem = "it has a query or fragment";
  if (problem.empty()) {
    out = value;
    return;
  }
  if (problems)
    problems->push_back(file + ": \"" + key + "\" must be an http or https address (" + problem +
                        "); using the default");
}

// Each key stands alone: a bad one is reported and skipped, and the rest still apply. With a null
// `problems` the same values are applied without reports.
void Apply(const json& obj, Settings& s, const std::string& file, std::vector<std::string>* problems) {
  // The bundle's file names are appended to the server's address, so it must name a folder;
  // an empty one means no server.
  const auto server = obj.find("content_server");
  // The type test must come first, since get_ref throws on a value that is not a string.
  if (server != obj.end() && server->is_string() && server->get_ref<const std::string&>().empty()) {
    s.contentServer.clear();
  } else {
    // Starts as the current server, so an unchanged value afterwards means the key was missing,
    // refused or the same, and nothing is left to do. A changed one is never empty, because the
    // empty string took the branch above, so back() is valid.
    std::string address = s.contentServer;
    ApplyAddress(obj, "content_server", address, false, file, problems);
    if (address != s.contentServer) {
      if (address.back() == '/')
        s.contentServer = address;
      else if (problems)
        problems->push_back(file + ": \"content_server\" must end in \"/\"; using the default");
    }
  }
  if (auto it = obj.find("content_max_bytes"); it != obj.end()) {
    // 256 << 20 is 268435456, the figure in the message below; change them together.
    constexpr std::int64_t kMin = 1024, kMax = std::int64_t{256} << 20;
    // A number written with a fraction or exponent, such as 2048.0, is not an integer to the JSON
    // library and is refused. One too large for int64 wraps to a negative value on conversion and
    // fails the lower bound.
    if (it->is_number_integer() && it->get<std::int64_t>() >= kMin && it->get<std::int64_t>() <= kMax)
      s.contentMaxBytes = static_cast<std::size_t>(it->get<std::int64_t>());
    else if (problems)
      problems->push_back(file +
                          ": \"content_max_bytes\" must be a whole number from 1024 to 268435456; using the default");
  }
  ApplyAddress(obj, "store_address", s.links.storeAddress, true, file, problems);
  ApplyAddress(obj, "privacy_policy", s.links.privacyPolicy, false, file, problems);
  ApplyAddress(obj, "more_games", s.links.moreGames, false, file, problems);
  if (std::string appId; ApplyString(obj, "app_id", appId, file, problems)) {
    if (!appId.empty())
      s.links.appId = appId;
    else if (problems)
      problems->push_back(file + ": \"app_id\" must not be empty; using the default");
  }
  // Starting from the current mode lets a missing or non-string key pass the test below and set
  // the same value again, so a wrong type is reported once, not twice.
  std::string mode = s.fullscreen ? "fullscreen" : "windowed";
  ApplyString(obj, "window_mode", mode, file, problems);
  if (mode == "fullscreen" || mode == "windowed")
    s.fullscreen = mode == "fullscreen";
  else if (problems)
    problems->push_back(file + ": \"window_mode\" must be \"windowed\" or \"fullscreen\"; using the default");
  // Since LoadSettings throws on any problem in the defaults, an unknown key there stops the load,
  // while in the player's file it is only reported.
  if (problems)
    for (const auto& [key, value] : obj.items()) {
      bool known = false;
      for (const char* k : kKeys) known = known || key == k;
      if (!known) problems->push_back(file + ": unknown setting \"" + key + "\" ignored");
    }
}
}  // namespace

// Strips every trailing slash before adding the path, so a base ending in "//" still gives a
// single slash at the join. The id is encoded because it becomes a query value.
std::string AppDetailsAddress(std::string_view storeAddress, std::string_view appId) {
  while (!storeAddress.empty() && storeAddress.back() == '/') storeAddress.remove_suffix(1);
  return std::string(storeAddress) + "/store/apps/details?id=" + sl::UrlEncode(appId);
}

// Text that does not parse, or is not an object, adds one problem and leaves `s` as the caller
// passed it.
void ApplyUserSettings(std::string_view text, const std::string& source, Settings& s,
                       std::vector<std::string>& problems) {
  json user;
  try {
    user = sl::data::ParseJson(text);
  } catch (const sl::data::JsonError& e) {
    problems.push_back(source + ": " + e.what() + "; using the default settings");
    return;
  }
  if (!user.is_object()) {
    problems.push_back(source + ": line 1: expected a JSON object; using the default settings");
    return;
  }
  Apply(user, s, source, &problems);
}

Settings LoadSettings(const std::filesystem::path& defaultsFile, const std::filesystem::path& userFile,
                      std::vector<std::string>& problems) {
  Settings s;
  const std::string defaultsName = defaultsFile.string();
  json defaults;
  try {
    defaults = sl::data::ParseJson(sl::data::ReadDataFile(defaultsFile, sl::data::kSettingsFileLimit));
  } catch (const sl::data::FileError& e) {
    throw AssetError(e.what());
  } catch (const sl::data::JsonError& e) {
    throw AssetError(defaultsName + ": " + e.what());
  }
  if (!defaults.is_object()) throw AssetError(defaultsName + ": line 1: expected a JSON object");
  // A separate list, so that problems of the defaults never mix with the player's; only the first
  // is thrown.
  std::vector<std::string> assetProblems;
  Apply(defaults, s, defaultsName, &assetProblems);
  if (!assetProblems.empty()) throw AssetError(assetProblems.front());

  std::string text;
  try {
    text = sl::data::ReadDataFile(userFile, sl::data::kSettingsFileLimit);
  } catch (const sl::data::FileError& e) {
    // No file of the player's own is the usual case, not a problem.
    if (e.kind() != sl::data::FileError::Kind::missing)
      problems.push_back(std::string(e.what()) + "; using the default settings");
    // `s` already holds the complete defaults here, so a player's file that cannot be read does
    // not stop the load.
    return s;
  }
  ApplyUserSettings(text, userFile.string(), s, problems);
  return s;
}

}  // namespace game
