#pragma once
// An engine's tone from its voice (platform/core/engine_voice.h): the firing note with its
// harmonics, each firing a little unlike the last (the burble of the cylinders), and apart from
// it the load layer, the upper harmonics and rasp that throttle adds. The two share the firing
// note and cycle, so mixed at the same playback rate they sound as one engine; the layer's volume
// follows the load. Both loop without a seam: the note and the cycle fit the clip a whole number
// of times (so the note is rounded to a multiple of the cycle frequency over the clip).
//
// Called by SynthesizeClip for names made by EngineClipName.

#include <vector>

#include "platform/core/engine_voice.h"

namespace sl::audio {

/// Mono samples in -1..1, `lengthSeconds` long (at least one sample).
std::vector<float> SynthesizeEngine(const EngineClip& clip, float lengthSeconds, int sampleRate);

/// The firing note the clip of this voice actually plays at rate 1, Hz (the note rounded so the
/// loop is seamless).
double EngineNoteHz(const EngineVoice& voice, float lengthSeconds, int sampleRate);

}  // namespace sl::audio
