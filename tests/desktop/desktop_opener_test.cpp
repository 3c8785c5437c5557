// The desktop's opener, run against a small stand-in program (never a browser): the address
// arrives as one argument, untouched by any shell; the child holds none of the game's files; it is
// reaped when it ends; a refused address or a missing program starts nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/desktop/desktop_opener.h"
#include "support/temp_dir.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

// A stand-in for xdg-open: writes its argument count, its arguments one a line, and whether it
// can see the file descriptor `watchedFd`, into `out` (renamed into place when complete).
fs::path WriteStandIn(const testing::TempDir& dir, const fs::path& out, int watchedFd) {
  const fs::path script = dir / "opener.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done;\n"
                        << "  if [ -e /proc/$$/fd/" << watchedFd << " ]; then echo fd-open; else echo fd-closed; fi;\n"
                        << "  if read line; then echo stdin-data; else echo stdin-empty; fi; } > '" << out.string()
                        << ".part'\n"
                        << "mv '" << out.string() << ".part' '" << out.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// Waits (a generous bound, not a speed check) for `done` to hold.
template <class Done>
bool Eventually(Done done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A reaped child has no /proc entry any more; a zombie still has one, in state Z.
bool Reaped(pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

TEST(DesktopOpener, StartsTheProgramWithTheAddressAsItsOnlyArgumentAndReapsIt) {
  testing::TempDir dir;
  const fs::path out = dir / "out.txt";
  // A file the game holds open without close-on-exec: the child must not inherit it.
  const int held = ::open((dir / "held").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(held, 3);
  DesktopOpener opener(WriteStandIn(dir, out, held).string());
  const std::string address = "https://a.example/p?q=$(touch${IFS}pwned);x&y='z'\"`id`";
  // The game's standard input has data waiting: the opener must not read it.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::write(pipeFds[1], "typed\n", 6), 6);
  const int savedStdin = ::dup(STDIN_FILENO);
  ::dup2(pipeFds[0], STDIN_FILENO);
  const pid_t pid = opener.Start(address);
  ::dup2(savedStdin, STDIN_FILENO);
  for (const int fd : {savedStdin, pipeFds[0], pipeFds[1]}) ::close(fd);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Eventually([&] { return fs::exists(out); }));
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"1", address, "fd-closed", "stdin-empty"}));
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  EXPECT_TRUE(Eventually([&] { return Reaped(pid); })) << "the opener's child is left a zombie";
  ::close(held);
}

TEST(DesktopOpener, ARefusedAddressOrAMissingProgramStartsNothingAndSaysSo) {
  testing::TempDir dir;
  const fs::path out = dir / "out.txt";
  DesktopOpener opener(WriteStandIn(dir, out, 99).string());
  debug::LogCapture log;
  EXPECT_EQ(opener.Start("--help"), -1);
  EXPECT_EQ(opener.Start("file:///etc/passwd"), -1);
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0], "OpenAddress: refused \"--help\" (the scheme is not http or https)");

  DesktopOpener missing("shiftlight-no-such-opener");
  EXPECT_EQ(missing.Start("https://a.example"), -1);
  EXPECT_TRUE(log.ContainsFragment("OpenAddress: cannot start shiftlight-no-such-opener ("));
  EXPECT_TRUE(log.ContainsFragment("https://a.example not opened"));
  // Nothing was started for the refused ones: the stand-in never wrote its file.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace sl
