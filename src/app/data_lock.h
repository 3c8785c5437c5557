#pragma once
// One process per data folder.
//
// The progress store keeps a copy of every value in memory, so two processes on one folder would
// each write their own copy over the other's. Before anything is written into the data folder
// (logs included) the game and `race` take this lock: an OS lock (flock) on "shiftlight.lock" in
// the folder, which the kernel drops when the process ends, however it ends - a lock left by a
// crashed run never blocks the next. The holder also keeps a record lock on the file, through
// which the next process learns the holder's pid for its message (and writes its pid into the
// file for people looking).

#include <filesystem>
#include <memory>
#include <string>

namespace game {

class DataFolderLock {
 public:
  enum class Outcome {
    locked,  ///< this process holds the folder
    inUse,   ///< another live process holds it
    failed,  ///< the folder or its lock file could not be made or opened
  };

  /// Creates `folder` (0700) if missing and locks it. On `inUse` and `failed`, `message` says so
  /// plainly for the player (in use: by which process), and no lock is returned.
  static std::unique_ptr<DataFolderLock> Acquire(const std::filesystem::path& folder, Outcome& outcome,
                                                 std::string& message);

  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  static constexpr const char* kFileName = "shiftlight.lock";

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace game
