// The desktop event log: one JSON line per event from either client, appended in order, and a log
// that cannot be written is reported once without stopping anything.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/event_log_client.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace sl::analytics {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// 2024-05-01T18:04:12.345Z
const system_clock::time_point kMoment = system_clock::time_point(milliseconds(1714586652345LL));

// A file that is missing or can't be opened gives an empty vector, because the first getline
// fails. The newline that ends the last event adds no empty entry, so the size is the number of
// lines written.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EventLog, OneJsonLinePerEventFromEitherClientInOrder) {
  testing::TempDir dir;
  const auto file = dir / "data" / "events.jsonl";  // the folder does not exist yet
  EventLogClient client(file, [] { return kMoment; });
  // Both references name the same object, so the three calls below alternate between the two
  // interfaces while writing to one file. Two separate clients would not prove that the order
  // holds across them.
  CustomEventClient& custom = client;
  ProgressionClient& progression = client;
  custom.LogEvent("In:MainMenu");
  progression.LogEvent("LevelProgression", "Started", "Level7");
  custom.LogEvent("level :Tutorial RestartClicked");

  // The raw text is compared rather than parsed JSON, which pins the key order and the lack of
  // spaces as well. Custom events carry no "parameter" or "value" key at all. The fixed clock is
  // what makes whole lines comparable.
  EXPECT_EQ(ReadLines(file),
            (std::vector<std::string>{
                R"({"time":"2024-05-01T18:04:12.345Z","client":"custom","name":"In:MainMenu"})",
                R"({"time":"2024-05-01T18:04:12.345Z","client":"progression","name":"LevelProgression",)"
                R"("parameter":"Started","value":"Level7"})",
                R"({"time":"2024-05-01T18:04:12.345Z","client":"custom","name":"level :Tutorial RestartClicked"})",
            }));
  EXPECT_TRUE(client.Writable());
}

TEST(EventLog, AppendsToWhatAnEarlierRunWrote) {
  testing::TempDir dir;
  const auto file = dir / "events.jsonl";
  // Each temporary client is destroyed at the end of its statement, so the second one opens a file
  // that the first has finished with, as a new run would.
  EventLogClient(file, [] { return kMoment; }).LogEvent("first run");
  EventLogClient(file, [] { return kMoment; }).LogEvent("second run");
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json::parse(lines[0])["name"], "first run");
  EXPECT_EQ(json::parse(lines[1])["name"], "second run");
}

TEST(EventLog, AnyTextReadsBackAsItWasSent) {
  const struct {
    const char* name;
    std::string text;
    std::string readBack;
  } cases[] = {
      {"quotes and backslashes", "level:\"Night\\Run\"Complete", "level:\"Night\\Run\"Complete"},
      {"control characters", "a\nb\tc", "a\nb\tc"},
      {"non-ASCII", "level:Nürburg Complete", "level:Nürburg Complete"},
      {"invalid UTF-8 is replaced, not lost", std::string("level:\xff") + "Fail",
       "level:\xEF\xBF\xBD"
       "Fail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    EventLogClient client(dir / "events.jsonl");
    // The same text goes in as name and as value, so both fields are checked for escaping.
    client.LogEvent(c.text, "Started", c.text);
    const auto lines = ReadLines(dir / "events.jsonl");
    // One line is also the proof that the newline in "a\nb\tc" was escaped. Written raw, it would
    // split the event in two and the count would be 2.
    ASSERT_EQ(lines.size(), 1u);
    const json j = json::parse(lines[0]);
    EXPECT_EQ(j["name"], c.readBack);
    EXPECT_EQ(j["value"], c.readBack);
  }
}

TEST(EventLog, TimesAreUtcWithMilliseconds) {
  const struct {
    long long msSinceEpoch;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1714586652345LL, "2024-05-01T18:04:12.345Z"},
      {951782400999LL, "2000-02-29T00:00:00.999Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  // The -1 case needs rounding down, not towards zero: -1 ms is second -1 plus 999 ms, hence
  // 23:59:59.999 on the day before the epoch. The 951782400999 case lands on a leap day in a
  // century year.
  for (const auto& c : cases)
    EXPECT_EQ(FormatUtc(system_clock::time_point(milliseconds(c.msSinceEpoch))), c.text) << c.msSinceEpoch;

  // Without a test clock the system clock is used.
  testing::TempDir dir;
  const auto before = system_clock::now();
  EventLogClient(dir / "events.jsonl").LogEvent("now");
  const auto after = system_clock::now();
  const std::string time = json::parse(ReadLines(dir / "events.jsonl").at(0))["time"];
  // Comparing as strings works because the fields have a fixed width and run from year to
  // millisecond, so text order is time order. Equality is allowed, since all three moments may
  // fall in the same millisecond.
  EXPECT_GE(time, FormatUtc(before));
  EXPECT_LE(time, FormatUtc(after));
}

TEST(EventLog, AnUnwritableLogIsReportedOnceAndTheGameGoesOn) {
  testing::TempDir dir;
  const auto file = dir / "events.jsonl";
  // A folder can't be opened for writing as a file by any user, while a read-only file would not
  // stop a test run as root.
  std::filesystem::create_directory(file);  // a folder where the file should be
  debug::SetEchoToStderr(false);
  debug::LogCapture log;
  EventLogClient client(file, [] { return kMoment; });
  for (int i = 0; i < 3; ++i) client.LogEvent("lost " + std::to_string(i));
  client.LogEvent("LevelProgression", "Failed", "Level2");
  EXPECT_FALSE(client.Writable());
  // Four events were dropped by now, three custom and one progression, yet there is a single
  // report, so both kinds share one outage state.
  ASSERT_EQ(log.Lines().size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this is a prefix check.
  // The reason in the brackets is left open because its text comes from the system.
  EXPECT_EQ(log.Lines()[0].rfind("analytics: cannot write the event log " + file.string() + " (", 0), 0u)
      << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("events are dropped until it can be written"), std::string::npos);

  // Once the way is clear, events are written again and that is said once too.
  std::filesystem::remove(file);
  // The same client recovers without being rebuilt, so it has to try the file again on later
  // events.
  client.LogEvent("kept");
  client.LogEvent("kept too");
  EXPECT_TRUE(client.Writable());
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[1], "analytics: the event log " + file.string() + " can be written again");
  const auto lines = ReadLines(file);
  // Exactly two lines: the four events lost during the outage are not kept back and written later.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json::parse(lines[0])["name"], "kept");

  // A new outage is a new report.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  // Recovery rearms the report, so the log now reads outage, recovery, outage.
  client.LogEvent("lost again");
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(EventLog, StaysWithinItsBoundAndIsPrivate) {
  testing::TempDir dir;
  const auto file = dir / "events.jsonl";
  EventLogClient client(
      file, [] { return kMoment; }, 1000);
  // A line here takes 73 or 74 bytes with its newline, so 100 events come to about 7,390 bytes,
  // far more than two files of 1000 can hold. Older events must therefore be discarded.
  for (int i = 0; i < 100; ++i) client.LogEvent("In:Level" + std::to_string(i));
  EXPECT_TRUE(client.Writable());
  EXPECT_LE(std::filesystem::file_size(file), 1000u);
  // The call throws if the ".1" file does not exist, so this also proves that the log was rolled
  // over.
  EXPECT_LE(std::filesystem::file_size(file.string() + ".1"), 1000u);
  // The newest event has to be in the main file, not in the rolled one.
  EXPECT_EQ(json::parse(ReadLines(file).back())["name"], "In:Level99");
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(EventLog, ALinkInItsPlaceIsRefusedNotFollowed) {
  testing::TempDir dir;
  const auto victim = dir / "someone-elses-file";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // client runs.
  std::ofstream(victim) << "precious\n";
  std::filesystem::create_symlink(victim, dir / "events.jsonl");
  debug::SetEchoToStderr(false);
  debug::LogCapture log;
  EventLogClient client(dir / "events.jsonl", [] { return kMoment; });
  client.LogEvent("In:MainMenu");
  EXPECT_FALSE(client.Writable());
  EXPECT_TRUE(log.ContainsFragment("(it is a symbolic link)"));
  // Had the link been followed, the event would show up here as a second line.
  EXPECT_EQ(ReadLines(victim), std::vector<std::string>{"precious"});
}

}  // namespace
}  // namespace sl::analytics
