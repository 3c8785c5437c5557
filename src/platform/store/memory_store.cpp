/*
 * Keeps one typed value per key in a hash map. The getters go through Find and return the default
 * both for a missing key and for a value of another type; the setters go through Set, which
 * replaces value and type together.
 */
#include "platform/store/memory_store.h"

#include <utility>

namespace sl {

const MemoryStore::Value* MemoryStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int MemoryStore::GetInt(std::string_view key, int defaultValue) const {
  const Value* v = Find(key);
  // Nothing is converted: after SetFloat("a", 2.0f), GetInt("a", 7) returns 7 although HasKey("a")
  // is true.
  const int* i = v ? std::get_if<int>(v) : nullptr;
  return i ? *i : defaultValue;
}

float MemoryStore::GetFloat(std::string_view key, float defaultValue) const {
  const Value* v = Find(key);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : defaultValue;
}

std::string MemoryStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const Value* v = Find(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(defaultValue);
}

void MemoryStore::SetInt(std::string_view key, int value) { Set(key, value); }
void MemoryStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void MemoryStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool MemoryStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

void MemoryStore::Set(std::string_view key, Value value) {
  // Searching by view first means that overwriting builds no key string.
  auto it = values_.find(key);
  if (it != values_.end()) {
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
}

}  // namespace sl
