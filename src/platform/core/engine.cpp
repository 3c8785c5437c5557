#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace sl {

namespace {
// Headless runs (and any run before the platform installs its own) open nothing.
class LoggingOpener : public AddressOpener {
 public:
  void Open(const std::string& address) override {
    debug::Log("OpenAddress: " + address + " (headless run: not opened)");
  }
};
}  // namespace

Engine::Engine() : addressOpener_(std::make_unique<LoggingOpener>()) {}

Engine::~Engine() {
  // Sequences hold pointers into components: end them before the objects go.
  for (auto& o : objects_)
    for (auto& c : o->components_) scheduler_.StopAll(*c, detail::Scheduler::Which::Both);
  // No OnObjectDestroyed round: the systems go right after the objects, and what a component
  // registered with one (a body in the physics world) it takes back in its own destructor. Telling
  // every system about each of the scene's objects was a good part of a headless run's exit.
  objects_.clear();
  systems_.clear();
}

// ---------------------------------------------------------------- the frame loop
//
// One frame, in this order:
//  1. Input has been fed by the platform or the headless script. Real time advances by the real
//     delta; frame time = min(real delta, maximumDeltaTime = 0.333 s) × time scale. Systems run
//     BeforeFrame (interface pointer events). Components enabled since the last frame get Start.
//  2. As many physics steps of fixedDeltaTime (0.02 s) as the accumulated scaled time allows. Each
//     step: every FixedUpdate; the systems' PhysicsStep (world step, then trigger and collision
//     callbacks); then sequences waiting for the next physics step. Time scale 0: no steps.
//  3. Start for anything enabled during the steps; every Update; then sequences whose scaled or
//     real-time wait has run out, that wait for the next frame or whose condition holds, and
//     delayed calls that are due; then the systems' AfterUpdate (tweens).
//  4. Every LateUpdate; the systems' Draw (windowed only); sequences waiting for the end of the
//     frame; input edges cleared; due timed destroys; deferred destruction; a pending scene load.
// "Every" hook means every live component (started, enabled, active, not being destroyed) in
// creation order, checked as its turn comes; the walks keep lists of exactly those (walks_) and
// never visit a component whose class leaves that hook empty or that rests it (Component::Rest).
void Engine::Frame(float realDeltaSeconds) {
  const float real = std::isfinite(realDeltaSeconds) ? std::max(0.0f, realDeltaSeconds) : 0.0f;
  time_.frameCount += 1;
  time_.unscaledDeltaTime = real;
  time_.unscaledTime += real;
  time_.deltaTime = std::min(real, time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;
  const float frameDelta = time_.deltaTime;
  const double frameTime = time_.time;

  // 1.
  for (std::size_t k = 0; k < systems_.size(); ++k) systems_[k]->BeforeFrame();
  RunPendingStarts();

  // 2.
  fixedAccumulator_ += frameDelta;
  const double step = time_.fixedDeltaTime;
  while (step > 0 && fixedAccumulator_ + 1e-9 >= step) {
    fixedAccumulator_ -= step;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    time_.time = time_.fixedTime;
    time_.deltaTime = time_.fixedDeltaTime;
    ForEachLive(kFixedWalk, [](Component& c) { c.FixedUpdate(); });
    for (std::size_t k = 0; k < systems_.size(); ++k) systems_[k]->PhysicsStep(time_.fixedDeltaTime);
    scheduler_.ResumePhysicsStep();
    time_.inFixedStep = false;
    time_.time = frameTime;
    time_.deltaTime = frameDelta;
  }

  // 3.
  RunPendingStarts();
  scheduler_.BeginUpdatePhase();
  ForEachLive(kUpdateWalk, [](Component& c) { c.Update(); });
  scheduler_.ResumeFrame();
  for (std::size_t k = 0; k < systems_.size(); ++k) systems_[k]->AfterUpdate();

  // 4.
  ForEachLive(kLateWalk, [](Component& c) { c.LateUpdate(); });
  for (std::size_t k = 0; k < systems_.size(); ++k) systems_[k]->Draw();
  scheduler_.ResumeEndOfFrame();
  input_.EndFrame();
  for (auto& d : timedDestroys_)
    if (time_.time >= d.at) {
      Destroy(d.object.Get());
      d.object = nullptr;
    }
  std::erase_if(timedDestroys_, [](const TimedDestroy& d) { return !d.object; });
  FlushDestroys();
  AdvancePendingLoad();
  CompactWalks();
  scheduler_.Compact();
}

template <class Hook>
void Engine::ForEachLive(Walk walk, Hook hook) {
  // The same walk as calling the hook on every live component in creation order, checking each
  // as it comes: hooks may create, enable, disable or destroy anything, and the list follows at
  // once (holes for components that stopped being live, inserts for those that became live
  // again). After an insert, carry on after this component's own entry, wherever it moved to.
  // Only an insert moves entries (a hole stays where it was until the frame ends), so the walk
  // holds pointers into the list and works them out again after an insert only.
  std::vector<WalkEntry>& list = walks_[walk];
  WalkEntry* at = list.data();
  WalkEntry* end = at + list.size();
  // Component's own empty hooks and resting take the component out through SetWalking, as
  // anything else does.
  for (; at != end; ++at) {
    Component* c = at->component;
    if (!c) continue;
    const std::uint64_t inserts = walkInserts_;
    hook(*c);
    if (walkInserts_ != inserts) {
      at = list.data() + WalkPosition(list, c->order_);
      end = list.data() + list.size();
    }
  }
}

std::size_t Engine::WalkPosition(const std::vector<WalkEntry>& list, std::uint64_t order) {
  return static_cast<std::size_t>(std::lower_bound(list.begin(), list.end(), order,
                                                   [](const WalkEntry& e, std::uint64_t o) { return e.order < o; }) -
                                  list.begin());
}

void Engine::SetWalking(Component& c, unsigned char hooks) {
  constexpr unsigned char kHook[kWalkCount] = {Component::kNoFixedUpdate, Component::kNoUpdate,
                                               Component::kNoLateUpdate};
  for (int w = 0; w < kWalkCount; ++w) {
    if ((hooks & kHook[w]) == 0) continue;
    const bool walking = c.live_ && ((c.emptyHooks_ | c.restingHooks_) & kHook[w]) == 0;
    std::vector<WalkEntry>& list = walks_[w];
    const std::size_t at = WalkPosition(list, c.order_);
    const bool present = at < list.size() && list[at].order == c.order_;
    if (!walking) {
      if (present && list[at].component) {
        list[at].component = nullptr;
        walkHoles_ = true;
      }
    } else if (present) {
      list[at].component = &c;
    } else {
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), WalkEntry{c.order_, &c});
      ++walkInserts_;
    }
  }
}

void Engine::SetWatched(bool watched) {
  watched_ = watched;
  if (!watched || watchWaiters_.empty()) return;
  // Each goes back to its own place in the walks, so the order they are woken in does not matter.
  auto waiting = std::move(watchWaiters_);
  watchWaiters_.clear();
  for (auto& ref : waiting) {
    Component* c = ref.Get();
    if (!c) continue;
    c->watchListed_ = false;
    const unsigned char hooks = std::exchange(c->watchWakes_, 0);
    for (auto hook : {Component::Hook::FixedUpdate, Component::Hook::Update, Component::Hook::LateUpdate})
      if ((hooks & static_cast<unsigned char>(hook)) != 0) c->Wake(hook);
  }
}

void Engine::CompactWalks() {
  if (!walkHoles_) return;
  walkHoles_ = false;
  for (auto& list : walks_) std::erase_if(list, [](const WalkEntry& e) { return e.component == nullptr; });
}

void Engine::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  auto pending = std::move(pendingStart_);
  pendingStart_.clear();
  for (auto& ref : pending) {
    Component* c = ref.Get();
    if (!c || c->started_ || c->destroyPending_) continue;
    if (!c->onEnableCalled_) continue;  // enabled again later: queued again then
    c->MarkStarted();
    c->Start();
  }
}

// ---------------------------------------------------------------- objects

void Engine::Register(Component& c) {
  c.order_ = nextOrder_++;
  components_.push_back(&c);
}

void Engine::QueueAwake(Component& c) {
  if (buildDepth_ > 0) {
    pendingAwake_.emplace_back(&c);
    return;
  }
  if (c.awoken_ || c.destroyPending_ || !c.gameObject.ActiveInHierarchy()) return;
  c.awoken_ = true;
  c.Awake();
  if (c.enabled_ && !c.onEnableCalled_ && c.gameObject.ActiveInHierarchy() && !c.destroyPending_) {
    c.SetEnableCalled(true);
    c.OnEnable();
    if (!c.started_) QueueStart(c);
  }
}

void Engine::FlushAwakes() {
  // Awake hooks may build more objects; keep going until none are left.
  while (!pendingAwake_.empty()) {
    auto pending = std::move(pendingAwake_);
    pendingAwake_.clear();
    for (auto& ref : pending)
      if (Component* c = ref.Get()) QueueAwake(*c);
  }
}

Engine::BuildScope::BuildScope(Engine& e) : engine_(e) { ++engine_.buildDepth_; }

Engine::BuildScope::~BuildScope() {
  if (--engine_.buildDepth_ == 0) engine_.FlushAwakes();
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject* o = objects_.back().get();
  o->creationOrder_ = nextObjectOrder_++;
  if (parent) o->transform.SetParent(&parent->transform, false);
  return o;
}

GameObject* Engine::Instantiate(const Factory& factory) {
  BuildScope scope(*this);
  return factory(*this);
}

GameObject* Engine::Instantiate(const Factory& factory, Vector3 position, Quaternion rotation, GameObject* parent) {
  BuildScope scope(*this);
  GameObject* o = factory(*this);
  if (!o) return nullptr;
  if (parent) o->transform.SetParent(&parent->transform, false);
  o->transform.SetPosition(position);
  o->transform.SetRotation(rotation);
  return o;
}

void Engine::Destroy(GameObject* object, float delay) {
  if (!object || object->destroyPending_) return;
  if (delay > 0) {
    timedDestroys_.push_back({object, time_.time + delay});
    return;
  }
  std::vector<GameObject*> stack{object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->destroyPending_ = true;
    for (auto& c : o->components_) c->MarkObjectDying();
    for (Transform* child : o->transform.Children()) stack.push_back(&child->gameObject);
  }
  destroysQueued_ = true;
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroyPending_) return;
  component->MarkDestroyPending();
  destroysQueued_ = true;
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (object) object->transform.Root().gameObject.keepAcrossLoads_ = true;
}

void Engine::FlushDestroys() {
  // OnDestroy hooks may destroy more; a few rounds settle it.
  for (int round = 0; destroysQueued_ && round < 16; ++round) {
    destroysQueued_ = false;
    std::vector<GameObject*> dying;
    for (auto& o : objects_)
      if (o->destroyPending_) dying.push_back(o.get());

    // Components destroyed on their own (their object lives on).
    for (std::size_t k = 0; k < objects_.size(); ++k) {
      GameObject* o = objects_[k].get();
      if (o->destroyPending_) continue;
      for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        if (!c.destroyPending_) continue;
        if (c.onEnableCalled_) {
          c.SetEnableCalled(false);
          c.OnDisable();
        }
        if (c.awoken_) c.OnDestroy();
        scheduler_.StopAll(c, detail::Scheduler::Which::Both);
      }
      auto& list = o->components_;
      for (auto& c : list)
        if (c->destroyPending_) {
          std::replace(components_.begin(), components_.end(), c.get(), static_cast<Component*>(nullptr));
          componentHoles_ = true;
        }
      std::erase_if(list, [](const std::unique_ptr<Component>& c) { return c->destroyPending_; });
    }

    for (GameObject* o : dying) {
      for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        if (c.onEnableCalled_) {
          c.SetEnableCalled(false);
          c.OnDisable();
        }
        c.MarkDestroyPending();
        if (c.awoken_) c.OnDestroy();
        scheduler_.StopAll(c, detail::Scheduler::Which::Both);
      }
    }
    if (dying.empty()) continue;
    for (GameObject* o : dying)
      for (std::size_t k = 0; k < systems_.size(); ++k) systems_[k]->OnObjectDestroyed(*o);
    for (GameObject* o : dying) {
      Transform* parent = o->transform.Parent();
      if (parent && !parent->gameObject.destroyPending_) std::erase(parent->children_, &o->transform);
      o->EndLifeNow();
    }
    std::erase_if(components_, [](Component* c) { return c == nullptr || c->gameObject.destroyPending_; });
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyPending_; });
  }
  if (componentHoles_) {
    componentHoles_ = false;
    std::erase(components_, nullptr);
  }
}

GameObject* Engine::Find(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->activeInHierarchy_ && !o->destroyPending_ && o->name == name) return o.get();
  return nullptr;
}

GameObject* Engine::FindIncludingInactive(std::string_view name) const {
  for (const auto& o : objects_)
    if (!o->destroyPending_ && o->name == name) return o.get();
  return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->activeInHierarchy_ && !o->destroyPending_ && o->tag == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::FindObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->activeInHierarchy_ && !o->destroyPending_ && o->tag == tag) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> Engine::Objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_) out.push_back(o.get());
  return out;
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(std::string name, int buildIndex, SceneBuilder builder) {
  std::erase_if(scenes_, [&](const SceneEntry& s) { return s.name == name || s.buildIndex == buildIndex; });
  scenes_.push_back({std::move(name), buildIndex, std::move(builder)});
}

bool Engine::HasScene(std::string_view name) const { return FindScene(name) != nullptr; }

const Engine::SceneEntry* Engine::FindScene(std::string_view name) const {
  for (const auto& s : scenes_)
    if (s.name == name) return &s;
  return nullptr;
}

const Engine::SceneEntry* Engine::FindScene(int buildIndex) const {
  for (const auto& s : scenes_)
    if (s.buildIndex == buildIndex) return &s;
  return nullptr;
}

void Engine::QueueLoad(const SceneEntry* scene, std::shared_ptr<AsyncOperation> op) {
  if (pendingLoad_.op) pendingLoad_.op->isDone = true;  // superseded: nobody waits forever
  pendingLoad_.scene = scene;
  pendingLoad_.op = std::move(op);
  pendingLoad_.framesLeft = pendingLoad_.op ? std::max(1, backgroundLoadFrames) : 0;
}

namespace {
std::string Describe(std::string_view name) { return "scene '" + std::string(name) + "' is not in the build"; }
std::string Describe(int buildIndex) { return "no scene has build index " + std::to_string(buildIndex); }
}  // namespace

template <class Key>
std::shared_ptr<AsyncOperation> Engine::RequestLoad(Key key, bool background) {
  auto op = background ? std::make_shared<AsyncOperation>() : nullptr;
  const SceneEntry* s = FindScene(key);
  if (!s) {
    debug::Log(Describe(key) + "; load ignored");
    if (op) op->isDone = true;
    return op;
  }
  QueueLoad(s, op);
  return op;
}

void Engine::LoadScene(std::string_view name) { RequestLoad(name, false); }
void Engine::LoadScene(int buildIndex) { RequestLoad(buildIndex, false); }
std::shared_ptr<const AsyncOperation> Engine::LoadSceneAsync(std::string_view name) { return RequestLoad(name, true); }
std::shared_ptr<const AsyncOperation> Engine::LoadSceneAsync(int buildIndex) { return RequestLoad(buildIndex, true); }

void Engine::AdvancePendingLoad() {
  if (!pendingLoad_.scene) return;
  if (pendingLoad_.op) {
    const int total = std::max(1, backgroundLoadFrames);
    pendingLoad_.framesLeft -= 1;
    if (pendingLoad_.framesLeft > 0) {
      pendingLoad_.op->progress =
          0.9f * static_cast<float>(total - pendingLoad_.framesLeft) / static_cast<float>(total);
      return;
    }
  }
  const SceneEntry scene = *pendingLoad_.scene;  // the switch may register or queue other scenes
  auto op = std::move(pendingLoad_.op);
  pendingLoad_ = {};
  SwitchScene(scene);
  if (op) {
    op->progress = 1;
    op->isDone = true;
  }
}

void Engine::SwitchScene(const SceneEntry& scene) {
  for (auto& o : objects_) {
    if (o->transform.Root().gameObject.keepAcrossLoads_) continue;
    o->destroyPending_ = true;
    for (auto& c : o->components_) c->MarkObjectDying();
    destroysQueued_ = true;
  }
  FlushDestroys();
  time_.timeScale = 1;
  activeScene_ = scene.name;
  activeBuildIndex_ = scene.buildIndex;
  BuildScope build(*this);
  scene.builder(*this);
}

// ---------------------------------------------------------------- application

void Engine::NotifyApplicationQuit() {
  if (quitNotified_) return;
  quitNotified_ = true;
  for (std::size_t i = 0; i < components_.size(); ++i)
    if (Component* c = components_[i]; c && c->awoken_ && !c->destroyPending_) c->OnApplicationQuit();
}

bool Engine::OpenAddress(std::string_view address) {
  const std::string problem = WebAddressProblem(address);
  if (!problem.empty()) {
    debug::Log("OpenAddress: refused \"" + LoggableAddress(address) + "\" (" + problem + ")");
    return false;
  }
  addressOpener_->Open(std::string(address));
  return true;
}

void Engine::SetAddressOpener(std::unique_ptr<AddressOpener> opener) {
  addressOpener_ = opener ? std::move(opener) : std::make_unique<LoggingOpener>();
}

}  // namespace sl
