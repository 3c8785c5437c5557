#pragma once
// The voice of one engine, carried in the name of its clip so the audio layer can synthesise it
// like any other named clip (see platform/audio/synth.h):
//
//   EngineVoice v{.cylinders = 8, .note = 80, .roughness = 0.5f};
//   source->clip = MakeClip(EngineClipName(v), 2);            // "engine:cylinders=8,note=80,..."
//   layer->clip = MakeClip(EngineClipName(v, true), 2);      // the same voice's load layer
//
// The car factory writes the names from the car data; the synthesiser reads them back. Names are
// formatted with fixed decimals, so equal voices give equal names (one cached clip).

#include <optional>
#include <string>
#include <string_view>

namespace sl {

struct EngineVoice {
  int cylinders = 4;       ///< firings per engine cycle (two turns); 1..16
  float note = 90;         ///< firing frequency at playback rate 1, Hz; 20..400
  float roughness = 0.3f;  ///< unevenness from one firing to the next (burble), 0..1
  float bite = 0.5f;       ///< how much the load layer brightens the tone under throttle, 0..1
};

/// "engine:cylinders=N,note=F,roughness=R,bite=B" (and ",layer=load" for the load layer).
std::string EngineClipName(const EngineVoice& voice, bool loadLayer = false);

struct EngineClip {
  EngineVoice voice;
  bool loadLayer = false;
};
/// The voice a name written by EngineClipName describes; none for any other name (plain
/// "engine" included) or a value out of its range.
std::optional<EngineClip> ParseEngineClipName(std::string_view name);

}  // namespace sl
