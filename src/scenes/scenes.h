#pragma once
// The game's scene list: every scene by name and build index, built from assets/.
//
//   0 "Startup"    the first scene: the consent dialog; hands over to the menu once the ads started
//   1 "Gameplay"   the drag strip that serves every level (gameplay_scene.h)
//   2 "Menu"       the main panel, the garage and the level map (menu_scene.h)
//   3 "Loading"    the content check and download, then the menu (loading_scene.h); registered
//                  by RegisterLoadingScene
//   4 "10"         the tutorial race: the strip without a rival, with hint steps (tutorial_scene.h)
//
// Only the scenes that exist are registered: a load of an unknown scene (the older menu
// controller's scene names) is refused by the engine with a debug line and the current scene
// stays. Every scene builds the exit prompt (the first one is kept).

#include <filesystem>
#include <memory>

#include "platform/core/engine.h"
#include "scenes/gameplay_scene.h"
#include "scenes/loading_scene.h"
#include "scenes/tutorial_scene.h"

namespace game {

/// Registers every scene of the build on the engine, reading the race content from `assets`
/// (the folder of the JSON data). Throws ContentError, naming the file, when it is malformed.
void RegisterScenes(sl::Engine& engine, const std::filesystem::path& assets);
/// The same with content already loaded (tools that run many races load it once). The holder it
/// returns is what the gameplay and menu builders read at build time (RegisterLoadingScene).
std::shared_ptr<ContentHolder> RegisterScenes(sl::Engine& engine, std::shared_ptr<const GameplayContent> content);

/// The direct race start of `--level` and the tools: sends "MainMenu:StartGamePlayclicked", sets
/// the level (GameManager.CurrentLevelNo and Enemy_Index), loads the gameplay scene at once and
/// sends the "Started" progression event. The menu starts its races through its own transition.
void StartRaceScene(sl::Engine& engine, int level);

/// Name of the scene the application opens first.
inline constexpr const char* kFirstScene = "Startup";
inline constexpr const char* kGameplayScene = "Gameplay";
inline constexpr int kGameplayBuildIndex = 1;
inline constexpr const char* kMenuScene = "Menu";
inline constexpr int kMenuBuildIndex = 2;
inline constexpr const char* kLoadingScene = "Loading";
inline constexpr int kLoadingBuildIndex = 3;
inline constexpr const char* kTutorialScene = "10";
inline constexpr int kTutorialBuildIndex = 4;

}  // namespace game
