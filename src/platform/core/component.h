#pragma once
// Component: the unit of game code. A component lives on one GameObject and the engine calls its
// hooks (see the frame loop in engine.cpp for the exact order):
//
//   Awake        once, when the object is first active in the hierarchy (after a build scope closes
//                for objects made by a template or a scene builder, so authored fields are set)
//   OnEnable     each time it becomes enabled and active; OnDisable when that ends
//   Start        once, before its first Update
//   FixedUpdate  every physics step (0.02 s of game time)
//   Update / LateUpdate   every frame
//   OnTrigger*/OnCollision*   after the physics step that found the contact
//   OnDestroy    when the object or component is destroyed (end of frame)
//   OnApplicationQuit   once, when the application quits
//
// Timed sequences (coroutines) are started and stopped by name on their component. They stop
// when the object is deactivated or destroyed; they keep running while only the component is
// disabled. Delayed calls (Invoke) use the same machinery, stop only with the component, and are
// cancelled by name with CancelInvoke.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace sl {

class Engine;
class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public Lifetime {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject;
  Transform& transform;

  Engine& GetEngine() const { return engine_; }

  bool IsEnabled() const { return enabled_; }
  /// Enabling an awake component on an active object calls OnEnable; disabling calls OnDisable.
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  /// True from Engine::Destroy (of it or its object) until it is freed at the end of the frame.
  bool IsDestroyPending() const { return destroyPending_ || objectDying_; }

  // Timed sequences.
  /// Starts a sequence under `name` (may be empty). It runs at once up to its first wait.
  void StartSequence(std::string_view name, Sequence sequence);
  void StartSequence(Sequence sequence) { StartSequence({}, std::move(sequence)); }
  /// Stops every running sequence of that name on this component (including the caller itself,
  /// which then ends at its next wait).
  void StopSequence(std::string_view name);
  void StopAllSequences();
  /// Number of running sequences of that name.
  int RunningSequences(std::string_view name) const;

  // Delayed calls, on scaled game time.
  void Invoke(std::string_view name, float delay, std::function<void()> call);
  /// First call after `delay`, then every `interval` seconds (interval <= 0: every frame).
  void InvokeRepeating(std::string_view name, float delay, float interval, std::function<void()> call);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  // Hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The per-frame hooks' own versions only note that the class has none: the frame loop then
  // stops calling that hook on this component. So an override never calls Component's version.
  virtual void FixedUpdate() { LeaveForGood(kNoFixedUpdate); }
  virtual void Update() { LeaveForGood(kNoUpdate); }
  virtual void LateUpdate() { LeaveForGood(kNoLateUpdate); }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}

 protected:
  /// Components are made by GameObject::AddComponent only; the owner is taken from there.
  Component();

  // Resting: a per-frame hook with nothing to do for a while takes its component out of that
  // hook's walk, so the frame loop neither calls it nor steps over it. Rest only when the hook,
  // called now, would change nothing, and wake it from whatever gives it work again (a call on the
  // component, the engine becoming watched) before that work is due. Woken, it is back in its place
  // in creation order: a walk that has not yet reached it calls it this frame. Resting outlasts
  // disabling and deactivation; only Wake ends it.
  enum class Hook : unsigned char { FixedUpdate = 1, Update = 2, LateUpdate = 4 };  // = the kNo* bits
  void Rest(Hook hook);
  /// Like Rest, and Engine::SetWatched(true) wakes it: for work that only someone watching sees.
  void RestUntilWatched(Hook hook);
  void Wake(Hook hook);
  bool IsResting(Hook hook) const { return (restingHooks_ & static_cast<unsigned char>(hook)) != 0; }

 private:
  friend class GameObject;
  friend class Engine;

  // `live_` caches the conditions for getting FixedUpdate/Update/LateUpdate, and the engine's
  // walks list exactly the live components: keep every change to them going through these setters.
  void SetEnableCalled(bool v) {
    onEnableCalled_ = v;
    Refresh();
  }
  void MarkStarted() {
    started_ = true;
    Refresh();
  }
  void MarkDestroyPending();
  void MarkObjectDying() {
    objectDying_ = true;
    Refresh();
  }
  void Refresh() {
    const bool live = started_ && onEnableCalled_ && !destroyPending_ && !objectDying_;
    if (live != live_) {
      live_ = live;
      ReportLive();
    }
  }
  void ReportLive();  // tells the engine's walks
  void LeaveForGood(unsigned char hook);

  // Per-frame hooks this component's class does not implement, as found by calling them once.
  enum : unsigned char { kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4 };
  Engine& engine_;  // its object's, kept here: per-frame hooks ask for it all the time
  unsigned char emptyHooks_ = 0;
  unsigned char restingHooks_ = 0;  // Hook bits out of their walks until Wake
  unsigned char watchWakes_ = 0;    // those of restingHooks_ that SetWatched(true) wakes
  bool watchListed_ = false;        // on the engine's list for SetWatched(true)
  std::uint64_t order_ = 0;         // creation order, given by Engine::Register
  bool live_ = false;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyPending_ = false;
  bool objectDying_ = false;     // its object waits for destruction at the end of the frame
  bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet
};

}  // namespace sl
