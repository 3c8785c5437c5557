#include "app/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/private_file.h"

namespace game {
namespace fs = std::filesystem;

namespace {

// The holder writes its pid right after it takes the lock; a reader that comes in between those
// two steps sees an empty file, so it looks again for a moment before giving up on the pid.
std::string HolderPid(int fd) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
      std::string pid(text, static_cast<std::size_t>(n));
      while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
      if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const fs::path& folder, Outcome& outcome,
                                                        std::string& message) {
  outcome = Outcome::failed;
  std::string error;
  if (!sl::files::CreatePrivateFolders(folder, error)) {
    message = "cannot use the data folder " + folder.string() + " (" + error + ")";
    return nullptr;
  }
  const fs::path file = folder / kFileName;
  // Close-on-exec: a child (the browser opened for a link) must not inherit, and so keep, the lock.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    message = "cannot lock the data folder " + folder.string() + " (" + file.string() + ": " +
              (errno == ELOOP ? std::string("it is a symbolic link") : std::strerror(errno)) + ")";
    return nullptr;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int code = errno;
    if (code == EWOULDBLOCK) {
      const std::string pid = HolderPid(fd);
      outcome = Outcome::inUse;
      message = "the data folder " + folder.string() + " is in use by another copy of Shiftlight (" +
                (pid.empty() ? std::string("process unknown") : "process " + pid) +
                "); close it first, or give this one another --data-dir";
    } else {
      message = "cannot lock the data folder " + folder.string() + " (" + std::strerror(code) + ")";
    }
    ::close(fd);
    return nullptr;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) sl::files::WriteAll(fd, pid.data(), pid.size());  // only for the message
  outcome = Outcome::locked;
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

// The file stays: removing it could let two later processes each lock a file of their own under
// the same name. Closing drops the lock.
DataFolderLock::~DataFolderLock() { ::close(fd_); }

}  // namespace game
