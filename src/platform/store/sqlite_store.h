#pragma once
// The store the game saves progress in: one SQLite file, opened once at start-up.
//
// Open() never fails. A file that cannot be used (not a database, damaged, another program's
// schema) is moved aside as "<name>.corrupt-YYYYMMDD-HHMMSS" (local time; "-2", "-3"... when that
// name is taken), its -wal/-shm/-journal companions move with it (so the moved copy still opens
// with the writes its WAL holds), a fresh store starts at the original path, and a debug-log line
// says what happened and where the old file went. When no file can be used at all (the path is a
// folder, the folder is read-only, the file is locked by another process...), the store keeps
// values in memory for this session and logs that progress will not be saved.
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
  static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file);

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

 private:
  SqliteStore(std::filesystem::path path, std::unique_ptr<detail::SqliteConnection> connection, MemoryStore values);
  void Save(std::string_view key, const MemoryStore::Value& value);

  std::filesystem::path path_;
  std::unique_ptr<detail::SqliteConnection> connection_;  // null: memory only
  MemoryStore values_;                                    // every key in the file, kept in step with it
};

}  // namespace sl
