#include "app/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Besides the flock, the holder keeps a POSIX record lock on the file, which the kernel reports
// with its owner's pid: the pid written into the file could be a dead run's, read before the new
// holder replaced it. The holder takes the record lock right after the flock, so a reader that
// comes in between looks again for a moment.
pid_t HolderPid(int fd) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK && query.l_pid > 0) return query.l_pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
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
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    message = "cannot lock the data folder " + folder.string() + " (" + file.string() + " is not a regular file)";
    ::close(fd);
    return nullptr;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int code = errno;
    if (code == EWOULDBLOCK) {
      const pid_t pid = HolderPid(fd);
      outcome = Outcome::inUse;
      message = "the data folder " + folder.string() + " is in use by another copy of Shiftlight (" +
                (pid > 0 ? "process " + std::to_string(pid) : std::string("process unknown")) +
                "); close it first, or give this one another --data-dir";
    } else {
      message = "cannot lock the data folder " + folder.string() + " (" + std::strerror(code) + ")";
    }
    ::close(fd);
    return nullptr;
  }
  struct flock owner {};
  owner.l_type = F_WRLCK;
  owner.l_whence = SEEK_SET;
  ::fcntl(fd, F_SETLK, &owner);  // only tells the next process who holds the folder
  // For people looking at the folder: which process holds it (or last did).
  // Written over the old text, then cut to length: emptying the file first makes ext4 flush the
  // rewrite to disk when the file closes (its guard for files replaced by truncation), which took
  // longer than the rest of a race command's start-up.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (sl::files::WriteAll(fd, pid.data(), pid.size())) {
    const auto length = static_cast<off_t>(pid.size());
    if (::lseek(fd, 0, SEEK_END) > length) ::ftruncate(fd, length);
  }
  outcome = Outcome::locked;
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

// The file stays: removing it could let two later processes each lock a file of their own under
// the same name. Closing drops the lock.
DataFolderLock::~DataFolderLock() { ::close(fd_); }

}  // namespace game
