#pragma once
// The drag strip's world: the road, walls, barrier and finish markings the race runs on, and the
// props and sky of the level's chapter.
//
//   const StripLook which = StripLookForChapter(level->chapter);
//   StripBuild strip = BuildStrip(engine, which);      // inside a scene builder, before the cameras
//   strip.tree->countdown = startAnimator;             // once the start animation exists
//
// What the race touches is the same in every look: the "Road" (tagged "Road", with its collider),
// the two side walls, the end barrier (a RestrictTrigger) and the Global Control object, at the
// places gameplay_scene.h lays out. Everything else is picture only: no collider, no rigid body.
// Repeated props are one object with a MeshInstances per kind (one colour, one mesh), so the
// scene grows by kinds of prop, not by their number. The spectators are the race's own Audience
// (32, cheering and turning to the player's car) standing at the fences in front of the stands.

#include <array>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/presentation.h"

namespace game {

class StagingTree;
class TimingBoard;

/// The looks of the strip: one per chapter of the level table, and the plain day for a level
/// outside the known chapters.
enum class StripLook { Plain, BackStreets, NightHighway, Airfield };

/// The look of a chapter, by the chapter's name as levels.json writes it ("Chapter 1: Back
/// Streets", …): the name after the colon decides; an unknown or empty chapter gets Plain.
StripLook StripLookForChapter(std::string_view chapter);

/// Sets the sky, sun, ambient and fog of `which` on `look`.
void ApplyStripLook(StripLook which, sl::SceneLook& look);

struct StripBuild {
  sl::SceneLook* look = nullptr;
  StagingTree* tree = nullptr;           ///< at the start line; its countdown is the caller's to set
  std::array<TimingBoard*, 2> boards{};  ///< at the finish: the player's lane, the rival's
};

/// Builds the strip in `which` look. Call inside a scene builder.
StripBuild BuildStrip(sl::Engine& e, StripLook which);

}  // namespace game
