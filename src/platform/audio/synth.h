#pragma once
// Sounds made in code. The game names its clips ("engine", "screech", "boost", "shift", "crash",
// "click", "coin", "beep", "go", "perfect", "whoosh", "crowd"); each name has a small synthesiser
// that renders it as mono float samples in -1..1 for the clip's length, so no sound file ships
// with the game. A car's own engine voice is named by EngineClipName (platform/core/engine_voice.h)
// and made by SynthesizeEngine (engine_tone.h).
//
// Sustained sounds (engine, screech, crowd, the engine voices) loop without a seam. The plain
// engine tone's pitch is set by the source's playback rate: its fundamental at rate 1 is
// kEngineFundamentalHz (rounded so a whole number of cycles fills the clip), and its waveform
// crosses zero exactly twice per cycle. One-shots end with a short fade so a clip cut short
// never clicks.

#include <string_view>
#include <vector>

namespace sl::audio {

inline constexpr float kEngineFundamentalHz = 90;
/// The perfect-shift chime ends on this note (its first note is a fifth below).
inline constexpr float kPerfectCueHz = 1568;

/// Whether a synthesiser exists for this name (case-insensitive).
bool IsKnownClip(std::string_view name);

/// Samples at `sampleRate` for `lengthSeconds` (at least one sample); empty for an unknown name.
std::vector<float> SynthesizeClip(std::string_view name, float lengthSeconds, int sampleRate);

}  // namespace sl::audio
