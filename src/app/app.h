#pragma once
// The shiftlight program: command line, settings, store and the runtime it starts.
//
//   shiftlight [--data-dir DIR] [--frames N]     start the game (headless until the window lands)
//   shiftlight --help | --version
//
// Exit codes: 0 success, 1 start-up failure (a missing or malformed asset file), 2 bad command line.

namespace game {

int RunMain(int argc, const char* const* argv);

}  // namespace game
