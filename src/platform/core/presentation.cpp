/*
 * Chooses the main camera and advances the clocks of sounds, particle systems and animations. The
 * components keep only playback state here: Play and its relatives set it, and Update moves it on
 * by the engine's frame time. Audio sources and particle systems rest their Update hook when idle,
 * so a call that gives them work must wake it again.
 */
#include "platform/core/presentation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace sl {

// Returns the first enabled camera tagged "MainCamera", else the first enabled one, else null.
Camera* Camera::Main(const Engine& engine) {
  Camera* any = nullptr;
  for (Camera* c : engine.FindObjectsOfType<Camera>()) {
    if (!c->IsEnabled()) continue;
    if (c->gameObject.CompareTag("MainCamera")) return c;
    if (!any) any = c;
  }
  return any;
}

AudioClipRef MakeClip(std::string name, float lengthSeconds) {
  return std::make_shared<const AudioClip>(AudioClip{std::move(name), lengthSeconds});
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  // Without a clip nothing plays, yet the call still counts in `playCount_`. A source already
  // playing starts over.
  playing_ = clip != nullptr;
  paused_ = false;
  position_ = 0;
  ++playCount_;
  Wake(Hook::Update);
}

void AudioSource::UnPause() {
  paused_ = false;
  Wake(Hook::Update);
}

void AudioSource::Stop() {
  // One-shots are left alone and run to their end.
  playing_ = false;
  position_ = 0;
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!oneShot) return;
  ++playCount_;
  // The volume is fixed at this moment: 0.5 scaled by 0.5 stays 0.25 even if `volume` changes
  // later.
  oneShots_.push_back({oneShot, volume * volumeScale, oneShot->length});
  Wake(Hook::Update);
}

void AudioSource::Update() {
  const bool advancing = playing_ && !paused_ && clip;
  if (!advancing && oneShots_.empty()) {
    // Most sources, most frames: nothing moves. Stopped or paused, only Play, UnPause or a
    // one-shot can change that (a playing source whose clip was taken away waits for a clip).
    if (!playing_ || paused_) Rest(Hook::Update);
    return;
  }
  const float dt = GetEngine().Time().deltaTime;
  if (advancing) {
    // The sign of the pitch is dropped, so a negative one also moves forward.
    position_ += dt * std::fabs(pitch);
    if (position_ >= clip->length) {
      // The remainder carries the overshoot into the next lap: 2.1 s into a 2 s clip becomes 0.1
      // s. A clip of zero length stops instead, since fmod by 0 gives NaN.
      if (loop && clip->length > 0)
        position_ = std::fmod(position_, clip->length);
      else
        Stop();
    }
  }
  // One-shots run on while the source is paused. At pitch 2, one of 1 s lasts 0.5 s.
  for (auto& s : oneShots_) s.remaining -= dt * std::fabs(pitch);
  std::erase_if(oneShots_, [](const OneShot& s) { return s.remaining <= 0; });
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  // Calling Play on a running system does not restart its duration.
  if (!playing_) elapsed_ = 0;
  playing_ = true;
  Wake(Hook::Update);
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Update() {
  if (!playing_) {
    Rest(Hook::Update);  // until Play
    return;
  }
  const float dt = GetEngine().Time().deltaTime;
  elapsed_ += dt;
  // Fractions add up across frames: a rate of 30 over 1/60 s adds 0.5. A negative rate counts as
  // 0.
  emitted_ += static_cast<double>(std::max(0.0f, emissionRate) * dt);
  if (!loop && elapsed_ >= duration) playing_ = false;
}

void Animator::AddClip(AnimationClipDef clip) {
  // Update walks the events in list order, so they must be sorted by time.
  std::sort(clip.events.begin(), clip.events.end(),
            [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  std::erase_if(clips_, [&](const AnimationClipDef& c) { return c.name == clip.name; });
  clips_.push_back(std::move(clip));
  // The erase and the push may move the stored clips, so the pointer is looked up again by name.
  currentClip_ = Find(current_);
}

const AnimationClipDef* Animator::Find(std::string_view name) const {
  for (const auto& c : clips_)
    if (c.name == name) return &c;
  return nullptr;
}

void Animator::Play(std::string_view clipName) {
  const AnimationClipDef* clip = Find(clipName);
  if (!clip) return;
  current_ = std::string(clipName);
  currentClip_ = clip;
  clipTime_ = 0;
  finished_ = false;
  fireAtClipTime_ = false;
}

void Animator::SetInteger(std::string_view name, int value) {
  auto it = integers_.find(name);
  if (it == integers_.end()) it = integers_.emplace(std::string(name), 0).first;
  it->second = value;
  // The bound clip starts on every call, even when the value is unchanged.
  if (auto b = bindings_.find({std::string(name), value}); b != bindings_.end()) Play(b->second);
}

int Animator::GetInteger(std::string_view name) const {
  auto it = integers_.find(name);
  return it == integers_.end() ? 0 : it->second;
}

void Animator::BindInteger(std::string_view parameter, int value, std::string_view clipName) {
  bindings_[{std::string(parameter), value}] = std::string(clipName);
}

void Animator::SkipTo(float clipTime) {
  if (current_.empty() || finished_ || clipTime <= clipTime_) return;
  clipTime_ = clipTime;
  // Events passed over are dropped, but one exactly at the new time still fires. Skipping from 0.5
  // to 2 loses an event at 1 and keeps one at 2.
  fireAtClipTime_ = true;
}

void Animator::Update() {
  if (current_.empty() || finished_) return;
  // Clip names are unique, so the clip stands for its name: an event may switch clips.
  const AnimationClipDef* clip = currentClip_;
  if (!clip) return;
  const float before = clipTime_;
  const float after = before + GetEngine().Time().deltaTime * speed;
  // Stored before the events run, so that a Play called from one can reset it.
  clipTime_ = after;
  // Events whose time lies in (before, after]; an event at 0 fires on the first frame.
  for (const auto& e : clip->events) {
    // After a switch, the old clip's remaining events are dropped.
    if (currentClip_ != clip) return;
    // Going from 0.5 to 0.6 fires an event at 0.6 but not one at 0.5, which belonged to the frame
    // before.
    const bool due = (e.time > before || ((before == 0 || fireAtClipTime_) && e.time == before)) && e.time <= after;
    if (due && e.call) e.call();
  }
  fireAtClipTime_ = false;
  // Catches a switch made by the last event, so the new clip's time is not checked against the old
  // length.
  if (currentClip_ != clip) return;
  if (clipTime_ >= clip->length) {
    if (clip->loop && clip->length > 0)
      clipTime_ = std::fmod(clipTime_, clip->length);  // events of the next lap fire next frame
    else {
      // The time rests at the end, and Update does nothing more until Play.
      clipTime_ = clip->length;
      finished_ = true;
    }
  }
}

}  // namespace sl
