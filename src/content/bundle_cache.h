#pragma once
// The device's cache of content bundles, keyed by (address, content hash): one file per pair in
// the cache folder, named by the hash of the address and the bundle's hash. Every read checks
// the bytes against the hash again, so a file damaged or swapped on disk is never used: it is
// deleted with a debug line and the read misses.
//
//   BundleCache cache(paths.cache / "bundles", 16 << 20);
//   cache.SetBuiltIn(builtInBytes);                     // the shipped content, cached for any address
//   if (auto bytes = cache.Load(url, hash)) ...;       // the checked bytes, or nullopt
//   cache.Store(url, hash, downloaded);                // after checking ContentHash(downloaded) == hash
//
// Main thread only; the files are small (the race content is a few tens of KiB).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "content/content_hash.h"

namespace game::content {

class BundleCache {
 public:
  /// `folder` is created (mode 0700) on the first Store. Files larger than `maxBytes` are refused.
  BundleCache(std::filesystem::path folder, std::size_t maxBytes);

  /// The shipped bundle: counts as cached under its own hash for every address.
  void SetBuiltIn(std::string bytes);
  const Hash128& BuiltInHash() const { return builtInHash_; }
  bool HasBuiltIn() const { return !builtIn_.empty(); }

  /// The cached bytes of (url, hash), checked against `hash`; nullopt when none are cached.
  std::optional<std::string> Load(std::string_view url, const Hash128& hash) const;
  /// Keeps `bytes` under (url, hash). Refuses (false, with a debug line) bytes whose hash is not
  /// `hash`, bytes over the limit, and a folder or file that cannot be written.
  bool Store(std::string_view url, const Hash128& hash, std::string_view bytes);

  /// Where (url, hash) is kept.
  std::filesystem::path FileFor(std::string_view url, const Hash128& hash) const;

 private:
  std::filesystem::path folder_;
  std::size_t maxBytes_;
  std::string builtIn_;
  Hash128 builtInHash_;
};

}  // namespace game::content
