#pragma once
// The game's scene list: every scene by name and build index, built from assets/.
//
//   0 "Startup"    the first scene: hands over to the menu
//   1 "Gameplay"   the drag strip that serves every level (gameplay_scene.h)
//   2 "Menu"       a placeholder level picker until the menus exist: Left/Right and Return

#include <filesystem>
#include <memory>

#include "platform/core/engine.h"
#include "scenes/gameplay_scene.h"

namespace game {

/// Registers every scene of the build on the engine, reading the race content from `assets`
/// (the folder of the JSON data). Throws ContentError, naming the file, when it is malformed.
void RegisterScenes(sl::Engine& engine, const std::filesystem::path& assets);
/// The same with content already loaded (tools that run many races load it once).
void RegisterScenes(sl::Engine& engine, std::shared_ptr<const GameplayContent> content);

/// The race start of the level map's play button: sends "MainMenu:StartGamePlayclicked", sets the
/// level (GameManager.CurrentLevelNo and Enemy_Index), starts loading the gameplay scene and sends
/// the "Started" progression event.
void StartRaceScene(sl::Engine& engine, int level);

/// Name of the scene the application opens first.
inline constexpr const char* kFirstScene = "Startup";
inline constexpr const char* kGameplayScene = "Gameplay";
inline constexpr int kGameplayBuildIndex = 1;
inline constexpr const char* kMenuScene = "Menu";

}  // namespace game
