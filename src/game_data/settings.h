#pragma once
// Settings: the defaults in assets/settings.json, overridden by the player's settings file and
// then by command-line flags. A broken player file never stops the game: each problem is
// reported (file, line or key, what is wrong) and the defaults stand; that includes a file that
// is not a regular file (a folder, a FIFO), larger than sl::data::kSettingsFileLimit or
// unreadable. A broken asset file does stop start-up, with a message naming the file and the
// problem (AssetError).

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// The addresses the menu's links and the rating prompt open (through Engine::OpenAddress).
/// Every address is an http or https one (sl::IsWebAddress); the settings files are checked so.
struct StoreLinks {
  std::string storeAddress;   ///< "store_address": the store's web address, no query (the app pages hang off it)
  std::string appId;          ///< "app_id": the game's id on the store (the menu's Rate_Link)
  std::string privacyPolicy;  ///< "privacy_policy": the privacy policy page (the menu's Privacy_Link)
  std::string moreGames;      ///< "more_games": the maker's page on the store (the menu's Store_Link, More)
};

struct Settings {
  /// "content_server": base address of downloadable race content, ending in "/"; empty (the
  /// default): no server, the game plays its built-in content.
  std::string contentServer;
  /// "content_max_bytes": a content bundle download larger than this is refused (1 KiB..256 MiB).
  std::size_t contentMaxBytes = 16u << 20;
  StoreLinks links;
  bool fullscreen = false;  ///< "window_mode": "windowed" or "fullscreen"
};

/// The store's app-details page of `appId`: `storeAddress` (without a trailing '/') +
/// "/store/apps/details?id=" + the id percent-encoded. Opened by the menu's Rate buttons and the
/// rating prompt.
std::string AppDetailsAddress(std::string_view storeAddress, std::string_view appId);
inline std::string AppDetailsAddress(const StoreLinks& links) {
  return AppDetailsAddress(links.storeAddress, links.appId);
}

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Loads the defaults (AssetError on failure), then applies `userFile` if it exists. Problems in
/// the user file go to `problems` (one line each) and leave the affected values at the default.
Settings LoadSettings(const std::filesystem::path& defaultsFile, const std::filesystem::path& userFile,
                      std::vector<std::string>& problems);

/// Applies the player's settings text on top of `s`; never throws. `source` names the file in the
/// problems. Used by LoadSettings (and the settings fuzz target).
void ApplyUserSettings(std::string_view text, const std::string& source, Settings& s,
                       std::vector<std::string>& problems);

}  // namespace game
