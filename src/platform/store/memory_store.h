#pragma once
// A Store that lives in memory only: for tests, and as the value cache behind SqliteStore.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "platform/store/store.h"

namespace sl {

class MemoryStore final : public Store {
 public:
  /// One stored value; the alternative is the value's type.
  using Value = std::variant<int, float, std::string>;

  MemoryStore() = default;

  int GetInt(std::string_view key, int defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;

  /// Stores any of the three types (SqliteStore fills its cache with this when it loads a file).
  void Set(std::string_view key, Value value);

 private:
  // Transparent hashing lets reads look a std::string_view up without building a std::string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  const Value* Find(std::string_view key) const;

  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
};

}  // namespace sl
