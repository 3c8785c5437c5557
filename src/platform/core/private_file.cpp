#include "platform/core/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sl::files {
namespace fs = std::filesystem;

bool CreatePrivateFolders(const fs::path& folder, std::string& error) {
  if (folder.empty()) return true;
  struct stat st {};
  // The usual case, once per file at every start: it is all there already, and one look says so
  // (the walk below would only collect an EEXIST for each part of the path).
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  // Walk down from the top so each folder this call makes gets 0700, parents included.
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      error = partial.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder.string() + ": not a folder";
    return false;
  }
  return true;
}

void CreatePrivateFileIfMissing(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

int OpenPrivateAppend(const fs::path& file, std::string& error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "it is not a regular file";
    ::close(fd);
    return -1;
  }
  // Non-blocking was only for the open (a FIFO must not hang it); writes to a file never block.
  ::fcntl(fd, F_SETFL, O_APPEND);
  return fd;
}

int RotateIfFull(int fd, const fs::path& file, std::size_t incoming, std::uintmax_t maxBytes, std::string& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size == 0 || size + incoming <= maxBytes) return fd;
  ::close(fd);
  fs::path older = file;
  older += ".1";
  // rename() replaces the name ".1" itself, so a link placed there is replaced, never followed.
  if (::rename(file.c_str(), older.c_str()) != 0) {
    error = "cannot move it to " + older.string() + ": " + std::strerror(errno);
    return -1;
  }
  return OpenPrivateAppend(file, error);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace sl::files
