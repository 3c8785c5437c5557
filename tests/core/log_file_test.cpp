// The debug log file: bounded on disk, private, and never written through a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace sl::debug {
namespace {
namespace fs = std::filesystem;

// Points the logger at a path in a temporary directory, writes through it and judges the result by
// what is on disk, read back line by line. The logger is reached through free functions, so its
// file and echo setting are shared state: echo is switched off around the test lines and back on
// afterwards. SetLogFile has to come before Log, since it decides where the lines go.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LogFile, StaysWithinItsBoundWithOneOlderCopy) {
  testing::TempDir dir;
  const fs::path file = dir / "logs" / "debug.log";
  const mode_t old = ::umask(022);  // the usual one: the log must not depend on it
  SetEchoToStderr(false);
  ASSERT_TRUE(SetLogFile(file, 1000));
  const std::string pad(40, '.');
  // Lines take 48 to 50 bytes with their newline, 9890 in all, so a limit of 1000 makes the file
  // roll over many times.
  for (int i = 0; i < 200; ++i) Log("line " + std::to_string(i) + " " + pad);
  SetEchoToStderr(true);

  EXPECT_LE(fs::file_size(file), 1000u);
  EXPECT_LE(fs::file_size(file.string() + ".1"), 1000u);
  EXPECT_FALSE(fs::exists(file.string() + ".2"));
  // Nothing lost at the seam: the older copy ends where the current file begins.
  const auto older = ReadLines(file.string() + ".1");
  const auto current = ReadLines(file);
  ASSERT_FALSE(older.empty());
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.back(), "line 199 " + pad);
  const int lastOlder = std::stoi(older.back().substr(5));
  EXPECT_EQ(current.front(), "line " + std::to_string(lastOlder + 1) + " " + pad);

  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Under umask 022 a plain create would leave 0644, and 0755 for the directory; the mask 0777
  // strips the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::umask(old);
}

TEST(LogFile, ALinkInItsPlaceIsRefusedNotFollowed) {
  testing::TempDir dir;
  const fs::path victim = dir / "someone-elses-file";
  std::ofstream(victim) << "precious\n";
  fs::create_symlink(victim, dir / "debug.log");
  ::testing::internal::CaptureStderr();
  const bool opened = SetLogFile(dir / "debug.log");
  SetEchoToStderr(false);
  Log("this must not land in the link's target");
  SetEchoToStderr(true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(opened);
  EXPECT_NE(err.find("it is a symbolic link"), std::string::npos) << err;
  // Exactly the one old line: the target was neither appended to nor emptied.
  EXPECT_EQ(ReadLines(victim), std::vector<std::string>{"precious"});
}

}  // namespace
}  // namespace sl::debug
