#pragma once
// State-only components for what is drawn and heard: cameras, audio sources, particle systems,
// animators, mesh renderers and screen effects. Game code sets and reads their state; headless
// runs advance their clocks so that "is playing" and animation events behave as in a window,
// and the render and audio layers read the same state to draw and sound.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace sl {

// ---------------------------------------------------------------- camera
class Camera : public Component {
 public:
  float fieldOfView = 60;  ///< vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color backgroundColor{0.45f, 0.62f, 0.85f, 1};
  /// First enabled camera on an active object tagged "MainCamera" (else any enabled camera).
  static Camera* Main(const Engine& engine);
};

// ---------------------------------------------------------------- audio
/// A sound. Clips are made in code by name (the audio layer synthesises them); `length` in s.
struct AudioClip {
  std::string name;
  float length = 1;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;
AudioClipRef MakeClip(std::string name, float lengthSeconds);

class AudioSource : public Component {
 public:
  // Authored.
  AudioClipRef clip;
  float volume = 1;  ///< 0..1, times the engine's master volume
  float pitch = 1;   ///< playback speed factor
  bool loop = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  void Pause() { paused_ = true; }
  void UnPause();
  bool IsPlaying() const { return playing_ && !paused_; }
  /// Position in the clip, s.
  float PlaybackTime() const { return position_; }
  /// Plays a clip over whatever is playing, without changing `clip`.
  void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1);

  struct OneShot {
    AudioClipRef clip;
    float volume;
    float remaining;  ///< s left to play
  };
  /// One-shots still sounding; the mixer reads these.
  const std::vector<OneShot>& OneShots() const { return oneShots_; }
  /// Number of Play() and PlayOneShot() calls so far (tests check that a sound was triggered).
  int PlayCount() const { return playCount_; }

  void Awake() override;
  void Update() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  float position_ = 0;
  int playCount_ = 0;
  std::vector<OneShot> oneShots_;
};

// ---------------------------------------------------------------- particles
class ParticleSystem : public Component {
 public:
  float emissionRate = 10;  ///< particles per second while playing
  float duration = 5;       ///< s, for a system that does not loop
  bool loop = true;
  bool playOnAwake = false;

  void Play();
  void Stop();
  bool IsPlaying() const { return playing_; }
  void Emit(int count) { emitted_ += count; }
  /// Particles emitted so far (rate × playing time + bursts).
  double EmittedCount() const { return emitted_; }

  void Awake() override;
  void Update() override;

 private:
  bool playing_ = false;
  float elapsed_ = 0;
  double emitted_ = 0;
};

// ---------------------------------------------------------------- animator
struct AnimationEvent {
  float time = 0;  ///< s into the clip
  std::function<void()> call;
};

struct AnimationClipDef {
  std::string name;
  float length = 1;  ///< s at speed 1
  bool loop = false;
  std::vector<AnimationEvent> events;
};

/// Plays named clips on a clock scaled by `speed`; fires each clip's events as their times pass.
/// Integer parameters can select clips: BindInteger("state", 2, "Run") plays "Run" whenever the
/// parameter "state" is set to 2.
class Animator : public Component {
 public:
  float speed = 1;

  void AddClip(AnimationClipDef clip);
  /// Starts a clip from its beginning; unknown names are ignored.
  void Play(std::string_view clipName);
  /// Moves the current clip on to `clipTime` s without firing the events it passes over; the
  /// events at `clipTime` and later fire as the clip plays on. Never moves a clip back.
  void SkipTo(float clipTime);
  const std::string& CurrentClip() const { return current_; }
  float ClipTime() const { return clipTime_; }
  bool IsPlaying() const { return !current_.empty() && !finished_; }

  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetBool(std::string_view name, bool value) { SetInteger(name, value ? 1 : 0); }
  bool GetBool(std::string_view name) const { return GetInteger(name) != 0; }
  void BindInteger(std::string_view parameter, int value, std::string_view clipName);

  void Update() override;

 private:
  const AnimationClipDef* Find(std::string_view name) const;
  std::vector<AnimationClipDef> clips_;
  std::map<std::string, int, std::less<>> integers_;
  std::map<std::pair<std::string, int>, std::string> bindings_;
  std::string current_;
  const AnimationClipDef* currentClip_ = nullptr;  // Find(current_); found again by AddClip
  float clipTime_ = 0;
  bool finished_ = false;
  bool fireAtClipTime_ = false;  ///< after SkipTo: events at exactly the clip time are still due
};

// ---------------------------------------------------------------- meshes and effects
enum class MeshKind { Box, Cylinder, Sphere, Plane, Capsule, Wedge };

class MeshRenderer : public Component {
 public:
  MeshKind mesh = MeshKind::Box;
  Color color = Color::White();
  float emission = 0;  ///< 0..1 glow added on top of the lit colour
};

/// Many copies of one mesh in one colour, placed relative to the object's transform: repeated
/// props (barriers, lamps, seats) cost one object and one draw call per kind, however many there
/// are. Nothing runs per frame; headless runs only hold the list.
class MeshInstances : public Component {
 public:
  struct Instance {
    Vector3 position;  ///< in the object's local space
    Quaternion rotation = Quaternion::Identity();
    Vector3 scale{1, 1, 1};
  };
  MeshKind mesh = MeshKind::Box;
  Color color = Color::White();
  float emission = 0;  ///< 0..1, as MeshRenderer
  std::vector<Instance> instances;

  void Add(Vector3 position, Vector3 scale, Quaternion rotation = Quaternion::Identity()) {
    instances.push_back({position, rotation, scale});
  }
};

/// The sky and light a scene is seen in. The renderer uses the first enabled one it finds and
/// falls back to its own `lighting` and the camera's background colour without one.
class SceneLook : public Component {
 public:
  Color skyZenith{0.30f, 0.48f, 0.78f, 1};    ///< straight up
  Color skyHorizon{0.62f, 0.72f, 0.86f, 1};   ///< at eye level; also the fog colour
  Vector3 sunDirection{0.35f, -0.8f, 0.45f};  ///< the way the light travels
  Color sunColor{1.0f, 0.97f, 0.9f, 1};
  Color skyAmbient{0.42f, 0.47f, 0.56f, 1};
  Color groundAmbient{0.22f, 0.2f, 0.18f, 1};
  /// Fog towards `skyHorizon` from this fraction of the camera's far plane out to the plane.
  float fogStart = 0.4f;
};

/// Full-screen passes the renderer applies to the camera it sits on.
class ScreenEffects : public Component {
 public:
  float motionBlurAmount = 0;     ///< 0..1
  float radialBlurIntensity = 0;  ///< 0 = off
};

}  // namespace sl
