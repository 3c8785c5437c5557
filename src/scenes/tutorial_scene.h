#pragma once
// The tutorial race (scene "10", build index 4): the gameplay scene's strip and interface without
// an opponent, the race session and finish line in tutorial mode, and four hint steps that freeze
// the game and lift the control they name above a dimmed screen:
//
//   "Hint_Accelerate"  1 s into the countdown   hold GAS (W / Up, or the GAS button); the launch gauge
//   "Hint_Launch"      1 s after that hint      let go in the green band for a perfect launch
//   "Hint_Shift"       the first time the race needle is in the perfect band: shift up (Space / E,
//                      or SHIFT UP)
//   "Hint_Progress"    2.5 s after the shift hint   the progress bar
//
// Each hint's panel has a "GOT IT (G)" button (Btn_GotIt_<step>) that resumes the game and arms the
// next step. After the shift hint the gear hint ("Gear Hint", TutorialTime) praises second gear.
// The finish line ends the race as a tutorial: "Tutorial_" is set and the tutorial panel follows
// 9 s of game time after the arrival, with START RACING (the garage) and MENU.

#include "platform/core/engine.h"
#include "scenes/gameplay_scene.h"

namespace game {

/// The names of the hint steps' objects, in the order they show.
inline constexpr const char* kTutorialHints[] = {"Hint_Accelerate", "Hint_Launch", "Hint_Shift", "Hint_Progress"};

/// Builds the tutorial race. Call as a scene builder (inside the engine's build scope).
void BuildTutorialScene(sl::Engine& engine, const GameplayContent& content);

}  // namespace game
