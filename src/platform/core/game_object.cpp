#include "platform/core/game_object.h"

#include "platform/core/engine.h"

namespace sl {

GameObject::GameObject(Engine& engine, std::string objectName) : name(std::move(objectName)), engine_(engine) {}

GameObject::~GameObject() {
  // Components go first so that their references to the object stay valid while they die.
  components_.clear();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  components_.push_back(std::move(component));
  ForgetLookups();
  if (destroyPending_) c.MarkObjectDying();
  engine_.Register(c);
  engine_.QueueAwake(c);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActivity();
}

void GameObject::RefreshActivity() {
  const Transform* parent = transform.Parent();
  const bool now = activeSelf_ && (!parent || parent->gameObject.activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Index loops: hooks may add components or children while we walk.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroyPending_) continue;
    if (now) {
      if (!c.awoken_) {
        engine_.QueueAwake(c);
      } else if (c.enabled_ && !c.onEnableCalled_) {
        c.SetEnableCalled(true);
        c.OnEnable();
        if (!c.started_) engine_.QueueStart(c);
      }
    } else {
      if (c.onEnableCalled_) {
        c.SetEnableCalled(false);
        c.OnDisable();
      }
      engine_.GetScheduler().StopAll(c, detail::Scheduler::Which::Sequences);
    }
    if (activeInHierarchy_ != now) return;  // a hook flipped us back; that call finished the job
  }
  for (std::size_t i = 0; i < transform.Children().size(); ++i) transform.Children()[i]->gameObject.RefreshActivity();
}

}  // namespace sl
