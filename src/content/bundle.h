#pragma once
// The race content bundle and the manifest that announces it, both files of our own format.
//
// Bundle ("gameplay"): named entries, each a JSON document (the race content is data only).
//   bytes 0..7   magic "SLBUNDLE"
//   bytes 8..9   format version, little-endian (kBundleVersion)
//   bytes 10..11 entry count, little-endian (1..kMaxEntries)
//   per entry    name length (1 byte, 1..kMaxNameLength), the name ([a-z0-9._-]), body length
//                (4 bytes, little-endian), the body (a JSON document)
// Nothing may follow the last entry and no name may repeat.
//
// Manifest ("AssetBundles"): text lines, "\n"-ended.
//   SLMANIFEST 1
//   gameplay 0123456789abcdef0123456789abcdef     one line per bundle: name, one space, its hash
//
// Both parsers check every length against what is left of the input before they copy anything,
// and throw BundleError (saying what is wrong and where) on anything else.

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/content_hash.h"

namespace game::content {

inline constexpr int kBundleVersion = 1;
inline constexpr std::size_t kMaxEntries = 64;
inline constexpr std::size_t kMaxNameLength = 64;
/// A manifest larger than this is refused before it is read.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

class BundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Bundle {
  std::vector<std::pair<std::string, std::string>> entries;  ///< name, JSON text; in file order

  /// The entry's text, or nullptr.
  const std::string* Find(std::string_view name) const;
};

/// The file bytes of `bundle` (BundleError when a name or the count does not fit the format).
std::string WriteBundle(const Bundle& bundle);
/// Reads bundle file bytes; BundleError when they are not a well-formed bundle.
Bundle ParseBundle(std::string_view bytes);

using Manifest = std::map<std::string, Hash128, std::less<>>;  ///< bundle name → content hash

std::string WriteManifest(const Manifest& manifest);
/// Reads manifest text; BundleError when it is not a well-formed manifest.
Manifest ParseManifest(std::string_view text);

/// A name the formats allow: 1..kMaxNameLength characters of [a-z0-9._-].
bool IsEntryName(std::string_view name);

}  // namespace game::content
