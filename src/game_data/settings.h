#pragma once
// Settings: the defaults in assets/settings.json, overridden by the player's settings file and
// then by command-line flags. A broken player file never stops the game: each problem is
// reported (file, line or key, what is wrong) and the defaults stand; that includes a file that
// is not a regular file (a folder, a FIFO), larger than sl::data::kSettingsFileLimit or
// unreadable. A broken asset file does stop start-up, with a message naming the file and the
// problem (AssetError).

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct Settings {
  std::string contentServer;  ///< base address of downloadable race content
  std::string storePage;      ///< the store's app-details page (rate buttons)
  std::string privacyPolicy;  ///< privacy policy address (consent dialog)
  std::string moreGames;      ///< the developer's page in the store
  bool fullscreen = false;    ///< window mode: "windowed" or "fullscreen"
};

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
