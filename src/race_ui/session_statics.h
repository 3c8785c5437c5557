#pragma once
// Puts every race session static back the way a fresh run of the game has it. Tools that run many
// races in one process (and tests) call it between races so that nothing leaks from one to the next.

namespace game {

void ResetRaceSessionStatics();

}  // namespace game
