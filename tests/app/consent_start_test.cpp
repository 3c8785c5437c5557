// The program's own start: the ad clients wait for the consent answer on a first start, start
// with the stored answer on later ones, and a direct race start starts them without the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/core/log.h"
#include "platform/store/sqlite_store.h"
#include "progression/saved_progress.h"
#include "support/temp_dir.h"

namespace game {
namespace {

struct PlayRun {
  std::string out;
  std::vector<std::string> log;
  // Matches the whole line, so a message with extra text around it does not count.
  bool Logged(const std::string& line) const {
    for (const std::string& l : log)
      if (l == line) return true;
    return false;
  }
  // Matches by prefix, so "FromAdsTrue" and "FromAdsFalse" both count. Showing that no ads started
  // needs both ruled out.
  bool AdsStarted() const {
    for (const std::string& l : log)
      if (l.rfind("FromAds", 0) == 0) return true;
    return false;
  }
};

// Both captures are in place before RunMain, so start-up output is included. The result holds its
// own copy of the lines, which outlasts the capture. The exit code gets an EXPECT because a fatal
// ASSERT can't be used in a function that returns a value.
PlayRun Play(std::vector<std::string> args) {
  args.insert(args.begin(), "shiftlight");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  sl::debug::LogCapture capture;
  ::testing::internal::CaptureStdout();
  const int code = RunMain(static_cast<int>(argv.size()), argv.data());
  PlayRun r{::testing::internal::GetCapturedStdout(), capture.Lines()};
  EXPECT_EQ(code, 0);
  return r;
}

TEST(ConsentAtStartUp, TheAdsWaitForTheAnswerAndThenFollowIt) {
  sl::testing::TempDir dir;
  sl::debug::SetEchoToStderr(false);
  const std::string data = dir.Path().string();

  const PlayRun first = Play({"--data-dir", data, "--headless", "--frames", "120"});
  EXPECT_FALSE(first.AdsStarted()) << "no ad client starts before the answer";
  EXPECT_TRUE(first.Logged("Initailizing start called..."));
  EXPECT_NE(first.out.find("in scene 'Startup'"), std::string::npos) << first.out;

  // Runs on the first run's folder, where 120 frames without an answer stored none. The level flag
  // skips the dialog, so the ads start as refused.
  const PlayRun direct = Play({"--data-dir", data, "--headless", "--frames", "10", "--level", "3"});
  EXPECT_TRUE(direct.Logged("FromAdsFalse"));
  EXPECT_TRUE(direct.Logged(
      "Consent: direct start without the dialog and no answer stored; the ads start with consent refused"));

  {
    // The inner block closes the store before the next run opens the same file.
    auto store = sl::SqliteStore::Open(dir / "progress.db");
    store->SetInt(keys::ShowConsent, 1);
    store->SetInt(keys::SetConsent, 1);
  }
  // Same arguments as the first run, but the two stored keys now let it get past Startup to the
  // menu.
  const PlayRun later = Play({"--data-dir", data, "--headless", "--frames", "120"});
  EXPECT_TRUE(later.Logged("FromAdsTrue"));
  EXPECT_TRUE(later.Logged("Consent Given as True"));
  EXPECT_NE(later.out.find("in scene 'Menu'"), std::string::npos) << later.out;
}

}  // namespace
}  // namespace game
