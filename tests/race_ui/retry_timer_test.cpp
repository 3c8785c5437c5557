// The retry wait: its read-out, the credit for time away from a saved quit time, and the quit
// time it saves.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/ui/selectable.h"
#include "progression/saved_progress.h"
#include "progression/serial_time.h"
#include "race_ui/screens_fixture.h"

namespace game {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using testing::ScreensFixture;

// The rows fix three rules of the read-out: hours wrap at a day, the fraction is settled at whole
// milliseconds before the seconds are cut, and anything below zero reads as zero.
TEST(LifeTimerText, HoursOfTheDayMinutesAndSeconds) {
  struct Case {
    float seconds;
    const char* text;
  };
  // 3661 is 3600 + 60 + 1, one unit in each field. 90000 is 86400 + 3600, so dropping the day
  // leaves one hour. 59.9996 s rounds to 60000 ms and carries into the minute, while 59.4 s stays
  // at 59, so the seconds themselves are cut and not rounded.
  for (const Case c : {Case{299, "00:04:59"}, Case{300, "00:05:00"}, Case{3661, "01:01:01"},
                       Case{90000, "01:00:00"},     // 25 h: whole days are not shown
                       Case{59.9996f, "00:01:00"},  // whole milliseconds first
                       Case{59.4f, "00:00:59"}, Case{0, "00:00:00"}, Case{-5, "00:00:00"}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(LifeTimer::RemainingText(c.seconds), c.text);
  }
}

// A penalty served in the race scene, with "sysStringtime" set beforehand (or not).
struct Penalty {
  // The quit time has to be in the store before LevelFail, because that call starts the wait the
  // note may shorten. A test that wants another note needs a new Penalty.
  explicit Penalty(std::optional<std::string> note) {
    s.Build({.level = 4});
    // An absent optional leaves the key unwritten, which is a different case from storing an empty
    // string.
    if (note) SavedProgress(s.f.store).SetQuitTime(*note);
    // With one loss on record, the LevelFail below is the second in a row, the first that costs a
    // wait.
    SavedProgress(s.f.store).SetFailureIndex(1);
    s.f.ui->LevelFail();
  }
  // Both signs must agree: a usable button with the panel still up does not count as served.
  bool Served() const { return s.restartButton->interactable && !s.timerPanel->ActiveSelf(); }

  // Declared ahead of the fixture so that it is already capturing while the scene is built and is
  // destroyed after it.
  sl::debug::LogCapture log;
  ScreensFixture s;
};

std::string NoteAt(std::chrono::system_clock::time_point t) { return ToSerialText(t); }

// The credit is the clock's reading minus the saved quit time, taken off the 300 s of a penalty. A
// note that cannot be read as a whole gives no credit and leaves the full wait.
TEST(LifeTimerCredit, TimeAwayFromTheSavedQuitTimeShortensTheFirstWait) {
  const auto now = std::chrono::system_clock::time_point(ScreensFixture::kStartOfTest);
  struct Case {
    const char* name;
    std::optional<std::string> note;
    const char* firstTick;   ///< the read-out a second after the loss; nullptr: the wait is over
    const char* difference;  ///< the logged time away; nullptr: no credit taken
  };
  // Two minutes away leaves 300 - 120 = 180 s, which reads 00:02:59 a second later. A day away
  // exceeds 300 s, so the wait is over by then. A quit time a minute ahead gives -60 s, and the
  // wait grows to 360 s, reading 00:05:59 after a second.
  const Case cases[] = {
      {"never quit", std::nullopt, "00:04:59", nullptr},
      {"an empty note", "", "00:04:59", nullptr},
      {"a note that is not a number", "yesterday", "00:04:59", nullptr},
      {"a note with trailing junk", NoteAt(now) + "x", "00:04:59", nullptr},
      {"quit two minutes ago", NoteAt(now - seconds(120)), "00:02:59", "Difference: 00:02:00"},
      {"quit a day ago", NoteAt(now - hours(24)), nullptr, "Difference: 1.00:00:00"},
      {"a quit time a minute in the future", NoteAt(now + seconds(60)), "00:05:59", "Difference: -00:01:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Penalty p(c.note);
    // Holds even for the day-old note: the loss itself puts the panel up, and the credit ends the
    // wait once frames run.
    ASSERT_FALSE(p.Served());
    // The extra 0.02 s carries the run past the one-second mark at which the read-out changes.
    p.s.f.RunSeconds(1.02);
    if (c.firstTick) {
      EXPECT_EQ(p.s.timerText->text, c.firstTick);
      EXPECT_FALSE(p.Served());
      // The one loss set beforehand plus this one. The streak stands while the wait runs and is
      // cleared to 0 when it ends.
      EXPECT_EQ(SavedProgress(p.s.f.store).FailureIndex(), 2);
    } else {
      EXPECT_TRUE(p.Served());
      EXPECT_EQ(SavedProgress(p.s.f.store).FailureIndex(), 0);
      EXPECT_FALSE(LifeTimer::_b_isUserWaitingForLife);
    }
    // The line must be missing when no credit is taken, so a rejected note cannot pass by being
    // logged and then ignored.
    EXPECT_EQ(p.log.ContainsFragment("oldDate: "), c.difference != nullptr);
    if (c.difference) {
      EXPECT_TRUE(p.log.Contains(c.difference));
    }
    EXPECT_TRUE(p.log.Contains("apply penelty for failure True"));
  }
}

// The wait is 300 + 60 = 360 s. At 359.5 s it still holds and at 360.1 s it is over, so the count
// is not capped at the usual five minutes.
TEST(LifeTimerCredit, AWaitThatGrewWithAFutureQuitTimeRunsItsWholeLength) {
  const auto now = std::chrono::system_clock::time_point(ScreensFixture::kStartOfTest);
  Penalty p(NoteAt(now + seconds(60)));
  p.s.f.RunSeconds(359.5);
  EXPECT_FALSE(p.Served());
  p.s.f.RunSeconds(0.6);
  EXPECT_TRUE(p.Served());
}

// Were the first count still running beside the second, the read-out would drop faster than one
// second per second or jump back to the older value. The second call starts again from 300 s, so
// the next two ticks read 4:59 and 4:58.
TEST(LifeTimerCredit, ASecondPenaltyRestartsTheCountRatherThanRunningTwo) {
  Penalty p(std::nullopt);
  p.s.f.RunSeconds(10.02);
  p.s.timer->ApplyPenaltyOnFailure();
  p.s.f.RunSeconds(1.02);
  EXPECT_EQ(p.s.timerText->text, "00:04:59");
  p.s.f.RunSeconds(1);
  EXPECT_EQ(p.s.timerText->text, "00:04:58");
}

TEST(LifeTimerQuitTime, QuittingAndHoldingBSaveTheWallClockAsALocalSerialTime) {
  Penalty p(std::nullopt);  // the timer has run once, as it has whenever a wait was served
  SavedProgress progress(p.s.f.store);
  ASSERT_EQ(progress.QuitTime(), "");

  // Moved off the starting time so that a match below proves the clock was read at the moment of
  // saving.
  p.s.clock += seconds(30);
  // Key events are queued for a frame number; the next frame is the first that can see this one.
  p.s.f.run.KeyDown(p.s.f.run.Frame() + 1, sl::Key::B);
  p.s.f.RunFrames(1);
  const std::string held = progress.QuitTime();
  EXPECT_EQ(ParseSerialText(held), p.s.clock);
  // The text holds a signed number, so a set top bit shows as a leading minus sign.
  EXPECT_EQ(held.front(), '-') << "the local kind sets the top bit";
  p.s.clock += seconds(1);
  p.s.f.RunFrames(1);
  EXPECT_EQ(ParseSerialText(progress.QuitTime()), p.s.clock) << "every frame while held";

  p.s.f.run.KeyUp(p.s.f.run.Frame() + 1, sl::Key::B);
  p.s.f.RunFrames(1);
  // Read after the frame of the release, so whether that frame still saves is left open; the frame
  // after it must not.
  const std::string released = progress.QuitTime();
  p.s.clock += seconds(5);
  p.s.f.RunFrames(1);
  EXPECT_EQ(progress.QuitTime(), released);

  p.s.clock += hours(2);
  // Emptied so that the two lines expected below can come from the quit alone.
  p.log.Clear();
  p.s.f.run.Quit();
  EXPECT_EQ(ParseSerialText(progress.QuitTime()), p.s.clock);
  EXPECT_TRUE(p.log.ContainsFragment("Saving this date to prefs: "));
  EXPECT_TRUE(p.log.Contains("application Quit woring"));
}

// The failure count and the quit time live in the store and survive the restart, while the running
// wait does not: the player finds the button free, and the saved time is credited at the next
// loss.
TEST(LifeTimerQuitTime, ReopeningAfterAQuitDuringAWaitStartsIdleAndTheNextWaitIsShorter) {
  ScreensFixture s;
  s.Build({.level = 4});
  SavedProgress progress(s.f.store);
  progress.SetFailureIndex(1);
  s.f.ui->LevelFail();
  // Running frames does not move the fixture's wall clock, so these 10 s add nothing to the credit
  // and the quit is stamped with the starting time.
  s.f.RunSeconds(10);
  s.f.run.Quit();  // closed in the middle of the wait

  // The next start of the game: a new run of the scene, a minute and a half later.
  LifeTimer::_b_isUserWaitingForLife = false;
  s.clock += seconds(90);
  s.f.engine.LoadScene("Gameplay");
  s.f.RunFrames(2);
  // The reload made a new interface without the extra panels, and the pointers in the fixture
  // still refer to the old ones.
  s.AddScreens();
  EXPECT_FALSE(s.timerPanel->ActiveSelf());
  EXPECT_TRUE(s.restartButton->interactable);
  EXPECT_EQ(progress.FailureIndex(), 2);

  s.clock += seconds(30);  // racing before the next loss counts as time away too
  s.f.ui->LevelFail();
  EXPECT_EQ(progress.FailureIndex(), 3);
  EXPECT_TRUE(s.timerPanel->ActiveSelf());
  s.f.RunSeconds(1.02);
  // 90 + 30 = 120 s since the quit leave 180 s of the 300, and one second has run.
  EXPECT_EQ(s.timerText->text, "00:02:59");
}

// Finished sends the reward and then the close, Skipped sends the close alone, and None has no
// video ready. Only the reward may end the wait.
TEST(LifeTimerVideo, AVideoWatchedToTheEndEndsTheWaitAndNoVideoSaysSo) {
  enum class Video { Finished, Skipped, None };
  for (Video video : {Video::Finished, Video::Skipped, Video::None}) {
    SCOPED_TRACE(static_cast<int>(video));
    Penalty p(std::nullopt);
    // The fixture's settings name no rewarded network, so this placement is given one here.
    p.s.manager->adPlaceholdersList[6].rewardedAds = {RewardedAdNetwork::Admob};
    sl::GameObject* note = p.s.f.engine.CreateObject("_go_VideoNotAvailable", p.s.timerPanel);
    note->SetActive(false);
    p.s.timer->_go_VideoNotAvailable = note;
    p.s.ads.script.rewardedReady = video != Video::None;
    p.s.f.RunSeconds(1.02);

    p.s.timer->WatchRewardedVideoToUnlockLevel();
    EXPECT_EQ(note->ActiveSelf(), video == Video::None);
    if (video == Video::Finished) p.s.ads.mobile.rewarded.onAdRewarded.Invoke({"coins", 1});
    if (video != Video::None) p.s.ads.mobile.rewarded.onAdClosed.Invoke();
    // Past the note's 2 s. With the 1.02 s above, 3.12 s of the wait have run, three whole ticks,
    // hence 00:04:57 below.
    p.s.f.RunSeconds(2.1);
    EXPECT_FALSE(note->ActiveSelf()) << "the note goes after 2 s";
    EXPECT_EQ(p.Served(), video == Video::Finished);
    EXPECT_EQ(SavedProgress(p.s.f.store).FailureIndex(), video == Video::Finished ? 0 : 2);
    EXPECT_EQ(LifeTimer::_b_isUserWaitingForLife, video != Video::Finished);
    if (video != Video::Finished) {
      EXPECT_EQ(p.s.timerText->text, "00:04:57") << "the count runs on";
    }
  }
}

}  // namespace
}  // namespace game
