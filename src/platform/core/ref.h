#pragma once
// Weak references between scene objects and components.
//
// A Ref<T> reads as missing (nullptr) once its target has been destroyed at the end of a frame,
// so "a missing optional reference is skipped" is a plain `if (auto* x = ref.Get())`.
// Objects and components hand out their life token; holding a Ref never keeps a target alive.

#include <memory>

namespace sl {

/// Base of everything a Ref can point at: owns the token whose expiry means "destroyed".
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  std::weak_ptr<const void> Token() const { return token_; }

 protected:
  /// Called when the target is really destroyed; every Ref to it reads as missing from now on.
  void EndLife() { token_.reset(); }
  ~Lifetime() = default;

 private:
  std::shared_ptr<char> token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}           // NOLINT(google-explicit-constructor): Ref r = nullptr reads naturally
  Ref(T* target) : ptr_(target) {  // NOLINT(google-explicit-constructor)
    if (target) life_ = target->Token();
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT(google-explicit-constructor)

  /// The target, or nullptr once it has been destroyed (or if none was set).
  /// A Ref without a target holds no token, so the token alone answers (read very often).
  T* Get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> life_;
};

}  // namespace sl
