#pragma once
// Engine: the world that owns scene objects, time, input, scenes, sequences and the engine
// systems (physics, interface events, tweens, drawing). One Engine runs one application; tests
// make one each. Everything runs on the calling thread.
//
// Sections: time · systems · objects · scenes · application.
// The frame loop itself, with its order, is documented at Engine::Frame in engine.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/input.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include "platform/core/scheduler.h"
#include "platform/core/web_address.h"

namespace sl {

class Store;

// ---------------------------------------------------------------- time
struct TimeState {
  double time = 0;                  ///< scaled game time since start-up, s (fixed time inside a step)
  double unscaledTime = 0;          ///< real time since start-up, s
  float deltaTime = 0;              ///< this frame's scaled time, s; the step length inside a step
  float unscaledDeltaTime = 0;      ///< this frame's real time, s (uncapped)
  float timeScale = 1;              ///< 0 stops physics steps and scaled waits
  float fixedDeltaTime = 0.02f;     ///< physics step, s of game time
  float maximumDeltaTime = 0.333f;  ///< cap on one frame's real time before scaling
  double fixedTime = 0;             ///< game time of the last physics step
  std::int64_t frameCount = 0;
  bool inFixedStep = false;

  double RealtimeSinceStartup() const { return unscaledTime; }
};

// ---------------------------------------------------------------- systems
/// A part of the engine that runs at fixed points of the frame (physics world, interface events,
/// tweens, rendering, audio). Hooks are called in the order the systems were added.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// After input is read, before the physics steps.
  virtual void BeforeFrame() {}
  /// Inside each physics step, after every FixedUpdate: step the world, deliver contacts.
  virtual void PhysicsStep(float /*dt*/) {}
  /// After Update and the frame's sequences (tweens advance here).
  virtual void AfterUpdate() {}
  /// After LateUpdate: draw and present (windowed runs only).
  virtual void Draw() {}
  /// An object is about to be freed (end of frame or scene change). Not called when the engine
  /// itself goes: its objects are freed first, then the systems, so a system must not touch the
  /// objects from its destructor, and a component takes back from a system what it gave it in
  /// its own destructor.
  virtual void OnObjectDestroyed(GameObject& /*object*/) {}
};

/// Progress of a background scene load. Done on a later frame than the request.
struct AsyncOperation {
  float progress = 0;  ///< 0..1
  bool isDone = false;
};

using SceneBuilder = std::function<void(Engine&)>;
using Factory = std::function<GameObject*(Engine&)>;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Runs one frame given the real time that passed since the last one (s).
  void Frame(float realDeltaSeconds);

  // ---------------------------------------------------------------- time
  TimeState& Time() { return time_; }
  const TimeState& Time() const { return time_; }
  float TimeScale() const { return time_.timeScale; }
  void SetTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
  Input& GetInput() { return input_; }
  Random& GetRandom() { return random_; }

  // ---------------------------------------------------------------- systems
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    SystemSlot<std::remove_cv_t<T>>() = owned.get();
    systems_.push_back(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    for (const SystemEntry& s : systemsByType_)
      if (s.type == &kSystemKey<std::remove_cv_t<T>>) return static_cast<T*>(s.system);
    return nullptr;
  }

  /// The persistent store; set by the application (tests may leave it unset).
  Store* GetStore() const { return store_; }
  void SetStore(Store* store) { store_ = store; }

  /// Screen size in pixels (the window's, or 1024 × 576 headless).
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  void SetScreenSize(int w, int h) {
    screenWidth_ = w;
    screenHeight_ = h;
  }
  /// The game's request for a screen mode. The window decides what to do with it (a desktop
  /// window follows the player's window-mode setting instead); headless runs only keep it.
  struct ScreenRequest {
    int width = 0, height = 0;
    bool fullscreen = false;
  };
  void SetResolution(int width, int height, bool fullscreen) {
    screenRequest_ = ScreenRequest{width, height, fullscreen};
    screenRequestPending_ = true;
  }
  /// The last request, and whether it came since the window last took it.
  const ScreenRequest& LastScreenRequest() const { return screenRequest_; }
  bool TakeScreenRequest() { return std::exchange(screenRequestPending_, false); }
  /// How soon the display may dim and sleep while the game runs. The window maps it to the
  /// desktop's screen saver (allowed for the system setting, inhibited for never); headless runs
  /// only keep it. The system setting until the game asks otherwise.
  enum class SleepTimeout { SystemSetting, NeverSleep };
  void SetSleepTimeout(SleepTimeout timeout) { sleepTimeout_ = timeout; }
  SleepTimeout GetSleepTimeout() const { return sleepTimeout_; }
  /// Master volume 0..1 applied to every audio source.
  float AudioVolume() const { return audioVolume_; }
  void SetAudioVolume(float v) { audioVolume_ = v; }
  /// Whether anything may look at the scene. A headless tool that only reads results (the race
  /// and balance commands) marks its engine unwatched; presentation-only work whose result no game
  /// code reads (spectators turning to the car) may then be skipped. A renderer marks it watched
  /// again. Watched by default, so a headless run shows what a window would.
  /// Marking it watched wakes the components resting until then (Component::RestUntilWatched).
  bool Watched() const { return watched_; }
  void SetWatched(bool watched);

  // ---------------------------------------------------------------- objects
  /// Makes an empty, active object (child of `parent` keeping local pose 0 when given).
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  /// Runs a template factory inside a build scope: every Awake/OnEnable of the tree it makes
  /// runs after the factory returns, so the factory can set authored fields first.
  GameObject* Instantiate(const Factory& factory);
  GameObject* Instantiate(const Factory& factory, Vector3 position, Quaternion rotation, GameObject* parent = nullptr);

  /// While a build scope is open, Awake/OnEnable of new components wait until the outermost
  /// scope closes. Scene builders run inside one.
  class BuildScope {
   public:
    explicit BuildScope(Engine& e);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  /// Destroys the object with its children at the end of the frame (or after `delay` s of game time).
  void Destroy(GameObject* object, float delay = 0);
  void Destroy(Component* component);
  /// Keeps a root object (and its children) alive across scene loads.
  void DontDestroyOnLoad(GameObject* object);

  /// First active object with that name; nullptr when none.
  GameObject* Find(std::string_view name) const;
  /// Any object (active or not) with that name.
  GameObject* FindIncludingInactive(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType() const {
    for (const auto& o : objects_)
      if (o->ActiveInHierarchy() && !o->IsDestroyPending())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (const auto& o : objects_)
      if (o->ActiveInHierarchy() && !o->IsDestroyPending() && o->GetComponent<T>())  // cached: most have none
        for (T* t : o->GetComponents<T>()) out.push_back(t);
    return out;
  }
  /// Every object alive (roots and children), in creation order.
  std::vector<GameObject*> Objects() const;
  std::size_t ObjectCount() const { return objects_.size(); }

  // ---------------------------------------------------------------- scenes
  void RegisterScene(std::string name, int buildIndex, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  /// Switches scenes at the end of the current frame. Unknown scenes are logged and ignored.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  /// Loads over `backgroundLoadFrames` frames, then switches at the end of that frame.
  std::shared_ptr<const AsyncOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<const AsyncOperation> LoadSceneAsync(int buildIndex);
  const std::string& ActiveSceneName() const { return activeScene_; }
  int ActiveSceneBuildIndex() const { return activeBuildIndex_; }
  int backgroundLoadFrames = 3;

  // ---------------------------------------------------------------- application
  /// Asks the application to quit; OnApplicationQuit runs when the runtime ends the run.
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  /// Calls every component's OnApplicationQuit once.
  void NotifyApplicationQuit();
  /// Hands an http or https address (web page or store page) to the address opener and returns
  /// at once; whether a page opens is never reported. Anything IsWebAddress refuses is not
  /// handed on: one debug-log line "OpenAddress: refused ..." says why. Returns whether the
  /// address was handed on. Called by game code on the main thread (menu and rating buttons).
  bool OpenAddress(std::string_view address);
  /// Replaces the address opener (the desktop's, in a windowed run; a recording one in tests).
  /// The default one opens nothing and logs "OpenAddress: <address> (headless run: not opened)".
  /// nullptr puts the default back.
  void SetAddressOpener(std::unique_ptr<AddressOpener> opener);

  // Used by the core itself.
  detail::Scheduler& GetScheduler() { return scheduler_; }
  void Register(Component& c);
  void QueueAwake(Component& c);
  void QueueStart(Component& c) { pendingStart_.emplace_back(&c); }
  /// Puts the component in or out of the walks of `hooks` (Component's kNo* bits) as its state
  /// now asks: live (started, enabled, active, not dying), the class has the hook, not resting.
  void SetWalking(Component& c, unsigned char hooks);
  /// Component::RestUntilWatched's list; SetWatched(true) wakes them.
  void WakeWhenWatched(Component& c) { watchWaiters_.emplace_back(&c); }
  bool InBuildScope() const { return buildDepth_ > 0; }

 private:
  struct SceneEntry {
    std::string name;
    int buildIndex;
    SceneBuilder builder;
  };
  struct PendingLoad {
    const SceneEntry* scene = nullptr;
    std::shared_ptr<AsyncOperation> op;  // null for a load at once
    int framesLeft = 0;
  };
  struct TimedDestroy {
    Ref<GameObject> object;
    double at;
  };

  // The frame loop's walks over FixedUpdate, Update and LateUpdate.
  enum Walk { kFixedWalk, kUpdateWalk, kLateWalk, kWalkCount };
  template <class Hook>
  void ForEachLive(Walk walk, Hook hook);
  struct WalkEntry {
    std::uint64_t order;   // the component's Component::order_
    Component* component;  // nullptr: a hole, left this frame, compacted at the end of it
  };
  static std::size_t WalkPosition(const std::vector<WalkEntry>& list, std::uint64_t order);
  void CompactWalks();
  void RunPendingStarts();
  void FlushAwakes();
  void FlushDestroys();
  void DestroyNow(GameObject& object);
  void SwitchScene(const SceneEntry& scene);
  void AdvancePendingLoad();
  const SceneEntry* FindScene(std::string_view name) const;
  const SceneEntry* FindScene(int buildIndex) const;
  void QueueLoad(const SceneEntry* scene, std::shared_ptr<AsyncOperation> op);
  template <class Key>
  std::shared_ptr<AsyncOperation> RequestLoad(Key key, bool background);

  TimeState time_;
  Input input_;
  Random random_;
  detail::Scheduler scheduler_{time_};
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  // The last system added of each type, found by one address per type: systems are looked up
  // many times a frame (PhysicsWorld::Of), and a handful of them are scanned faster than hashed.
  template <class T>
  static inline char kSystemKey = 0;
  struct SystemEntry {
    const void* type;
    EngineSystem* system;
  };
  template <class T>
  EngineSystem*& SystemSlot() {
    for (SystemEntry& s : systemsByType_)
      if (s.type == &kSystemKey<T>) return s.system;
    systemsByType_.push_back({&kSystemKey<T>, nullptr});
    return systemsByType_.back().system;
  }
  std::vector<SystemEntry> systemsByType_;
  Store* store_ = nullptr;
  ScreenRequest screenRequest_;
  bool screenRequestPending_ = false;
  int screenWidth_ = 1024;
  int screenHeight_ = 576;
  SleepTimeout sleepTimeout_ = SleepTimeout::SystemSetting;
  float audioVolume_ = 1;
  std::unique_ptr<AddressOpener> addressOpener_;
  bool watched_ = true;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; nulls are compacted at frame end
  bool componentHoles_ = false;         // components_ has nulls to compact
  std::uint64_t nextOrder_ = 0;
  std::uint64_t nextObjectOrder_ = 0;
  // For each walk, the live components (Component::live_) in creation order, minus those whose
  // hook turned out to be Component's empty one and those resting it: the walks then skip the many
  // components that are inactive, only react to events or have nothing to do for now.
  // Invalidation: Component::Refresh (changes of live_), Component's empty hooks and Rest/Wake
  // report through SetWalking, which fills a hole or inserts (counted in walkInserts_, so a walk in
  // progress finds its place again) and leaves a hole on the way out; holes go at frame end.
  std::vector<WalkEntry> walks_[kWalkCount];
  std::uint64_t walkInserts_ = 0;
  bool walkHoles_ = false;
  std::vector<Ref<Component>> watchWaiters_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> pendingAwake_;
  std::vector<TimedDestroy> timedDestroys_;
  bool destroysQueued_ = false;
  int buildDepth_ = 0;
  double fixedAccumulator_ = 0;

  std::vector<SceneEntry> scenes_;
  std::string activeScene_;
  int activeBuildIndex_ = -1;
  PendingLoad pendingLoad_;
  bool quitRequested_ = false;
  bool quitNotified_ = false;
};

}  // namespace sl
