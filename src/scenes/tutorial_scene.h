#pragma once
// The tutorial race (scene "10", build index 4): the gameplay scene's strip and interface without
// an opponent, the race session and finish line in tutorial mode, and four hint steps that freeze
// the game and lift the control they name above a dimmed screen:
//
//   "Hint_Accelerate"  1 s after the scene opens (the countdown): hold GAS   lifts GAS, launch gauge
//   "Hint_Launch"      1 s after the first is closed: let go in the green band   the same two
//   "Hint_Shift"       the race needle's first time in the perfect band after that: shift up
//                      (Space / E, or SHIFT UP)   lifts the gear buttons and the tachometer
//   "Hint_Progress"    2.5 s after the shift hint is closed: the progress bar   lifts the bar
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
