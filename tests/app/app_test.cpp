// The program's front door: command line, start-up failures, the data folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/paths.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace game {
namespace {

// The name goes in first because argv[0] is the program itself. The pointers are taken only after
// that insert, which moves the strings, and stay valid because args outlives the call. No null
// pointer ends argv, so the count alone marks its end.
int RunProgram(std::vector<std::string> args) {
  args.insert(args.begin(), "shiftlight");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  return RunMain(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, ExitCodes) {
  sl::testing::TempDir dir;
  sl::debug::SetEchoToStderr(false);
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--version"}, 0},
      {{"--help"}, 0},
      {{"--no-such-flag"}, 2},
      {{"--frames", "zero"}, 2},
      {{"--frames", "-5"}, 2},
      {{"unexpected-word"}, 2},
      {{"--level", "31"}, 2},
      {{"--car", "-1"}, 2},
      {{"--data-dir", ""}, 2},  // would scatter the files over the working folder
      {{"race", "--data-dir", ""}, 2},
      {{"--screenshot", "shot.png"}, 2},  // a picture needs a window and a frame count
      {{"--headless", "--screenshot", "shot.png", "--frames", "5"}, 2},
      {{"--data-dir", dir.Path().string(), "--headless", "--frames", "5"}, 0},
      {{"--data-dir", dir.Path().string(), "--headless", "--frames", "5", "--level", "4", "--car", "3"}, 0},
  };
  // The last two cases share one folder, so the second of them starts on the files the first left
  // behind. Code 2 stands for a refused command line, unlike the 1 of a failed start in the next
  // test.
  for (const auto& c : cases) EXPECT_EQ(RunProgram(c.args), c.code) << c.args.front();
  EXPECT_TRUE(std::filesystem::exists(dir / "progress.db"));
  EXPECT_TRUE(std::filesystem::exists(dir / "debug.log"));
}

TEST(CommandLine, MissingAssetStopsStartUpNamingTheFile) {
  sl::testing::TempDir dir;
  // The folder is never created, so the first asset read from it fails. setenv copies the text, so
  // the temporary path may go away after this statement.
  setenv("SHIFTLIGHT_ASSETS", (dir / "no-assets").c_str(), 1);
  ::testing::internal::CaptureStderr();
  const int code = RunProgram({"--data-dir", dir.Path().string(), "--headless", "--frames", "1"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Cleared before the checks, so that later tests in this process find their assets again.
  unsetenv("SHIFTLIGHT_ASSETS");
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("no-assets/settings.json"), std::string::npos) << err;
}

TEST(Paths, OneFolderForEverythingOrTheXdgFolders) {
  const Paths flagged = ResolvePaths(std::filesystem::path("/tmp/x"));
  EXPECT_EQ(flagged.StoreFile(), "/tmp/x/progress.db");
  EXPECT_EQ(flagged.SettingsFile(), "/tmp/x/settings.json");
  EXPECT_EQ(flagged.cache, "/tmp/x");

  setenv("XDG_DATA_HOME", "/d", 1);
  setenv("XDG_CONFIG_HOME", "/c", 1);
  // A value left in the developer's shell could otherwise decide the result in place of the two
  // XDG variables.
  unsetenv("SHIFTLIGHT_DATA_DIR");
  const Paths xdg = ResolvePaths(std::nullopt);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  // The program adds its own "shiftlight" folder below the shared XDG ones, but uses a folder
  // given by flag exactly as it is.
  EXPECT_EQ(xdg.StoreFile(), "/d/shiftlight/progress.db");
  EXPECT_EQ(xdg.SettingsFile(), "/c/shiftlight/settings.json");
}

}  // namespace
}  // namespace game
