#include "platform/store/sqlite_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/private_file.h"

namespace sl {
namespace fs = std::filesystem;

namespace {

// Marks the file as ours, so another program's SQLite file at our path is recognised as such.
constexpr std::int32_t kApplicationId = 0x534C4B56;  // "SLKV"
// The layout of our file, in PRAGMA user_version. A later game that changes the layout raises it;
// this version leaves a file with a higher number alone rather than taking it for damage.
constexpr std::int32_t kSchemaVersion = 1;

// How a value's type is recorded next to it. Stored in files: never renumber.
enum class Kind : int { Int = 0, Float = 1, String = 2 };

// Long enough to ride out another connection's commit, short enough not to freeze the game for
// long if a second copy of the game holds the file.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

}  // namespace

namespace detail {

struct SqliteConnection {
  std::string path;  // for log lines
  sqlite3* db = nullptr;
  sqlite3_stmt* put = nullptr;  // kept prepared, so a write does not parse SQL each time

  explicit SqliteConnection(std::string p) : path(std::move(p)) {}
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection() {
    sqlite3_finalize(put);
    if (db != nullptr && sqlite3_close(db) != SQLITE_OK) {
      debug::Log(fmt::format("progress store {} did not close cleanly ({})", path, sqlite3_errmsg(db)));
    }
  }
};

}  // namespace detail

namespace {

using Connection = detail::SqliteConnection;

// Why a file could not be used, and whether the file itself is to blame (then it is moved aside)
// or the surroundings are (locked, read-only, disk full, a newer game's file: it is left alone).
struct Failure {
  bool fileIsBad = false;
  std::string reason;
  SqliteStore::OpenResult result = SqliteStore::OpenResult::unusable;  // when the file is not bad
};

bool IsBadFileCode(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return true;
    default:
      return false;
  }
}

Failure FailureFrom(sqlite3* db, int rc) {
  Failure f{IsBadFileCode(rc), db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
  // A schema format number from the header that this SQLite does not know: a damaged header (our
  // files are all written in one format), which would otherwise refuse every later run too.
  if ((rc & 0xff) == SQLITE_ERROR && f.reason == "unsupported file format") f.fileIsBad = true;
  return f;
}

// Runs a statement and collects the first column of every row as text.
int Query(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    rows.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int QueryInt(sqlite3* db, const char* sql, std::int64_t& value) {
  std::vector<std::string> rows;
  int rc = Query(db, sql, rows);
  if (rc == SQLITE_OK) value = rows.empty() ? 0 : std::strtoll(rows.front().c_str(), nullptr, 10);
  return rc;
}

std::string JoinLines(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) {
    for (char c : row) out += c == '\n' ? ' ' : c;
    out += "; ";
  }
  if (!out.empty()) out.resize(out.size() - 2);
  return out;
}

// Reads one row of the table into `values`; false when the row is not something this version wrote.
bool LoadRow(sqlite3_stmt* row, MemoryStore& values) {
  const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
  if (keyText == nullptr) return false;
  std::string key(keyText, static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
  const int valueType = sqlite3_column_type(row, 2);
  switch (static_cast<Kind>(sqlite3_column_int(row, 1))) {
    case Kind::Int: {
      if (valueType != SQLITE_INTEGER) return false;
      const std::int64_t v = sqlite3_column_int64(row, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
      values.Set(key, static_cast<int>(v));
      return true;
    }
    case Kind::Float: {
      if (valueType == SQLITE_NULL) {  // SQLite stores a NaN as NULL
        values.Set(key, std::numeric_limits<float>::quiet_NaN());
        return true;
      }
      if (valueType != SQLITE_FLOAT && valueType != SQLITE_INTEGER) return false;
      // Only a hand-edited file holds doubles beyond float range; converting those is undefined.
      const double d = sqlite3_column_double(row, 2);
      const float inf = std::numeric_limits<float>::infinity();
      values.Set(key, std::fabs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d) : (d > 0 ? inf : -inf));
      return true;
    }
    case Kind::String: {
      if (valueType != SQLITE_TEXT) return false;
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
      values.Set(key, std::string(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 2))));
      return true;
    }
  }
  return false;
}

// SQLite opens a file whose header asks for a newer write format (byte 18 above 2) read-only, and
// then refuses every write: a damaged header, since our files are all written in the WAL or the
// legacy format, which would otherwise leave every later run without saves. Empty when fine (or
// too short to tell: SQLite judges those).
std::string HeaderDamage(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  if (!in.read(header, sizeof header)) return {};
  if (std::string_view(header, 16) != std::string_view("SQLite format 3\0", 16)) return {};
  const int writeVersion = static_cast<unsigned char>(header[18]);
  if (writeVersion > 2) return fmt::format("unsupported file format (write version {})", writeVersion);
  return {};
}

// Opens, checks and loads the file at `path`, creating an empty store when the file is new.
// On failure returns null with the reason in `failure`.
std::unique_ptr<Connection> TryOpen(const fs::path& path, MemoryStore& values, Failure& failure) {
  // A file we may not read or write is the player's (or their administrator's) choice, not
  // damage: say so and leave it as it is. SQLite would only report "unable to open".
  std::error_code ec;
  if (fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK | W_OK) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int error = errno;
    const char* why = error == EROFS                      ? "the file system is read-only"
                      : ::access(path.c_str(), R_OK) == 0 ? "the file is read-only"
                                                          : "permission denied";
    failure = {false, why, SqliteStore::OpenResult::noPermission};
    return nullptr;
  }
  if (const std::string damage = HeaderDamage(path); !damage.empty()) {
    failure = {true, damage};
    return nullptr;
  }
  files::CreatePrivateFileIfMissing(path);  // SQLite gives its -wal and -shm files the same mode
  auto conn = std::make_unique<Connection>(path.string());
  // NOMUTEX: one connection, used from the main thread only.
  int rc = sqlite3_open_v2(conn->path.c_str(), &conn->db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    failure = FailureFrom(conn->db, rc);
    // An existing file SQLite refuses to open is as good as damaged; a folder or a missing file
    // in an unwritable place is not something moving aside can fix.
    if ((rc & 0xff) == SQLITE_CANTOPEN && fs::is_regular_file(path, ec)) failure.fileIsBad = true;
    return nullptr;
  }
  sqlite3* db = conn->db;
  // Closing a connection deletes the -wal file, even when the main file turned out to be bad; the
  // WAL may hold the last committed writes, so keep it until the file is known to be good.
  int persistWal = 1;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
  // Nor may closing copy the WAL into the main file: a file we leave alone (a newer game's) must
  // keep its bytes.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (sqlite3_db_readonly(db, "main") == 1) {
    failure = {false, "the file is read-only", SqliteStore::OpenResult::noPermission};
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  // Reading every page up front is what tells a damaged file from a good one; the store is small,
  // so this costs well under a millisecond. quick_check rather than integrity_check: the table has
  // no secondary index for the slower check to compare against.
  std::vector<std::string> rows;
  if ((rc = Query(db, "PRAGMA quick_check(3)", rows)) != SQLITE_OK) {
    failure = FailureFrom(db, rc);
    return nullptr;
  }
  if (rows.size() != 1 || rows.front() != "ok") {
    failure = {true, "integrity check failed: " + JoinLines(rows)};
    return nullptr;
  }

  // Nothing is written before the file is known to be ours: a file moved aside keeps its bytes.
  std::int64_t applicationId = 0;
  std::int64_t version = 0;
  std::int64_t objects = 0;
  if ((rc = QueryInt(db, "PRAGMA application_id", applicationId)) != SQLITE_OK ||
      (rc = QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
      (rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK) {
    failure = FailureFrom(db, rc);
    return nullptr;
  }
  const bool isNew = applicationId == 0 && version == 0 && objects == 0;
  if (applicationId == kApplicationId && version > kSchemaVersion) {
    failure = {false,
               fmt::format("written by a newer version of the game (format {}, this version reads {})", version,
                           kSchemaVersion),
               SqliteStore::OpenResult::newerVersion};
    return nullptr;
  }
  if (!isNew && (applicationId != kApplicationId || version != kSchemaVersion)) {
    failure = {true, fmt::format("unexpected schema: application_id {:#x}, user_version {}, {} schema "
                                 "objects",
                                 applicationId, version, objects)};
    return nullptr;
  }

  // Journal mode and sync level, measured on the development machine (median of 5000 writes
  // through this store, each its own transaction): WAL + synchronous=FULL 135-150 us (p90 ~260 us),
  // WAL + synchronous=NORMAL ~14 us (p90 ~16 us), rollback journal + FULL ~1 ms. WAL + NORMAL is
  // what we need: a committed write is in the WAL file (the OS page cache) before Set returns, so
  // it survives the process being killed, and WAL never leaves a damaged file on power loss - at
  // worst the last writes before the cut are lost. FULL would keep those too, at ten times the
  // cost per write. Without WAL (a file system that cannot share memory), the rollback journal
  // needs FULL to stay safe from damage on power loss.
  rows.clear();
  if ((rc = Query(db, "PRAGMA journal_mode=WAL", rows)) != SQLITE_OK) {
    failure = FailureFrom(db, rc);
    return nullptr;
  }
  const bool wal = !rows.empty() && rows.front() == "wal";
  if ((rc = sqlite3_exec(db, wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr, nullptr,
                         nullptr)) != SQLITE_OK) {
    failure = FailureFrom(db, rc);
    return nullptr;
  }
  if (!wal) {
    debug::Log(
        fmt::format("progress store {}: write-ahead logging is not available here; using the "
                    "slower rollback journal",
                    conn->path));
  }

  if (isNew) {
    // A new (or empty) file: create the table. The ids go in the same transaction so a file is
    // never left looking like ours without the table, or the other way round.
    rc = sqlite3_exec(db,
                      fmt::format("BEGIN IMMEDIATE;"
                                  "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
                                  " value) WITHOUT ROWID;"
                                  "PRAGMA application_id={};PRAGMA user_version={};COMMIT;",
                                  kApplicationId, kSchemaVersion)
                          .c_str(),
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      failure = FailureFrom(db, rc);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return nullptr;
    }
  }

  rc = sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO kv(key, kind, value) VALUES(?1, ?2, ?3)", -1,
                          SQLITE_PREPARE_PERSISTENT, &conn->put, nullptr);
  sqlite3_stmt* all = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv", -1, &all, nullptr);
  if (rc != SQLITE_OK) {
    failure = FailureFrom(db, rc);
    if ((rc & 0xff) == SQLITE_ERROR) {  // our ids but not our columns
      failure = {true, "unexpected schema: " + failure.reason};
    }
    return nullptr;
  }
  persistWal = 0;  // a good store tidies its WAL away on close
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  int skipped = 0;
  while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
    if (!LoadRow(all, values)) ++skipped;
  }
  sqlite3_finalize(all);
  if (rc != SQLITE_DONE) {
    failure = FailureFrom(db, rc);
    return nullptr;
  }
  if (skipped > 0) {
    debug::Log(
        fmt::format("progress store {}: skipped {} entries with values this version cannot "
                    "read",
                    conn->path, skipped));
  }
  return conn;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += suffix;
  return out;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Moves a bad file and its companions to a free "<name>.corrupt-<stamp>[-n]" name. Companions
// keep SQLite's naming next to the moved file, so the moved copy opens with its WAL. Returns the
// new name (empty when the file could not be moved). `error` is set when something is left
// behind that a fresh store at the original path must not pick up.
fs::path MoveAside(const fs::path& path, std::string& error) {
  const fs::path base = WithSuffix(path, ".corrupt-" + LocalStamp());
  fs::path target;
  for (int n = 1; n <= 1000 && target.empty(); ++n) {
    fs::path candidate = n == 1 ? base : WithSuffix(base, fmt::format("-{}", n));
    bool taken = Exists(candidate);
    for (const char* companion : kCompanions) taken = taken || Exists(WithSuffix(candidate, companion));
    if (!taken) target = std::move(candidate);
  }
  if (target.empty()) {
    error = "no free name to move it to";
    return {};
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  for (const char* companion : kCompanions) {
    const fs::path from = WithSuffix(path, companion);
    if (!Exists(from)) continue;
    fs::rename(from, WithSuffix(target, companion), ec);
    // A journal left at the original path would be replayed into the fresh store.
    if (ec && !fs::remove(from, ec)) error = fmt::format("could not move or remove {}", from.string());
  }
  return target;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const fs::path& file) {
  // SQLite would set aside room for 20 pages of cache at the first read, writing into every one,
  // where our file has a few: pages are allocated as they are read instead. Only possible before
  // SQLite starts, and only settings: if it has started already, it keeps its own.
  static const int noBulkCache = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  static_cast<void>(noBulkCache);
  const std::string shown = file.string();
  auto inMemory = [&](OpenResult result, std::string problem, std::string_view what) {
    debug::Log(fmt::format("progress store {} {}; progress will not be saved this session", shown, what));
    auto store = std::unique_ptr<SqliteStore>(new SqliteStore(file, nullptr, MemoryStore{}));
    store->opened_ = result;
    store->problem_ = std::move(problem);
    return store;
  };
  if (file.empty()) return inMemory(OpenResult::unusable, "no path", "has no path");

  std::string folderError;
  if (file.has_parent_path()) files::CreatePrivateFolders(file.parent_path(), folderError);  // TryOpen reports it

  std::vector<fs::path> absentCompanions;
  for (const char* companion : kCompanions) {
    if (!Exists(WithSuffix(file, companion))) absentCompanions.push_back(WithSuffix(file, companion));
  }
  MemoryStore values;
  Failure failure;
  if (auto conn = TryOpen(file, values, failure)) {
    return std::unique_ptr<SqliteStore>(new SqliteStore(file, std::move(conn), std::move(values)));
  }
  if (!failure.fileIsBad) {
    // A newer game's file is left as we found it: the companions SQLite made while looking (an
    // empty WAL, its index) go again. Only there: a locked file's companions may be another
    // program's, in use.
    if (failure.result == OpenResult::newerVersion) {
      std::error_code ec;
      for (const fs::path& made : absentCompanions) fs::remove(made, ec);
    }
    return inMemory(failure.result, failure.reason, fmt::format("could not be opened ({})", failure.reason));
  }

  std::string moveError;
  const fs::path moved = MoveAside(file, moveError);
  if (moved.empty()) {
    return inMemory(
        OpenResult::unusable, failure.reason,
        fmt::format("could not be opened ({}) and could not be moved aside ({})", failure.reason, moveError));
  }
  if (!moveError.empty()) {
    return inMemory(
        OpenResult::unusable, failure.reason,
        fmt::format("could not be opened ({}); moved it to {} but {}", failure.reason, moved.string(), moveError));
  }
  MemoryStore fresh;
  Failure freshFailure;
  if (auto conn = TryOpen(file, fresh, freshFailure)) {
    debug::Log(
        fmt::format("progress store {} could not be opened ({}); moved it to {} and started a "
                    "fresh store",
                    shown, failure.reason, moved.string()));
    auto store = std::unique_ptr<SqliteStore>(new SqliteStore(file, std::move(conn), std::move(fresh)));
    store->opened_ = OpenResult::movedAside;
    store->problem_ = failure.reason;
    store->movedAsideTo_ = moved;
    return store;
  }
  return inMemory(OpenResult::unusable, freshFailure.reason,
                  fmt::format("could not be opened ({}); moved it to {} but a fresh store could not "
                              "be created either ({})",
                              failure.reason, moved.string(), freshFailure.reason));
}

std::unique_ptr<SqliteStore> SqliteStore::NotSaving(const fs::path& file, std::string why) {
  debug::Log(
      fmt::format("progress store {} is not used ({}); progress will not be saved this session", file.string(), why));
  auto store = std::unique_ptr<SqliteStore>(new SqliteStore(file, nullptr, MemoryStore{}));
  store->opened_ = OpenResult::unusable;
  store->problem_ = std::move(why);
  return store;
}

SqliteStore::SqliteStore(fs::path path, std::unique_ptr<detail::SqliteConnection> connection, MemoryStore values)
    : path_(std::move(path)), connection_(std::move(connection)), values_(std::move(values)) {}

SqliteStore::~SqliteStore() = default;

int SqliteStore::GetInt(std::string_view key, int defaultValue) const { return values_.GetInt(key, defaultValue); }

float SqliteStore::GetFloat(std::string_view key, float defaultValue) const {
  return values_.GetFloat(key, defaultValue);
}

std::string SqliteStore::GetString(std::string_view key, std::string_view defaultValue) const {
  return values_.GetString(key, defaultValue);
}

bool SqliteStore::HasKey(std::string_view key) const { return values_.HasKey(key); }

void SqliteStore::SetInt(std::string_view key, int value) {
  Save(key, value);
  values_.SetInt(key, value);
}

void SqliteStore::SetFloat(std::string_view key, float value) {
  Save(key, value);
  values_.SetFloat(key, value);
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
  MemoryStore::Value v{std::string(value)};
  Save(key, v);
  values_.Set(key, std::move(v));
}

void SqliteStore::Save(std::string_view key, const MemoryStore::Value& value) {
  if (!connection_) return;  // Open() already said that nothing is saved
  sqlite3_stmt* put = connection_->put;
  // Autocommit: the statement is its own transaction, committed when step returns. A null data
  // pointer would bind SQL NULL, so an empty view is bound as "".
  const char* keyText = key.data() != nullptr ? key.data() : "";
  int rc = sqlite3_bind_text64(put, 1, keyText, key.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc == SQLITE_OK) {
    if (const int* i = std::get_if<int>(&value)) {
      rc = sqlite3_bind_int(put, 2, static_cast<int>(Kind::Int));
      if (rc == SQLITE_OK) rc = sqlite3_bind_int(put, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      rc = sqlite3_bind_int(put, 2, static_cast<int>(Kind::Float));
      if (rc == SQLITE_OK) rc = sqlite3_bind_double(put, 3, static_cast<double>(*f));
    } else {
      const std::string& s = std::get<std::string>(value);
      rc = sqlite3_bind_int(put, 2, static_cast<int>(Kind::String));
      if (rc == SQLITE_OK) rc = sqlite3_bind_text64(put, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
  }
  std::string error;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(put);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK) error = sqlite3_errmsg(connection_->db);
  } else {
    error = sqlite3_errstr(rc);
  }
  sqlite3_reset(put);
  sqlite3_clear_bindings(put);  // the bound text belongs to the caller
  if (rc != SQLITE_OK) {
    ++failedWrites_;
    // SQLite reports a full disk as SQLITE_FULL only on some paths; others are I/O errors.
    const int systemError = sqlite3_system_errno(connection_->db);
    diskFull_ = (rc & 0xff) == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT;
    debug::Log(
        fmt::format("progress store {}: could not save \"{}\" ({}); the value is kept for this "
                    "session only",
                    connection_->path, key, error));
  }
}

}  // namespace sl
