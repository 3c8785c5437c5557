#pragma once
// The menu scene ("Menu") and the exit prompt that every scene builds.
//
// Canvas layers, bottom to top (sortOrder): the views (0: the main panel, the garage, the level
// map, the loading overlay with its hint line), the rating pop-up (5), the intro's backdrop (7),
// the disclaimer (8), the full-screen fade (10) and the exit prompt (20). The menu scene starts
// under the fade with the views hidden; its intro (menu/scene_loading.h) decides what opens.
//
// Keys (each view's shortcuts are distinct within it; the back key Escape always asks to quit):
//   main panel   Return/Space Play, T Tutorial, R Rate, M More, P Privacy, Q Exit
//   garage       Left/Right browse, Return/Space select, B/Backspace back (the purchase box: Y / N)
//   level map    Left/Right choose, Return/Space play, U unlock the next level (video), B/Backspace back
//   rating box   Y Rate, N Not now, C Close        exit prompt   Y/Return Yes, N/Backspace No

#include "platform/core/engine.h"
#include "scenes/gameplay_scene.h"

namespace game {

/// Builds the menu scene; its links are the content's (the settings'). Call as a scene builder.
void BuildMenuScene(sl::Engine& engine, const GameplayContent& content);

/// Builds the exit prompt on its own top canvas. The first one built in a run stays for the
/// whole run; a copy built by a later scene removes itself. Call as part of a scene builder.
void BuildExitPrompt(sl::Engine& engine);

}  // namespace game
