#pragma once
// The loading scene ("Loading", build index 3): checks the content server for a new race content
// bundle (content/assets_loading_script.h), shows the status line, the progress bar and its
// percentage and a tip, then moves on to the menu (whose intro shows the disclaimer). A bundle it
// takes replaces the race content the next gameplay and menu scenes are built from.
//
//   auto holder = RegisterScenes(engine, content);            // scenes.h
//   RegisterLoadingScene(engine, holder, delivery);           // delivery outlives the engine's scenes
//   engine.LoadScene(kLoadingScene);

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "content/bundle.h"
#include "content/bundle_cache.h"
#include "platform/core/engine.h"
#include "platform/net/http.h"
#include "scenes/gameplay_scene.h"

namespace game {

/// The race content the scene builders read at build time; the loading scene swaps in a new one.
struct ContentHolder {
  std::shared_ptr<const GameplayContent> current;
};

/// What the loading scene fetches with and from; owned by the application.
struct ContentDelivery {
  sl::net::Http* http = nullptr;                ///< null: no server
  std::string serverUrl;                        ///< the "content_server" setting; empty: no server
  std::size_t maxBundleBytes = 16u << 20;       ///< the "content_max_bytes" setting
  std::shared_ptr<content::BundleCache> cache;  ///< holds the built-in bundle
};

/// Bundle entry names of the race content.
inline constexpr const char* kCarsEntry = "cars.json";
inline constexpr const char* kLevelsEntry = "levels.json";

/// The built-in (or any folder's) race content as a bundle: cars.json and levels.json of
/// `folder`, checked by the same loaders as the game's. Throws ContentError.
content::Bundle PackContent(const std::filesystem::path& folder);

/// The bundle's race content through the range-checked loaders (ContentError when it fails them,
/// or an entry is missing); the store links come from `links`.
GameplayContent ContentFromBundle(const content::Bundle& bundle, const StoreLinks& links);

/// Registers "Loading" at kLoadingBuildIndex. `delivery` must outlive the scene's loads.
void RegisterLoadingScene(sl::Engine& engine, std::shared_ptr<ContentHolder> holder,
                          std::shared_ptr<const ContentDelivery> delivery);

}  // namespace game
