#pragma once
// Reading a whole data file (settings, assets) into memory, safely.
//
//   std::string text = sl::data::ReadDataFile(path, sl::data::kAssetFileLimit);  // throws FileError
//
// Only regular files are read. The file is opened without blocking (a FIFO would otherwise wait
// for a writer forever) and checked on the opened descriptor, so a folder, FIFO, device (a link
// to /dev/zero) or socket is refused, and a file swapped in between a check and the open cannot
// slip through. At most `maxBytes` are read, even from a file that grows while it is read.
// Called on the main thread at start-up; it never blocks on anything but the disk.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace sl::data {

inline constexpr std::size_t kAssetFileLimit = 4u << 20;      ///< 4 MiB: the shipped assets are 30 KiB
inline constexpr std::size_t kSettingsFileLimit = 64u << 10;  ///< 64 KiB: the player's settings are 300 bytes

/// Why a file could not be read; what() is "<file>: <problem>".
class FileError : public std::runtime_error {
 public:
  enum class Kind { missing, notARegularFile, tooLarge, unreadable };
  FileError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

/// The whole file; throws FileError when it is missing, not a regular file, larger than
/// `maxBytes` or cannot be opened or read (the message names the file and the problem).
std::string ReadDataFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace sl::data
