#pragma once
// The game's scene list: every scene by name and build index, built from assets/.

#include <filesystem>

#include "platform/core/engine.h"

namespace game {

/// Registers every scene of the build on the engine. `assets` is the folder of the JSON data.
void RegisterScenes(sl::Engine& engine, const std::filesystem::path& assets);

/// Name of the scene the application opens first.
inline constexpr const char* kFirstScene = "Startup";

}  // namespace game
