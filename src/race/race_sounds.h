#pragma once
// RaceSounds: the race's own sounds, apart from the cars' (one on the gameplay scene, held by
// GameManager::raceSounds).
//
// The crowd loops from the scene's start while the cars wait at the line and through the
// countdown, and fades away over `crowdFade` once they are released. At the release (Launch) the
// tyres bite: they are heard while the player's driven wheels pull (forward slip under drive),
// loudest at once and dying away over `launchSeconds`, louder after a perfect launch. A
// perfect shift rings its own chime (PerfectShift), called by the controls' judgement and only
// for a perfect one. The sources are presentation: nothing of the race reads them back.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"

namespace sl {
class Engine;
class GameObject;
}  // namespace sl

namespace game {

class Wheel;

class RaceSounds : public sl::Component {
 public:
  // ---- authored
  sl::Ref<sl::AudioSource> cues;   ///< one-shots
  sl::Ref<sl::AudioSource> crowd;  ///< a looping crowd clip
  sl::Ref<sl::AudioSource> tyres;  ///< a looping tyre-noise clip
  sl::AudioClipRef perfectCue;
  float cueVolume = 0.8f;
  float crowdVolume = 0.3f;
  float crowdFade = 2.5f;   ///< s after the release
  float tyreVolume = 0.8f;  ///< after a perfect launch; others get `plainLaunch` of it
  float plainLaunch = 0.75f;
  float launchSeconds = 1.6f;  ///< the tyres are heard this long after the release at most
  float pullingSlip = 0.4f;    ///< driven wheels' forward slip at which the tyres are at full volume

  // ---- run-time
  bool launched = false;
  float sinceLaunch = 0;   ///< s since the release
  float spin = 0;          ///< the player's driven wheels' largest forward slip, latest frame
  float launchVolume = 0;  ///< the tyres' volume at the release
  int perfectCues = 0;     ///< chimes rung

  /// A perfect shift's chime.
  void PerfectShift();
  /// The cars are released: the crowd starts to fade and `playerCar`'s tyres are heard.
  void Launch(sl::GameObject* playerCar, bool perfect);

  void Start() override;
  void Update() override;

 private:
  std::vector<sl::Ref<Wheel>> drivenWheels_;
};

/// The gameplay scene's race sounds: an object "Race Sounds" with the three sources and the chime.
RaceSounds* BuildRaceSounds(sl::Engine& engine);

}  // namespace game
