#pragma once
// GameObject: a named node of the scene with a transform, a tag, a layer, an active flag and
// components. Objects are made through Engine::CreateObject (or a template factory run by
// Engine::Instantiate) and destroyed through Engine::Destroy, which takes effect at the end of
// the frame. An object is active in the hierarchy only if it and all its parents are active.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

namespace sl {

class Engine;

class GameObject : public Lifetime {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;  // index into the layer table (layers.h)
  Transform transform{*this};

  Engine& GetEngine() const { return engine_; }
  bool CompareTag(std::string_view t) const { return tag == t; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Changes the own flag; objects whose activity in the hierarchy changes get OnEnable or
  /// OnDisable on their enabled components (Awake first, on their first activation).
  void SetActive(bool active);
  /// True from Engine::Destroy until the object is gone at the end of the frame.
  bool IsDestroyPending() const { return destroyPending_; }

  /// Adds a component constructed from `args`. Outside a build scope its Awake and OnEnable run
  /// at once (if the object is active); inside one, when the scope closes.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    PendingOwner scope(*this);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    const void* type = &kLookupKey<T>;
    for (const Lookup& l : lookups_)
      if (l.type == type) return static_cast<T*>(const_cast<void*>(l.found));
    T* found = nullptr;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) {
        found = t;
        break;
      }
    lookups_.push_back({type, found});
    return found;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    if (!GetComponent<T>()) return out;  // cached: most objects have none
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    return out;
  }
  /// This object first, then its children depth-first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform.Children())
      if (T* t = child->gameObject.GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  /// This object first, then its parents.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform; t; t = t->Parent())
      if (T* c = t->gameObject.GetComponent<T>()) return c;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  /// Rises with each object the engine makes: the order of Engine::Objects().
  std::uint64_t CreationOrder() const { return creationOrder_; }

 private:
  friend class Engine;
  friend class Component;
  friend class Transform;

  // Hands the owner to Component's constructor while AddComponent builds it.
  struct PendingOwner {
    explicit PendingOwner(GameObject& owner);
    ~PendingOwner();
    GameObject* previous;
  };

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    if (GetComponent<T>())  // cached: most objects have none
      for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    for (Transform* child : transform.Children()) child->gameObject.CollectInChildren(out, includeInactive);
  }

  void Attach(std::unique_ptr<Component> component);
  void ForgetLookups() { lookups_.clear(); }
  void RefreshActivity();  // recomputes activeInHierarchy for this subtree and fires hooks
  void EndLifeNow() { EndLife(); }

  // GetComponent's answers by type (nullptr included), so per-frame look-ups skip the
  // dynamic_cast. Invalidation: cleared when a component is attached or becomes destroy-pending
  // (Attach, Component::MarkDestroyPending); a destroy-pending one is never an answer, so the
  // cache holds none of those the engine frees at the end of the frame.
  template <class T>
  static inline char kLookupKey = 0;  // one address per type
  struct Lookup {
    const void* type;
    const void* found;
  };

  Engine& engine_;
  std::vector<std::unique_ptr<Component>> components_;
  mutable std::vector<Lookup> lookups_;
  std::uint64_t creationOrder_ = 0;  // set by Engine::CreateObject
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool keepAcrossLoads_ = false;
};

}  // namespace sl
