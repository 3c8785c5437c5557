#pragma once
// The store the game saves progress in: one SQLite file, opened once at start-up.
//
// Open() never fails. A file that cannot be used (not a database, damaged, another program's
// schema) is moved aside as "<name>.corrupt-YYYYMMDD-HHMMSS" (local time; "-2", "-3"... when that
// name is taken), its -wal/-shm/-journal companions move with it (so the moved copy still opens
// with the writes its WAL holds), a fresh store starts at the original path, and a debug-log line
// says what happened and where the old file went. A file that is not damaged but may not be used -
// no permission to read or write it, or written by a newer version of the game (its
// PRAGMA user_version is above the one this version writes) - is never moved or changed. When no
// file can be used (those two, the path is a folder, the folder is read-only, the file is locked
// by another process...), the store keeps values in memory for this session and logs that
// progress will not be saved. Opened() tells the caller which of these happened, so the player
// can be told too. The file is created with mode 0600 (its -wal and -shm follow it).
//
// Every Set is its own committed transaction before it returns: a write that has returned
// survives the process being killed, and power loss never leaves a damaged file (it may lose the
// last writes before the cut; see the journal notes in the .cpp). Reads come from an in-memory
// copy of the whole file, loaded at Open(), so this process must be the only writer of the file
// while the store is open.
//
// A write that SQLite rejects (disk full, I/O error) logs one line and is kept in memory, so
// the rest of the session still sees it. Called from the main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/store/memory_store.h"
#include "platform/store/store.h"

namespace sl {
namespace detail {
struct SqliteConnection;  // the SQLite handle and its prepared statement; defined in the .cpp
}

class SqliteStore final : public Store {
 public:
  /// What Open() made of the file.
  enum class OpenResult {
    opened,        ///< the file (new or existing) is in use
    movedAside,    ///< it was damaged: moved to MovedAsideTo(); a fresh file is in use
    noPermission,  ///< it may not be read or written: left as it is, nothing is saved
    newerVersion,  ///< a newer version of the game wrote it: left as it is, nothing is saved
    unusable,      ///< no file could be used here (folder in the way, locked...): nothing is saved
  };

  static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file);
  /// A store for `file` that keeps values in memory only and never touches the file (the caller
  /// may not use it, e.g. another process holds its folder); Opened() is `unusable`, because `why`.
  static std::unique_ptr<SqliteStore> NotSaving(const std::filesystem::path& file, std::string why);

  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int GetInt(std::string_view key, int defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;

  /// The file asked for in Open(), even when the store fell back to memory.
  const std::filesystem::path& Path() const { return path_; }
  /// False when the store fell back to memory and nothing is being saved.
  bool IsPersistent() const { return connection_ != nullptr; }
  OpenResult Opened() const { return opened_; }
  /// Why the file was moved aside or not used, in a few words ("permission denied"); else empty.
  const std::string& OpenProblem() const { return problem_; }
  /// Where a damaged file went (OpenResult::movedAside); else empty.
  const std::filesystem::path& MovedAsideTo() const { return movedAsideTo_; }
  /// Writes the file refused since Open() (each kept in memory for the session only).
  int FailedWrites() const { return failedWrites_; }
  /// The last refused write was refused for want of disk space.
  bool DiskFull() const { return diskFull_; }

 private:
  SqliteStore(std::filesystem::path path, std::unique_ptr<detail::SqliteConnection> connection, MemoryStore values);
  void Save(std::string_view key, const MemoryStore::Value& value);

  std::filesystem::path path_;
  std::unique_ptr<detail::SqliteConnection> connection_;  // null: memory only
  MemoryStore values_;                                    // every key in the file, kept in step with it
  OpenResult opened_ = OpenResult::opened;
  std::string problem_;
  std::filesystem::path movedAsideTo_;
  int failedWrites_ = 0;
  bool diskFull_ = false;
};

}  // namespace sl
