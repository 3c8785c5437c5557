// The file-backed store: values survive reopening and the process being killed, bad files are
// moved aside instead of stopping the game, and unusable places fall back to memory.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace sl {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// A file whose size cannot be read, such as a missing one, comes back as the text "<unreadable>"
// instead of failing. Before-and-after comparisons therefore still notice a file that disappeared.
std::string ReadFile(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return "<unreadable>";
  std::string bytes(size, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Compares file contents without printing kilobytes of binary on failure.
::testing::AssertionResult HoldsBytes(const fs::path& path, const std::string& expected) {
  const std::string actual = ReadFile(path);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " holds " << actual.size() << " other bytes, expected "
                                       << expected.size();
}

// Truncates first, so a maker that reads a file, patches the bytes and writes them back leaves no
// tail of the older contents.
void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reproducible bytes that look like nothing in particular.
std::string Garbage(std::size_t size, std::uint32_t seed) {
  // A linear congruential generator that wraps modulo 2^32. The top byte is taken because the low
  // bits of such a generator repeat after short cycles. Seed 1 steps to 1015568748, whose top byte
  // is 60. Equal size and seed give equal bytes, so tests call this again for the expected
  // contents instead of keeping a copy.
  std::string out(size, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

// Local time in fixed-width, zero-padded fields, so comparing two stamps as strings compares their
// times: 5 March 2024, 07:08:09 becomes "20240305-070809". The 15 characters and the terminator
// fit well within the buffer.
std::string StampAt(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Files moved aside in `dir` (main files only, not their -wal/-shm companions), sorted by name.
std::vector<fs::path> MovedAside(const fs::path& dir) {
  // regex_match has to cover the whole name, so only a trailing companion suffix excludes a file.
  // "progress.db.corrupt-20240305-070809-wal" is skipped, while the same name ending in "-2"
  // counts as a main file.
  static const std::regex companion(".*-(wal|shm|journal)");
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".corrupt-") != std::string::npos && !std::regex_match(name, companion)) {
      out.push_back(entry.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Runs SQL on a file with a connection of its own, the way another program would.
void RawExec(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // sqlite3_exec allocates the message on failure and leaves it null on success. It has to be
  // released with sqlite3_free, which accepts null.
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// gtest builds a new fixture for every test, so no file or captured log line carries over between
// tests. Stores opened in a test body are local to it and close before dir_ is destroyed.
class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { debug::SetEchoToStderr(false); }
  fs::path File() const { return dir_ / "progress.db"; }

  testing::TempDir dir_;
  debug::LogCapture log_;
};

// ---------------------------------------------------------------- keeping values

using Value = MemoryStore::Value;

// Chooses the setter by the alternative the variant holds, so one table can mix ints, floats and
// strings.
void Put(Store& s, std::string_view key, const Value& v) {
  if (const int* i = std::get_if<int>(&v))
    s.SetInt(key, *i);
  else if (const float* f = std::get_if<float>(&v))
    s.SetFloat(key, *f);
  else
    s.SetString(key, std::get<std::string>(v));
}

// Checks presence first, because a stored value could equal the default passed to the getter. The
// getter has to match the type in `v`, since a key read as another type yields the default.
void ExpectHolds(const Store& s, std::string_view key, const Value& v) {
  SCOPED_TRACE("key '" + std::string(key) + "'");
  ASSERT_TRUE(s.HasKey(key));
  if (const int* i = std::get_if<int>(&v)) {
    EXPECT_EQ(s.GetInt(key, -1), *i);
  } else if (const float* f = std::get_if<float>(&v)) {
    const float got = s.GetFloat(key, -1.0f);
    // NaN compares unequal even to itself, so it needs its own test. Only being NaN is required
    // here, not one particular bit pattern.
    if (std::isnan(*f)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      // Bits are compared because == treats -0.0f and 0.0f as equal. Their patterns are 0x80000000
      // and 0x00000000, so a lost sign shows up here.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(*f)) << got << " vs " << *f;
    }
  } else {
    EXPECT_EQ(s.GetString(key, "<default>"), std::get<std::string>(v));
  }
}

TEST_F(SqliteStoreTest, ValuesSurviveCloseAndReopen) {
  // The s suffix on the text values matters for "a\0b"s: it makes a string of three characters,
  // where a plain literal would end at the NUL. The two "trailing space " keys differ only in the
  // case of the first letter and must stay two entries.
  const struct {
    std::string key;
    Value value;
  } cases[] = {
      {"LevelsUnlocked", 7},
      {"int max", std::numeric_limits<int>::max()},
      {"int min", std::numeric_limits<int>::min()},
      {"1 race_Time", 12.345f},
      {"negative zero", -0.0f},
      {"infinity", std::numeric_limits<float>::infinity()},
      {"minus infinity", -std::numeric_limits<float>::infinity()},
      {"not a number", std::numeric_limits<float>::quiet_NaN()},
      {"smallest float", std::numeric_limits<float>::denorm_min()},
      {"largest float", std::numeric_limits<float>::max()},
      {"carSaved", "3"s},
      {"empty", ""s},
      {"embedded nul", "a\0b"s},
      {"Grüße 🚗", "ünïcödé 🏁"s},
      {"long", std::string(100'000, 'x')},
      {"trailing space ", 1},
      {"Trailing space ", 2},
  };
  {
    // The inner scope closes this store before the second Open, so the checks below read what
    // reached the file and not what this object remembers.
    auto store = SqliteStore::Open(File());
    ASSERT_TRUE(store->IsPersistent());
    for (const auto& c : cases) Put(*store, c.key, c.value);
    // A key handed over as a view into a longer text: only the viewed part is the key.
    const std::string longer = "CoinsGameAndMore";
    // The view covers "CoinsGame", but the characters after it go on with "AndMore" and no NUL in
    // between. Code that took the data pointer for a C string would store the longer key, which
    // the HasKey check after reopening rules out.
    store->SetInt(std::string_view(longer).substr(0, 9), 250);
    // The empty key, given as a default-constructed view (whose data pointer is null).
    store->SetString(std::string_view{}, "the empty key");
    // The later type wins on disk too.
    store->SetInt("swapped", 5);
    store->SetString("swapped", "five");
  }
  auto store = SqliteStore::Open(File());
  ASSERT_TRUE(store->IsPersistent());
  for (const auto& c : cases) ExpectHolds(*store, c.key, c.value);
  EXPECT_EQ(store->GetInt("CoinsGame"), 250);
  EXPECT_FALSE(store->HasKey("CoinsGameAndMore"));
  EXPECT_EQ(store->GetString(""), "the empty key");
  // Had the earlier int survived next to the string, this would read 5 instead of the default.
  EXPECT_EQ(store->GetInt("swapped", -1), -1);
  EXPECT_EQ(store->GetString("swapped"), "five");
  // An ordinary close and reopen must log nothing. The streamed front() is evaluated only when the
  // expectation fails, that is when there is at least one line.
  EXPECT_TRUE(log_.Lines().empty()) << log_.Lines().front();
}

TEST_F(SqliteStoreTest, CreatesMissingFolders) {
  // Two levels are missing, so creating just the direct parent would not be enough.
  const fs::path file = dir_ / "a" / "b" / "progress.db";
  {
    auto store = SqliteStore::Open(file);
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->Path(), file);
    store->SetInt("Cars", 3);
  }
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(SqliteStore::Open(file)->GetInt("Cars"), 3);
}

// Returns the permission bits together with the setuid, setgid and sticky bits. A failed stat
// gives -1, which matches no expected mode, so a missing file fails the comparison.
int ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Progress is nobody else's business: the folders the store makes and its files, WAL included.
TEST_F(SqliteStoreTest, NewFoldersAndFilesAreTheUsersOnly) {
  // With umask 022, plain creation would give folders 0755 and files 0644, so the stricter modes
  // below can only come from the store. The umask belongs to the whole process and is put back at
  // the end for later tests.
  const mode_t old = ::umask(022);
  const fs::path file = dir_ / "a" / "b" / "progress.db";
  auto store = SqliteStore::Open(file);
  store->SetInt("Cars", 3);
  // The store has to be open and written to at this point: SQLite normally removes -wal and -shm
  // when the last connection closes, and there would be no modes to check.
  ASSERT_TRUE(fs::exists(file.string() + "-wal"));
  EXPECT_EQ(ModeOf(dir_ / "a"), 0700);
  EXPECT_EQ(ModeOf(dir_ / "a" / "b"), 0700);
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(ModeOf(file.string() + suffix), 0600) << suffix;
  ::umask(old);
}

// A child process writes "k<i>" = i in a loop and reports each i through a pipe once Set has
// returned. It is killed at an arbitrary moment; every reported write must be in the file.
// Several rounds on the same file, so recovering from one kill is itself survived.
TEST_F(SqliteStoreTest, AcknowledgedWritesSurviveTheProcessBeingKilled) {
  using Clock = std::chrono::steady_clock;
  // The first number not yet acknowledged. If round 0 ends with 899 acknowledged, round 1 starts
  // writing at k900, so keys keep growing over the rounds. A write the child made but never
  // reported is simply made again.
  int next = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child keeps only the write end. It leaves through _exit or by being killed, so it
      // never runs the destructors of its copy of the fixture or goes on with the parent's tests.
      close(fds[0]);
      auto store = SqliteStore::Open(File());
      if (!store->IsPersistent()) _exit(2);
      // There is no end condition: the child runs until it is killed, or leaves with a code of its
      // own if the store or the pipe fails.
      for (int i = next;; ++i) {
        store->SetInt("k" + std::to_string(i), i);
        store->SetInt("latest", i);
        // Reported only after both calls have returned, which is what makes the number a promise.
        // Four bytes are below PIPE_BUF, so the write is never split and the parent never sees
        // half a number.
        if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
      }
    }
    // While the parent held a write end, the pipe would never report end of file, and the draining
    // loop after the kill would block for good.
    close(fds[1]);
    int lastAck = -1;
    int ack = 0;
    // Rounds last 150, 250 and 350 ms, so the kill lands at a different point of the child's work
    // each time.
    const auto until = Clock::now() + std::chrono::milliseconds(150 + 100 * round);
    // The second condition keeps waiting past the deadline until one write is acknowledged, so a
    // slow start does not leave the round with nothing to check. A silent second in poll or a
    // closed pipe ends the wait.
    while (Clock::now() < until || lastAck < 0) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      if (read(fds[0], &ack, sizeof ack) != static_cast<ssize_t>(sizeof ack)) break;
      lastAck = ack;
    }
    // SIGKILL cannot be caught, so the child's store gets no chance to close or flush anything.
    kill(pid, SIGKILL);
    // Whatever the child reported before it died counts too.
    while (read(fds[0], &ack, sizeof ack) == static_cast<ssize_t>(sizeof ack)) lastAck = ack;
    close(fds[0]);
    int status = 0;
    // Reaps the child. Its status then tells a death by signal from an exit with code 2 or 3,
    // which would mean the round tested something else.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself";
    ASSERT_GE(lastAck, next) << "the child acknowledged nothing";

    auto store = SqliteStore::Open(File());
    ASSERT_TRUE(store->IsPersistent());
    int missing = 0;
    // Starts at 0 and not at `next`, so writes from earlier rounds are checked again after each
    // later kill and recovery.
    for (int i = 0; i <= lastAck; ++i) {
      if (store->GetInt("k" + std::to_string(i), -1) != i) ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << lastAck + 1 << " acknowledged writes";
    // May be larger than lastAck: the child can be killed after storing the next number but before
    // reporting it.
    EXPECT_GE(store->GetInt("latest", -1), lastAck);
    // What a kill leaves behind must be recovered as a normal open, not treated as a bad file and
    // replaced.
    EXPECT_FALSE(log_.ContainsFragment("could not be opened"));
    next = lastAck + 1;
  }
}

// ---------------------------------------------------------------- bad files

struct BadFile {
  const char* name;
  // Called with the store's path while nothing exists there yet; it has to leave a non-empty file.
  std::function<void(const fs::path&)> make;
  const char* reason;  // what the log line gives as the cause
};

// A real store with enough rows to span many pages.
void MakeFullStore(const fs::path& file) {
  // 300 values of 200 bytes are 60,000 bytes, about 15 pages of 4096 before any overhead, so the
  // makers can damage a page in the middle. The store closes on return, before they touch the
  // bytes.
  auto store = SqliteStore::Open(file);
  for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
}

// gtest finds this by argument-dependent lookup and prints the case name in failures; otherwise it
// would dump the raw bytes of the struct.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

class BadFileTest : public SqliteStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, IsMovedAsideAndAFreshStoreStarts) {
  GetParam().make(File());
  // Taken after the maker has run and before Open, as the reference for the moved file. The log is
  // cleared next because some makers open a store themselves.
  const std::string badBytes = ReadFile(File());
  ASSERT_FALSE(badBytes.empty());
  log_.Clear();

  // Taken on both sides of Open so that the stamp in the file name can be bounded without knowing
  // the exact second. The comparisons allow equality, as all three often fall within the same
  // second.
  const std::string stampBefore = StampAt(std::time(nullptr));
  auto store = SqliteStore::Open(File());
  const std::string stampAfter = StampAt(std::time(nullptr));
  ASSERT_TRUE(store->IsPersistent());

  const std::vector<fs::path> moved = MovedAside(dir_.Path());
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(store->Opened(), SqliteStore::OpenResult::movedAside);
  // The path the store reports has to be the file actually found in the folder, not just a
  // well-formed name.
  EXPECT_EQ(store->MovedAsideTo(), moved[0]);
  const std::string name = moved[0].filename().string();
  // No counter may follow the stamp here, since the folder holds no earlier moved file to clash
  // with.
  ASSERT_TRUE(std::regex_match(name, std::regex(R"(progress\.db\.corrupt-\d{8}-\d{6})"))) << name;
  // Drops the 20 characters of the fixed prefix and leaves just the stamp, in the layout StampAt
  // produces.
  const std::string stamp = name.substr(std::string("progress.db.corrupt-").size());
  EXPECT_LE(stampBefore, stamp);  // the stamp is the local time of the move
  EXPECT_LE(stamp, stampAfter);
  EXPECT_TRUE(HoldsBytes(moved[0], badBytes));

  // The fragment ends with the reason and no closing parenthesis, so the log may add detail after
  // it.
  EXPECT_TRUE(log_.ContainsFragment("progress store " + File().string() + " could not be opened (" + GetParam().reason))
      << (log_.Lines().empty() ? "(no log)" : log_.Lines().front());
  EXPECT_TRUE(log_.ContainsFragment("; moved it to " + moved[0].string() + " and started a fresh store"));

  // The files derived from MakeFullStore held "key0"; finding it here would mean old rows were
  // carried into the fresh store.
  EXPECT_FALSE(store->HasKey("key0"));
  store->SetInt("CoinsGame", 7);
  // Closes the fresh store before the path is opened again. Assigning directly would run the
  // second Open while the first store was still open.
  store.reset();
  log_.Clear();
  store = SqliteStore::Open(File());
  EXPECT_EQ(store->GetInt("CoinsGame"), 7);
  EXPECT_EQ(MovedAside(dir_.Path()).size(), 1u) << "the fresh store was taken for a bad one";
  EXPECT_TRUE(log_.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(BadFile{"Garbage", [](const fs::path& f) { WriteFile(f, Garbage(8192, 1)); },
                              "file is not a database"},
                      BadFile{"FewBytes", [](const fs::path& f) { WriteFile(f, "hello"); }, "file is not a database"},
                      // Header fields this SQLite cannot work with: opened, such a file would refuse
                      // every run after this one too.
                      BadFile{"UnknownSchemaFormat",
                              [](const fs::path& f) {
                                MakeFullStore(f);
                                std::string bytes = ReadFile(f);
                                // Bytes 44 to 47 of an SQLite header are the schema format number,
                                // stored big-endian, so this sets it to 9, while SQLite defines 1
                                // to 4. The explicit length is needed because the literal starts
                                // with a NUL and would otherwise give an empty string.
                                bytes.replace(44, 4, std::string("\0\0\0\x09", 4));
                                WriteFile(f, bytes);
                              },
                              "unsupported file format"},
                      BadFile{"UnknownWriteFormat",
                              [](const fs::path& f) {
                                MakeFullStore(f);
                                std::string bytes = ReadFile(f);
                                // Byte 18 is the write version, where 1 means rollback journal and
                                // 2 means WAL. The read version in byte 19 stays as it was, so
                                // SQLite still agrees to read the file.
                                bytes[18] = 3;  // SQLite would open it read-only
                                WriteFile(f, bytes);
                              },
                              "unsupported file format (write version 3)"},
                      BadFile{"TruncatedStore",
                              [](const fs::path& f) {
                                MakeFullStore(f);
                                // The first third keeps the header, so the file still looks like a
                                // database and fails only because pages it refers to are gone.
                                fs::resize_file(f, fs::file_size(f) / 3);
                              },
                              "database disk image is malformed"},
                      BadFile{"OverwrittenPage",
                              [](const fs::path& f) {
                                MakeFullStore(f);
                                std::string bytes = ReadFile(f);
                                // Makes sure the third page exists in full. With a shorter file
                                // the replacement below would throw or add bytes at the end
                                // instead of damaging a page.
                                ASSERT_GT(bytes.size(), 3u * 4096);
                                // Overwrites bytes 8192 to 12287, the third page at SQLite's
                                // default page size of 4096. The length stays the same and the
                                // header is untouched, so neither gives the damage away.
                                bytes.replace(2 * 4096, 4096, Garbage(4096, 2));
                                WriteFile(f, bytes);
                              },
                              "database disk image is malformed"},
                      // Damage that reading the table alone would not notice: only the check at open finds it.
                      BadFile{"DamagedPageLayout",
                              [](const fs::path& f) {
                                MakeFullStore(f);
                                std::string bytes = ReadFile(f);
                                ASSERT_GT(bytes.size(), 3u * 4096);
                                // Overwrites bytes 8292 to 8591. Starting 100 bytes into the third
                                // page leaves the page header at its beginning intact, so the page
                                // still looks valid at first sight.
                                bytes.replace(2 * 4096 + 100, 300, std::string(300, '\x37'));
                                WriteFile(f, bytes);
                              },
                              "integrity check failed"},
                      BadFile{"ForeignTables",
                              [](const fs::path& f) {
                                // A perfectly healthy database that belongs to something else: no
                                // page is damaged, only the tables are not the store's.
                                RawExec(f,
                                        "CREATE TABLE players(id INTEGER PRIMARY KEY, name TEXT);"
                                        "INSERT INTO players VALUES(1, 'ann');");
                              },
                              "unexpected schema"},
                      BadFile{"ForeignKeyValueTable",
                              [](const fs::path& f) {
                                // Uses the store's own table name with other columns, so
                                // recognising a store by the name `kv` alone would not be enough.
                                RawExec(f,
                                        "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT);"
                                        "INSERT INTO kv VALUES('CoinsGame', 'lots');");
                              },
                              "unexpected schema"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SqliteStoreTest, CompanionFilesMoveWithTheBadFile) {
  const fs::path wal = File().string() + "-wal";
  const fs::path shm = File().string() + "-shm";
  // Three different seeds, so each file can be told apart by its contents wherever it ends up.
  WriteFile(File(), Garbage(4096, 3));
  WriteFile(wal, Garbage(5000, 4));
  WriteFile(shm, Garbage(3000, 5));

  auto store = SqliteStore::Open(File());
  ASSERT_TRUE(store->IsPersistent());
  const std::vector<fs::path> moved = MovedAside(dir_.Path());
  ASSERT_EQ(moved.size(), 1u);
  // Kept next to the moved file under SQLite's own naming, so the pair still opens together. The
  // WAL may hold the last writes and keeps its bytes; -shm is an index SQLite rebuilds anyway.
  EXPECT_TRUE(HoldsBytes(moved[0].string() + "-wal", Garbage(5000, 4)));
  EXPECT_TRUE(fs::exists(moved[0].string() + "-shm"));
  // The fresh store may already have created its own -wal and -shm at these paths, so their
  // absence cannot be required, only that the old contents are gone.
  EXPECT_FALSE(HoldsBytes(wal, Garbage(5000, 4)));
  EXPECT_FALSE(HoldsBytes(shm, Garbage(3000, 5)));

  // A full write, close and reopen shows that no leftover of the old WAL interferes with the new
  // database.
  store->SetString("carSaved", "2");
  store.reset();
  EXPECT_EQ(SqliteStore::Open(File())->GetString("carSaved"), "2");
}

TEST_F(SqliteStoreTest, ANameAlreadyTakenGetsACounter) {
  // Earlier moves with the stamps this one could get: the new move must not replace any of them.
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> stamps;
  // Seven stamps, from one second before `now` to five seconds after it, so the clash still
  // happens if Open runs a few seconds late.
  for (int s = -1; s <= 5; ++s) {
    stamps.push_back(StampAt(now + s));
    // Each file contains its own stamp, so being overwritten or swapped with another shows up in
    // the comparison below.
    WriteFile(File().string() + ".corrupt-" + stamps.back(), "earlier " + stamps.back());
  }
  WriteFile(File(), Garbage(4096, 6));

  auto store = SqliteStore::Open(File());
  ASSERT_TRUE(store->IsPersistent());
  for (const std::string& s : stamps) {
    EXPECT_EQ(ReadFile(File().string() + ".corrupt-" + s), "earlier " + s);
  }
  const std::vector<fs::path> moved = MovedAside(dir_.Path());
  // Seven earlier files plus the one moved now, which makes eight.
  ASSERT_EQ(moved.size(), stamps.size() + 1);
  std::vector<fs::path> added;
  for (const fs::path& p : moved) {
    // The new file is picked out by its contents, because its name depends on the second in which
    // Open ran.
    if (ReadFile(p) == Garbage(4096, 6)) added.push_back(p);
  }
  ASSERT_EQ(added.size(), 1u);
  // Counting starts at 2: the plain name stands for the first file with that stamp.
  EXPECT_TRUE(std::regex_match(added[0].filename().string(), std::regex(R"(progress\.db\.corrupt-\d{8}-\d{6}-2)")))
      << added[0];
  EXPECT_TRUE(log_.ContainsFragment("moved it to " + added[0].string() + " and started a fresh store"));
}

// ---------------------------------------------------------------- no usable file

struct Unusable {
  const char* name;
  // Receives the temporary folder instead of a finished path, because a case may need to place the
  // store below something that is not a folder.
  std::function<fs::path(const fs::path& dir)> make;  // returns the store path
  fs::path keep;                                      // relative to dir: must survive untouched
};

void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }

class UnusableTest : public SqliteStoreTest, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableTest, FallsBackToMemoryAndTouchesNothing) {
  const fs::path file = GetParam().make(dir_.Path());
  const fs::path keep = dir_ / GetParam().keep;
  // Read before Open, so the comparison at the end covers the open as well as the writes made
  // afterwards.
  const std::string kept = ReadFile(keep);

  auto store = SqliteStore::Open(file);
  // Even a failed open yields a usable store; callers learn about the failure from IsPersistent
  // and not from a null pointer.
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->IsPersistent());
  // Still the path that was asked for, although nothing is stored there.
  EXPECT_EQ(store->Path(), file);
  EXPECT_TRUE(log_.ContainsFragment("progress store " + file.string() + " could not be opened ("));
  EXPECT_TRUE(log_.ContainsFragment("progress will not be saved this session"));

  store->SetInt("CoinsGame", 40);
  store->SetString("carSaved", "1");
  EXPECT_EQ(store->GetInt("CoinsGame"), 40);
  EXPECT_EQ(store->GetString("carSaved"), "1");

  EXPECT_EQ(ReadFile(keep), kept);
  // Moving aside is meant for damaged files. A folder in the way, or a file in place of the parent
  // folder, must keep its name.
  EXPECT_TRUE(MovedAside(dir_.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Places, UnusableTest,
                         ::testing::Values(Unusable{"PathIsAFolder",
                                                    [](const fs::path& dir) {
                                                      fs::create_directories(dir / "progress.db");
                                                      // Putting a file inside the folder gives the test
                                                      // something that would be lost if the store removed
                                                      // or renamed the folder to make room.
                                                      WriteFile(dir / "progress.db" / "keep.txt", "mine");
                                                      return dir / "progress.db";
                                                    },
                                                    "progress.db/keep.txt"},
                                           Unusable{"ParentIsAFile",
                                                    [](const fs::path& dir) {
                                                      // A regular file stands where the parent folder
                                                      // should be, so the missing folder cannot be
                                                      // created.
                                                      WriteFile(dir / "saves", "not a folder");
                                                      return dir / "saves" / "progress.db";
                                                    },
                                                    "saves"}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- good files that may not be used

struct LeftAlone {
  const char* name;
  // Works on a closed store file, since the temporary store that wrote the value is destroyed
  // before this is called.
  std::function<void(const fs::path&)> make;  // from a store holding CoinsGame = 5
  SqliteStore::OpenResult result;
  const char* reason;
  // Defaults to false, so only the cases that depend on file modes have to mention it.
  bool permissions = false;  // run as a user the permissions apply to
};

void PrintTo(const LeftAlone& l, std::ostream* os) { *os << l.name; }

class LeftAloneTest : public SqliteStoreTest, public ::testing::WithParamInterface<LeftAlone> {};

// Not damage: never moved, never written, no files left beside it; the session runs from memory.
TEST_P(LeftAloneTest, IsNeitherMovedNorChanged) {
  SqliteStore::Open(File())->SetInt("CoinsGame", 5);
  GetParam().make(File());
  testing::OpenForOrdinaryUser(dir_.Path());
  // The snapshot of contents and names has to follow the maker, which changes the file itself and
  // may leave a -wal beside it that belongs to the starting state.
  const std::string bytes = ReadFile(File());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());

  // A lambda, so that the same checks can run directly or as another user. Its store is destroyed
  // when it returns, so the comparisons afterwards also cover whatever closing does.
  const auto open = [&] {
    auto store = SqliteStore::Open(File());
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_EQ(store->Opened(), GetParam().result);
    EXPECT_NE(store->OpenProblem().find(GetParam().reason), std::string::npos) << store->OpenProblem();
    EXPECT_TRUE(log_.ContainsFragment("could not be opened (" + std::string(GetParam().reason)));
    EXPECT_TRUE(log_.ContainsFragment("progress will not be saved this session"));
    // Differs from the 5 in the file, so a value that slipped through to disk would change the
    // bytes compared below.
    store->SetInt("CoinsGame", 300);
    EXPECT_EQ(store->GetInt("CoinsGame"), 300);
  };
  // Root is not held back by file modes, so these cases need an ordinary user to be refused at
  // all. Where such a user cannot reach the folder the test is skipped, as it would prove nothing.
  if (GetParam().permissions) {
    if (!testing::OrdinaryUserCanReach(dir_.Path())) {
      GTEST_SKIP() << "running as root, and user nobody cannot reach " << dir_.Path() << " to be refused";
    }
    EXPECT_TRUE(testing::AsOrdinaryUser(open));
  } else {
    open();
  }

  EXPECT_TRUE(HoldsBytes(File(), bytes));
  std::vector<std::string> after;
  for (const auto& e : fs::directory_iterator(dir_.Path())) after.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so both lists are sorted first. Equal lists then
  // rule out new journal or WAL files as well as a renamed or removed store.
  std::sort(names.begin(), names.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, names);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LeftAloneTest,
    ::testing::Values(LeftAlone{"NoPermission", [](const fs::path& f) { fs::permissions(f, fs::perms::none); },
                                SqliteStore::OpenResult::noPermission, "permission denied", true},
                      LeftAlone{"ReadOnly",
                                [](const fs::path& f) {
                                  fs::permissions(
                                      f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                                },
                                SqliteStore::OpenResult::noPermission, "the file is read-only", true},
                      LeftAlone{"WrittenByANewerVersion",
                                [](const fs::path& f) { RawExec(f, "PRAGMA user_version = 2"); },
                                SqliteStore::OpenResult::newerVersion, "written by a newer version of the game"},
                      // A newer game killed before its WAL reached the main file: closing must not
                      // copy it in.
                      LeftAlone{"NewerVersionWithItsWal",
                                [](const fs::path& f) {
                                  sqlite3* db = nullptr;
                                  ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
                                  // By default SQLite copies the WAL into the main file and
                                  // deletes it when the last connection closes. This setting stops
                                  // the copy and the persist flag below stops the deletion.
                                  // Version 2 then exists only in the -wal file, and the store has
                                  // to take the WAL into account to notice it.
                                  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                                  int persist = 1;
                                  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
                                  ASSERT_EQ(sqlite3_exec(db,
                                                         "PRAGMA journal_mode=WAL; PRAGMA user_version = 2;"
                                                         "INSERT OR REPLACE INTO kv VALUES('CoinsGame', 0, 9)",
                                                         nullptr, nullptr, nullptr),
                                            SQLITE_OK);
                                  sqlite3_close(db);
                                  // Confirms the setup worked: with an empty or missing WAL this
                                  // case would be no different from the previous one.
                                  ASSERT_GT(fs::file_size(f.string() + "-wal"), 0u);
                                },
                                SqliteStore::OpenResult::newerVersion, "written by a newer version of the game"}),
    [](const auto& p) { return std::string(p.param.name); });

// A file another connection holds locked is not damaged: it must stay where it is.
TEST_F(SqliteStoreTest, ALockedFileIsLeftInPlace) {
  SqliteStore::Open(File())->SetInt("CoinsGame", 5);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // In WAL mode a writer does not block readers, so the connection first switches to a rollback
  // journal. There an exclusive transaction keeps others from even reading, and Open gets
  // "database is locked".
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

  auto store = SqliteStore::Open(File());
  EXPECT_FALSE(store->IsPersistent());
  EXPECT_TRUE(log_.ContainsFragment("could not be opened (database is locked)"));
  EXPECT_TRUE(MovedAside(dir_.Path()).empty());

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Once the lock is gone the same file opens normally with its old value, so the refusal left no
  // trace.
  store = SqliteStore::Open(File());
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(store->GetInt("CoinsGame"), 5);
}

TEST_F(SqliteStoreTest, AWriteThatCannotBeSavedIsLoggedOnceAndKeptForTheSession) {
  auto store = SqliteStore::Open(File());
  ASSERT_TRUE(store->IsPersistent());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // Takes the write lock without changing anything. The store is already open at this point, so it
  // is a single write that gets refused, not the open.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  store->SetInt("CoinsGame", 9);
  // The session still sees the new value even though saving it failed.
  EXPECT_EQ(store->GetInt("CoinsGame"), 9);
  const auto failures = std::count_if(log_.Lines().begin(), log_.Lines().end(), [](const std::string& l) {
    return l.find("could not save \"CoinsGame\"") != std::string::npos;
  });
  // Exactly one line for the refused write: neither silence nor a line for every attempt.
  EXPECT_EQ(failures, 1);

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  log_.Clear();
  // The same store object must save again once the lock is released, without being reopened and
  // without logging.
  store->SetInt("Cars", 2);
  EXPECT_TRUE(log_.Lines().empty());
  store.reset();

  store = SqliteStore::Open(File());
  EXPECT_EQ(store->GetInt("Cars"), 2);
  EXPECT_FALSE(store->HasKey("CoinsGame"));  // the refused write never reached the file
}

}  // namespace
}  // namespace sl
