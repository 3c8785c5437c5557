/*
 * Keeps bundles as files named by address and content hash, beside one built-in bundle held in
 * memory. Load and Store share FileFor and both compare the bytes with the hash, so damage on disk
 * is noticed at reading. Refusals and file errors caught here are logged and returned as an empty
 * result or false.
 */
#include "content/bundle_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/private_file.h"
#include "platform/data/data_file.h"

namespace game::content {

BundleCache::BundleCache(std::filesystem::path folder, std::size_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {}

void BundleCache::SetBuiltIn(std::string bytes) {
  // Hashed before the move empties `bytes`.
  builtInHash_ = ContentHash(bytes);
  builtIn_ = std::move(bytes);
}

// Hashing the address gives a file name without its slashes, and another version of the same
// bundle gets its own file.
std::filesystem::path BundleCache::FileFor(std::string_view url, const Hash128& hash) const {
  return folder_ / (ContentHash(url).ToText() + "-" + hash.ToText() + ".bundle");
}

std::optional<std::string> BundleCache::Load(std::string_view url, const Hash128& hash) const {
  // The built-in bundle matches by hash alone, whatever the address, and needs no disk access.
  if (HasBuiltIn() && hash == builtInHash_) return builtIn_;
  const std::filesystem::path file = FileFor(url, hash);
  std::string bytes;
  try {
    bytes = sl::data::ReadDataFile(file, maxBytes_);
  } catch (const sl::data::FileError& e) {
    // A missing file is an ordinary miss and stays silent.
    if (e.kind() != sl::data::FileError::Kind::missing) sl::debug::Log(std::string("content cache: ") + e.what());
    return std::nullopt;
  }
  if (ContentHash(bytes) != hash) {
    sl::debug::Log("content cache: " + file.string() + " does not match its hash; discarded");
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return std::nullopt;
  }
  return bytes;
}

bool BundleCache::Store(std::string_view url, const Hash128& hash, std::string_view bytes) {
  if (bytes.size() > maxBytes_) {
    sl::debug::Log("content cache: " + std::to_string(bytes.size()) + " bytes is over the limit; not kept");
    return false;
  }
  if (ContentHash(bytes) != hash) {
    sl::debug::Log("content cache: the bytes do not match hash " + hash.ToText() + "; not kept");
    return false;
  }
  std::string error;
  if (!sl::files::CreatePrivateFolders(folder_, error)) {
    sl::debug::Log("content cache: " + error);
    return false;
  }
  // Written beside the final name and renamed over it, so a reader never sees half a file.
  const std::filesystem::path file = FileFor(url, hash);
  std::filesystem::path part = file;
  part += ".part";
  std::error_code ec;
  // A ".part" left by an interrupted write would make the O_EXCL open below fail.
  std::filesystem::remove(part, ec);
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool ok = fd >= 0 && sl::files::WriteAll(fd, bytes.data(), bytes.size());
  // close comes first in the condition so that it runs even after a failed write; its own failure
  // also counts.
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (ok) {
    std::filesystem::rename(part, file, ec);
    ok = !ec;
  }
  if (!ok) {
    sl::debug::Log("content cache: cannot write " + file.string());
    std::filesystem::remove(part, ec);
  }
  return ok;
}

}  // namespace game::content
