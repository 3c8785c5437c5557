#pragma once
// The persistent key-value store the game keeps its progress in.
//
// A key holds one value of one of three types: a 32-bit signed int, a 32-bit float or a string.
// Keys are exact and case-sensitive ("Cars" and "cars" are different keys; spaces count).
// Reading an absent key, or a key that holds another type, returns the caller's default.
// Writing a key with another type replaces the old value and its type.
//
// Called from the main thread only. Nothing here throws or stops the game: a store that
// cannot save logs why and keeps working from memory.

#include <string>
#include <string_view>

namespace sl {

class Store {
 public:
  virtual ~Store() = default;

  // Defaults are repeated verbatim by every implementation: default arguments bind to the static
  // type, so they must agree whether a caller holds a Store& or the concrete class.
  virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;

  /// Each write is saved before it returns (see the implementation for what "saved" means there).
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;

  /// True when the key holds a value of any type.
  virtual bool HasKey(std::string_view key) const = 0;

 protected:
  Store() = default;
  Store(const Store&) = default;
  Store& operator=(const Store&) = default;
};

}  // namespace sl
