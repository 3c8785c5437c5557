#pragma once
// The 128-bit content hash that names a race content bundle in the manifest, the cache and the
// store key "AssetBundleHash": the first 16 bytes of the data's SHA-256 digest. Its text form is
// 32 lower-case hex digits; parsing also takes upper case and nothing else.
//
//   content::Hash128 h = content::ContentHash(bytes);
//   store.SetString("AssetBundleHash", h.ToText());
//   std::optional<content::Hash128> back = content::Hash128::Parse(store.GetString("AssetBundleHash"));

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game::content {

struct Hash128 {
  std::array<std::uint8_t, 16> bytes{};

  /// 32 lower-case hex digits.
  std::string ToText() const;
  /// Exactly 32 hex digits; anything else (empty, shorter, longer, a space) is nullopt.
  static std::optional<Hash128> Parse(std::string_view text);

  friend bool operator==(const Hash128&, const Hash128&) = default;
};

/// SHA-256 (FIPS 180-4) of `data`.
std::array<std::uint8_t, 32> Sha256(std::string_view data);

/// The content hash of `data`: the first 128 bits of its SHA-256.
Hash128 ContentHash(std::string_view data);

}  // namespace game::content
