/*
 * Opens the file once and does everything else on that descriptor: fstat for kind and size, then a
 * read loop until end of file. Each failed step throws a FileError whose kind tells callers the
 * cause, and Descriptor closes the file on every way out.
 */
#include "platform/data/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sl::data {

namespace {

// Picks the largest unit that divides evenly, so the figure is exact: 65536 gives "64 KiB", 1536
// gives "1536 bytes".
std::string SizeText(std::size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

// Sole owner of a descriptor; a copy would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadDataFile(const std::filesystem::path& file, std::size_t maxBytes) {
  const std::string name = file.string();
  using Kind = FileError::Kind;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    // Saved first, since building the message may change errno.
    const int err = errno;
    // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
    if (err == ENOENT || err == ENOTDIR) throw FileError(Kind::missing, name + ": is missing");
    throw FileError(Kind::unreadable, name + ": cannot be opened (" + std::strerror(err) + ")");
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    throw FileError(Kind::unreadable, name + ": cannot be read (" + std::strerror(errno) + ")");
  if (!S_ISREG(st.st_mode)) throw FileError(Kind::notARegularFile, name + ": " + KindOf(st.st_mode));
  const std::string tooLarge = name + ": is larger than the " + SizeText(maxBytes) + " the game reads";
  // Refuses before any memory is reserved for the contents.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) throw FileError(Kind::tooLarge, tooLarge);

  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the call before it read anything, so it is repeated.
      if (errno == EINTR) continue;
      throw FileError(Kind::unreadable, name + ": cannot be read (" + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    // Tested before appending, because the size from fstat may be out of date; exactly `maxBytes`
    // still passes.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) throw FileError(Kind::tooLarge, tooLarge);
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace sl::data
