// The analytics catalogue must produce the back end's exact event texts, and the facade must hand
// each event to the right client, once, in call order.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/event_log_client.h"
#include "platform/core/headless.h"
#include "services/analytics.h"
#include "services/analytics_events.h"
#include "support/temp_dir.h"

namespace game {
namespace {

using analytics::ProgressionEvent;
using analytics::ProgressionStep;

// Every custom event of the catalogue against the text the dashboards know it by.
TEST(AnalyticsCatalogue, CustomEventTexts) {
  // Each built text is held as an owning string, so fixed constants and helper results share one
  // column. Spacing and capitals are part of what is compared: "level:TutorialStarted" has no
  // space before its colon, while "level :Tutorial PauseClicked" has one.
  const struct {
    std::string event;
    const char* text;
  } table[] = {
      {std::string(analytics::kInMainMenu), "In:MainMenu"},
      {std::string(analytics::kMainMenuPlayClicked), "MainMenu:PlayClicked"},
      {std::string(analytics::kMainMenuStartGamePlayclicked), "MainMenu:StartGamePlayclicked"},
      {std::string(analytics::kMainMenuMoreClicked), "MainMenu:MoreClicked"},
      {std::string(analytics::kMainMenuRateclicked), "MainMenu:Rateclicked"},
      {std::string(analytics::kMainMenuPrivacyPolicy), "MainMenu:PrivacyPolicy"},
      {std::string(analytics::kLevelMainMenuAd), "level:MainMenuAd"},
      {std::string(analytics::kLevelMainMenuRewardedVideoComplete), "level:Main MenuRewardedVideocomplete"},
      {std::string(analytics::kMainMenuCarSelected), "MainMenu:CarSelected"},
      {std::string(analytics::kMainMenuCoinsBuy), "MainMenu:Coins Buy"},
      {analytics::MenuExit("Menu"), "level:MenuExit"},
      // Race scenes by name; the tutorial scene "10" has fixed texts where the senders test for it.
      {analytics::LevelStarted("1"), "level:1Started"},
      {analytics::LevelStarted("10"), "level:TutorialStarted"},
      {analytics::PauseClicked("1"), "level:1PauseClicked"},
      {analytics::PauseClicked("10"), "level :Tutorial PauseClicked"},
      {analytics::RestartClicked("Gameplay"), "level:GameplayRestartClicked"},
      {analytics::RestartClicked("10"), "level :Tutorial RestartClicked"},
      {analytics::LoadNextLevel("1"), "level:1LoadNextLevel"},
      {analytics::LoadNextLevel("10"), "level:10LoadNextLevel"},  // no tutorial variant
      {analytics::LevelComplete("1"), "level:1Complete"},
      {analytics::LevelComplete("10"), "level :Tutorial Complete"},
      {analytics::LevelFail("1"), "level:1Fail"},
      {analytics::LevelFail("10"), "level :Tutorial Fail"},
      // Only the exact name "10" is the tutorial.
      {analytics::LevelFail("100"), "level:100Fail"},
      {analytics::LevelStarted(""), "level:Started"},
      {analytics::SceneEvent("Night Run", "Complete"), "level:Night RunComplete"},
  };
  // The comparison is by content, since one side is a std::string. EXPECT rather than ASSERT lets
  // the remaining rows run after a mismatch, so one run lists every text that differs.
  for (const auto& row : table) EXPECT_EQ(row.event, row.text);
}

TEST(AnalyticsCatalogue, ProgressionEventsNameTheStepAndTheLevel) {
  const struct {
    ProgressionStep step;
    // The index goes into the level text unchanged, with no shift to a one-based number: 7 gives
    // "Level7" and 0 gives "Level0".
    int enemyIndex;
    ProgressionEvent expected;
  } table[] = {
      {ProgressionStep::Started, 7, {"LevelProgression", "Started", "Level7"}},
      {ProgressionStep::Completed, 1, {"LevelProgression", "Completed", "Level1"}},
      {ProgressionStep::Failed, 30, {"LevelProgression", "Failed", "Level30"}},
      {ProgressionStep::Restart, 12, {"LevelProgression", "Restart", "Level12"}},
      {ProgressionStep::Next, 9, {"LevelProgression", "Next", "Level9"}},
      {ProgressionStep::Started, 0, {"LevelProgression", "Started", "Level0"}},
  };
  for (const auto& row : table) {
    const ProgressionEvent e = analytics::LevelProgression(row.step, row.enemyIndex);
    // The three fields are printed on failure so that the differing row can be recognised, because
    // the loop adds no trace of its own.
    EXPECT_EQ(e, row.expected) << e.name << " / " << e.parameter << " / " << e.value;
  }
}

// A scripted pair of clients recording one line per event, in order.
struct RecordingClients final : sl::analytics::CustomEventClient, sl::analytics::ProgressionClient {
  // Both overloads append to this one list, which is what makes the order between custom and
  // progression events visible. Two separate lists would lose it.
  std::vector<std::string> events;
  // The view is copied into a string because the recorded line must outlive the call that passed
  // it.
  void LogEvent(std::string_view name) override { events.push_back("custom " + std::string(name)); }
  // Joins the three parts into one line, so LevelProgression with Restart and Level4 is recorded
  // as "progression LevelProgression Restart=Level4". The leading word tells which client
  // interface received the event.
  void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) override {
    events.push_back("progression " + std::string(name) + " " + std::string(parameter) + "=" + std::string(value));
  }
};

// Looks the facade up before and after it is added, then sends a mixed sequence through it and
// compares the complete record.
TEST(AnalyticsFacade, ForwardsEachEventToItsClientInCallOrder) {
  RecordingClients clients;
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  // An engine without the facade yields null, not an assertion or a default object, so a caller
  // can test for its presence.
  EXPECT_EQ(Analytics::Of(engine), nullptr);
  // One object is passed twice, once for each client role. It is declared before the runtime and
  // so destroyed after it, which keeps the facade's clients alive for as long as the engine
  // exists.
  engine.AddSystem<Analytics>(clients, clients);
  Analytics* a = Analytics::Of(engine);
  // ASSERT ends the test here on null, because the lines below dereference the pointer.
  ASSERT_NE(a, nullptr);

  // A restart in the tutorial: the custom event first, then the progression step.
  a->SendCustom(analytics::RestartClicked(analytics::kTutorialScene));
  // The facade turns the step and index into the catalogue's progression event itself, so index 4
  // arrives as "Level4".
  a->SendProgression(ProgressionStep::Restart, 4);
  a->SendCustom(analytics::kMainMenuStartGamePlayclicked);
  a->SendProgression(ProgressionStep::Started, 7);
  a->SendCustom(analytics::kMainMenuStartGamePlayclicked);  // repeats are sent again, not merged
  // Comparing the whole vector catches a missing, extra or reordered event in one check.
  EXPECT_EQ(clients.events, (std::vector<std::string>{
                                "custom level :Tutorial RestartClicked",
                                "progression LevelProgression Restart=Level4",
                                "custom MainMenu:StartGamePlayclicked",
                                "progression LevelProgression Started=Level7",
                                "custom MainMenu:StartGamePlayclicked",
                            }));
}

// Runs the same facade over the file-backed client and reads the result back as JSON, one object
// per line.
TEST(AnalyticsFacade, EventsReachTheDesktopEventLog) {
  // The directory is declared first so that it is destroyed last, after the log client and the
  // runtime that use it.
  sl::testing::TempDir dir;
  sl::analytics::EventLogClient log(dir / "events.jsonl");
  sl::HeadlessRuntime run;
  run.GetEngine().AddSystem<Analytics>(log, log);
  Analytics& a = *Analytics::Of(run.GetEngine());
  a.SendCustom(analytics::LevelComplete("3"));
  a.SendProgression(ProgressionStep::Completed, 3);

  // The log client is still alive at this point, so the test also requires that an event can be
  // read from the file as soon as the send has returned, without waiting for the client to be
  // destroyed.
  std::ifstream in(dir / "events.jsonl");
  std::vector<nlohmann::json> lines;
  // A line that is not valid JSON makes parse throw, which fails the test.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  // The count must hold before the lines are indexed, hence ASSERT.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["client"], "custom");
  EXPECT_EQ(lines[0]["name"], "level:3Complete");
  EXPECT_EQ(lines[1]["client"], "progression");
  EXPECT_EQ(lines[1]["name"], "LevelProgression");
  EXPECT_EQ(lines[1]["parameter"], "Completed");
  EXPECT_EQ(lines[1]["value"], "Level3");
}

}  // namespace
}  // namespace game
