/*
 * Picks the folders from the flag first, then the environment, then built-in defaults, and only
 * computes the paths.
 */
#include "app/paths.h"

#include <cstdlib>

#ifndef SL_ASSET_DIR
#define SL_ASSET_DIR "assets"
#endif

namespace game {

namespace {
std::optional<std::filesystem::path> Env(const char* name) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset, so the next fallback applies.
  if (!v || !*v) return std::nullopt;
  return std::filesystem::path(v);
}

// With HOME=/home/ann and no XDG_DATA_HOME, the data folder becomes
// /home/ann/.local/share/shiftlight.
std::filesystem::path XdgDir(const char* var, const char* fallbackUnderHome) {
  if (auto v = Env(var)) return *v / "shiftlight";
  if (auto home = Env("HOME")) return *home / fallbackUnderHome / "shiftlight";
  return std::filesystem::current_path() / ".shiftlight";
}
}  // namespace

Paths ResolvePaths(const std::optional<std::filesystem::path>& dataDirFlag) {
  Paths p;
  std::optional<std::filesystem::path> single = dataDirFlag;
  if (!single) single = Env("SHIFTLIGHT_DATA_DIR");
  if (single) {
    // Used exactly as given, with no "shiftlight" subfolder added.
    p.config = p.data = p.cache = *single;
  } else {
    p.config = XdgDir("XDG_CONFIG_HOME", ".config");
    p.data = XdgDir("XDG_DATA_HOME", ".local/share");
    p.cache = XdgDir("XDG_CACHE_HOME", ".cache");
  }
  p.assets = Env("SHIFTLIGHT_ASSETS").value_or(std::filesystem::path(SL_ASSET_DIR));
  return p;
}

}  // namespace game
