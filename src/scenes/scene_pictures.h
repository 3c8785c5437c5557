#pragma once
// The game's pictures and the check that every picture name the scenes use draws one.
//
// Beyond the built-in shapes (platform/ui/pictures.h) the game adds the coloured needles of the
// two gauges, the launch gauge's band indicators, the finish banner's two pictures, the garage's
// and the level map's cards, badges and locks. A name no
// picture answers to is a broken scene: start-up builds the gameplay scene once off screen and
// refuses to go on (ContentError, exit 1) naming every such name and where it is set.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/pictures.h"

namespace game {

struct GameplayContent;

/// Adds the game's own pictures to `catalogue`.
void AddGamePictures(sl::PictureCatalogue& catalogue);
/// The engine's picture catalogue, added as a system with the game's pictures when it has none.
sl::PictureCatalogue& UseGamePictures(sl::Engine& engine);

/// Every picture name in the engine's objects (active or not) that its catalogue does not know:
/// the sprite of every image and the names components hold to show later (the tachometer's and
/// the launch gauge's needle pictures, the launch indicators, the finish banner's pictures, the
/// spawner's car pictures). One line each: "object path: field 'name'". Empty when all draw.
std::vector<std::string> UnknownPictures(const sl::Engine& engine);

/// Builds the gameplay scene (level 1, car 0) in an engine of its own and throws ContentError
/// listing UnknownPictures when there are any. Called at start-up, before the game's engine runs;
/// leaves the race session's shared state as it found it.
void CheckGameplayPictures(const std::shared_ptr<const GameplayContent>& content);

}  // namespace game
