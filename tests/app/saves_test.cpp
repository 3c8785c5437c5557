// The data folder as the shiftlight program uses it: one process at a time, saves that may not be
// used are left as they are, and the player is told whenever progress is not being kept. Most of
// these run the real program, because the faults they guard against are between processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/data_lock.h"
#include "app/save_notice.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"
#include "platform/ui/ui.h"
#include "scenes/scenes.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace game {
namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The program, started with its standard error going to `errFile` (standard output is dropped),
// optionally as the ordinary user. Returns its pid.
pid_t Start(const std::vector<std::string>& args, const fs::path& errFile, bool asOrdinaryUser = false) {
  std::error_code ec;
  fs::remove(errFile, ec);  // an earlier run's, which the ordinary user could not open
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (asOrdinaryUser && sl::testing::RunningAsRoot() &&
      (::setgid(sl::testing::kNobody) != 0 || ::setuid(sl::testing::kNobody) != 0)) {
    ::_exit(126);
  }
  const int out = ::open("/dev/null", O_WRONLY);
  const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ::dup2(out, 1);
  ::dup2(err, 2);
  std::vector<char*> argv{const_cast<char*>(SL_PROGRAM)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::setenv("SHIFTLIGHT_ASSETS", SL_ASSET_DIR, 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::execv(SL_PROGRAM, argv.data());
  ::_exit(127);
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Ran {
  int code;
  std::string err;
};

Ran RunProgram(const std::vector<std::string>& args, const fs::path& scratch, bool asOrdinaryUser = false) {
  const fs::path errFile = scratch / "stderr.txt";
  const int code = Wait(Start(args, errFile, asOrdinaryUser));
  return {code, Slurp(errFile)};
}

int Coins(const fs::path& dataDir) {
  sl::debug::SetEchoToStderr(false);
  return sl::SqliteStore::Open(dataDir / "progress.db")->GetInt("CoinsGame");
}

// ---------------------------------------------------------------- one process per folder

TEST(DataFolder, TwoRacesStartedTogetherNeverLoseAWin) {
  sl::testing::TempDir scratch;
  const fs::path data = scratch / "data";
  const std::vector<std::string> race{"race", "--level", "1", "--data-dir", data.string()};
  ASSERT_EQ(RunProgram(race, scratch.Path()).code, 0);
  const int prize = Coins(data);  // what one win of level 1 pays
  ASSERT_GT(prize, 0);

  int wins = 1;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t a = Start(race, scratch / "a.txt");
    const pid_t b = Start(race, scratch / "b.txt");
    const int codes[] = {Wait(a), Wait(b)};
    const std::string errs[] = {Slurp(scratch / "a.txt"), Slurp(scratch / "b.txt")};
    const pid_t other[] = {b, a};
    for (int i = 0; i < 2; ++i) {
      if (codes[i] == 0) {
        ++wins;
        continue;
      }
      EXPECT_EQ(codes[i], 1) << errs[i];
      EXPECT_NE(errs[i].find("the data folder " + data.string() + " is in use by another copy of Shiftlight (process " +
                             std::to_string(other[i]) + ")"),
                std::string::npos)
          << errs[i];
    }
    EXPECT_TRUE(codes[0] == 0 || codes[1] == 0) << "neither race ran";
  }
  EXPECT_EQ(Coins(data), prize * wins) << wins << " acknowledged wins";
}

TEST(DataFolder, TheLockFileSaysWhoHoldsTheFolderWhateverItSaidBefore) {
  sl::testing::TempDir scratch;
  const fs::path data = scratch / "data";
  const std::string mine = std::to_string(::getpid()) + "\n";
  // A fresh folder, a file left by a process with a longer pid (or junk), and one with a shorter.
  for (const char* before : {"", "4194303999\nleft over\n", "7\n"}) {
    SCOPED_TRACE(before);
    fs::create_directories(data);
    std::ofstream(data / DataFolderLock::kFileName, std::ios::trunc) << before;
    DataFolderLock::Outcome outcome{};
    std::string message;
    const auto lock = DataFolderLock::Acquire(data, outcome, message);
    ASSERT_EQ(outcome, DataFolderLock::Outcome::locked) << message;
    EXPECT_EQ(Slurp(data / DataFolderLock::kFileName), mine);
  }
}

// The kernel drops the lock with its holder: killing the game mid-run leaves nothing that blocks.
TEST(DataFolder, ALockHeldByALiveGameRefusesAndOneLeftByAKilledGameDoesNot) {
  sl::testing::TempDir scratch;
  const fs::path data = scratch / "data";
  const pid_t game = Start({"--headless", "--frames", "100000000", "--data-dir", data.string()}, scratch / "game.txt");
  // Wait (bounded) until the game holds the folder and has written its pid.
  bool holding = false;
  for (int i = 0; i < 3000 && !holding; ++i) {
    holding = Slurp(data / "shiftlight.lock") == std::to_string(game) + "\n";
    if (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(holding) << Slurp(scratch / "game.txt");

  const std::string inUse = "is in use by another copy of Shiftlight (process " + std::to_string(game) + ")";
  for (const std::vector<std::string>& second : {std::vector<std::string>{"race", "--data-dir", data.string()},
                                                 std::vector<std::string>{"--headless", "--data-dir", data.string()}}) {
    const Ran r = RunProgram(second, scratch.Path());
    EXPECT_EQ(r.code, 1) << second[0];
    EXPECT_NE(r.err.find(inUse), std::string::npos) << r.err;
  }

  ::kill(game, SIGKILL);
  EXPECT_EQ(Wait(game), 128 + SIGKILL);
  const Ran after = RunProgram({"race", "--level", "1", "--data-dir", data.string()}, scratch.Path());
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_GT(Coins(data), 0);
}

TEST(DataFolder, IsCreatedPrivateWithPrivateFiles) {
  sl::testing::TempDir scratch;
  const fs::path data = scratch / "new" / "data";
  ASSERT_EQ(RunProgram({"race", "--level", "1", "--data-dir", data.string()}, scratch.Path()).code, 0);
  EXPECT_EQ(ModeOf(scratch / "new"), 0700);
  EXPECT_EQ(ModeOf(data), 0700);
  for (const char* name : {"progress.db", "debug.log", "events.jsonl", "shiftlight.lock"}) {
    EXPECT_EQ(ModeOf(data / name), 0600) << name;
  }
}

// ---------------------------------------------------------------- saves the program may not use

struct SaveCase {
  const char* name;
  void (*make)(const fs::path& file);  // from a save holding a win
  bool asOrdinaryUser;                 // so that permissions apply
  int raceExit;                        // 1: the race's progress was not kept
  const char* notice;
  bool leftAsItWas;  // else moved aside
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

void NewerVersion(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void NoPermission(const fs::path& file) { ::chmod(file.c_str(), 0); }

void DamagedHeader(const fs::path& file) {
  std::string bytes = Slurp(file);
  bytes[44 + 3] = 9;  // a schema format number no SQLite knows
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class SaveCaseTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveCaseTest, RaceAndGameSayWhatBecameOfTheSave) {
  const SaveCase& c = GetParam();
  sl::testing::TempDir scratch;
  sl::testing::OpenForOrdinaryUser(scratch.Path());
  if (c.asOrdinaryUser) {
    for (const fs::path& needed : {scratch.Path(), fs::path(SL_PROGRAM), fs::path(SL_ASSET_DIR) / "settings.json"}) {
      if (!sl::testing::OrdinaryUserCanReach(needed)) {
        GTEST_SKIP() << "running as root, and user nobody cannot reach " << needed << " to be refused the save";
      }
    }
  }
  struct Command {
    std::vector<std::string> args;
    int exit;
  } commands[] = {
      {{"race", "--level", "1"}, c.raceExit},
      {{"--headless", "--frames", "5"}, 0},  // the game itself plays on, without saving
  };
  int n = 0;
  for (Command& command : commands) {
    const fs::path data = scratch / ("data" + std::to_string(n++));
    SCOPED_TRACE(command.args[0]);
    ASSERT_EQ(RunProgram({"race", "--level", "1", "--data-dir", data.string()}, scratch.Path()).code, 0);
    const fs::path file = data / "progress.db";
    c.make(file);
    if (c.asOrdinaryUser && sl::testing::RunningAsRoot()) {
      // The folder and everything but the save itself are the ordinary user's, as they would be.
      for (const auto& e : fs::directory_iterator(data)) {
        if (e.path() != file) fs::remove(e.path());
      }
      ::chmod(data.c_str(), 0777);
    }
    const std::string bytes = Slurp(file);

    command.args.insert(command.args.end(), {"--data-dir", data.string()});
    const Ran r = RunProgram(command.args, scratch.Path(), c.asOrdinaryUser);
    EXPECT_EQ(r.code, command.exit) << r.err;
    EXPECT_NE(r.err.find(c.notice), std::string::npos) << r.err;

    std::vector<fs::path> moved;
    for (const auto& e : fs::directory_iterator(data)) {
      const std::string name = e.path().filename().string();
      if (name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos) {
        moved.push_back(e.path());
      }
    }
    if (c.leftAsItWas) {
      EXPECT_TRUE(moved.empty());
      EXPECT_TRUE(Slurp(file) == bytes) << "the save was changed";
    } else {
      ASSERT_EQ(moved.size(), 1u);
      EXPECT_TRUE(Slurp(moved[0]) == bytes) << "the moved file lost its bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveCaseTest,
    ::testing::Values(SaveCase{"WrittenByANewerVersion", NewerVersion, false, 1,
                               "was written by a newer version of Shiftlight. The file was left as it is.", true},
                      SaveCase{"NoPermission", NoPermission, true, 1,
                               "cannot be opened (permission denied). The file was left as it is.", true},
                      SaveCase{"DamagedHeader", DamagedHeader, false, 0,
                               "Your saved progress could not be read (unsupported file format); it was moved to",
                               false}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- the notice on screen

sl::GameObject* NoticeBand(sl::Engine& engine) {
  sl::GameObject* root = engine.Find(SaveNotice::kObjectName);
  sl::Transform* band = root ? root->transform.Find("Band") : nullptr;
  return band ? &band->gameObject : nullptr;
}

// Over the game's first screens, through a scene load, and taking no clicks; gone after a while.
TEST(SaveNoticeOnScreen, ShowsOverTheFirstScreensWithoutBlockingThem) {
  sl::testing::TempDir dir;
  sl::debug::SetEchoToStderr(false);
  sl::SqliteStore::Open(dir / "progress.db")->SetInt("CoinsGame", 5);
  NewerVersion(dir / "progress.db");
  auto store = sl::SqliteStore::Open(dir / "progress.db");

  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  engine.SetStore(store.get());
  RegisterScenes(engine, fs::path(SL_ASSET_DIR));
  SaveNotice* notice = InstallSaveNotice(engine, [&] { return SaveNoticeText(*store); });
  engine.LoadScene(kFirstScene);
  run.RunFrames(5);
  run.TapKey(run.Frame() + 1, sl::Key::N);  // the first scene's consent dialog (the save is not read)
  run.RunFrames(120);                       // past the first scene change

  ASSERT_EQ(engine.Find(SaveNotice::kObjectName), &notice->gameObject);
  EXPECT_NE(engine.ActiveSceneName(), std::string(kFirstScene));
  EXPECT_EQ(notice->Shown(), SaveNoticeText(*store));
  EXPECT_NE(notice->Shown().find("newer version"), std::string::npos);
  EXPECT_EQ(notice->label->text, notice->Shown());
  EXPECT_TRUE(notice->label->gameObject.ActiveInHierarchy());
  EXPECT_FALSE(notice->label->raycastTarget);
  EXPECT_FALSE(NoticeBand(engine)->GetComponent<sl::Image>()->raycastTarget);
  EXPECT_EQ(engine.TimeScale(), 1.0f);

  run.RunSeconds(SaveNotice::kShowSeconds);
  EXPECT_EQ(notice->Shown(), "");
  EXPECT_FALSE(notice->label->gameObject.ActiveInHierarchy());
}

// A save that starts failing mid-session is told when it happens.
TEST(SaveNoticeOnScreen, AppearsWhenAWriteFails) {
  sl::testing::TempDir dir;
  sl::debug::SetEchoToStderr(false);
  auto store = sl::SqliteStore::Open(dir / "progress.db");
  sl::HeadlessRuntime run;
  SaveNotice* notice = InstallSaveNotice(run.GetEngine(), [&] { return SaveNoticeText(*store); });
  run.RunFrames(2);
  EXPECT_EQ(notice->Shown(), "");

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "progress.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("CoinsGame", 200);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  run.RunFrames(1);
  EXPECT_TRUE(ProgressNotKept(*store));
  EXPECT_NE(notice->Shown().find("Progress could not be saved to " + (dir / "progress.db").string()), std::string::npos)
      << notice->Shown();
}

}  // namespace
}  // namespace game
