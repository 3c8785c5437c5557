// The menu intro's three entries, the exit prompt across scenes and over a paused race, the
// delayed gameplay load and the loading hints.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <algorithm>
#include "menu/menu_world.h"

#include "platform/core/transform.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"
#include "progression/saved_progress.h"

namespace game {
namespace {

using testing::MenuWorld;

// One way into the menu: the two static flags that choose it, then what must be seen. Neither flag
// gives the full opening, isSecondLoad alone the short one, and both together the garage.
struct IntroCase {
  const char* name;
  bool isSecondLoad;
  bool directLS;
  double introEnds;  // s after the scene opened when the intro hides its object; -1: it stays
  bool textShownAtStart;
  bool garageAtOnce;
  int adRequests;  // at placement 1, from the intro  friend void PrintTo(const IntroCase& c, std::ostream* os) { *os <<
                   // c.name; }
};

class MenuIntro : public ::testing::TestWithParam<IntroCase> {};

TEST_P(MenuIntro, EntryTimingAndAdRequest) {
  const IntroCase& c = GetParam();
  MenuWorld w;
  SavedProgress(w.store).SetInt(keys::OneTime, 1);  // not the first start of all
  MainMenuStatics::isSecondLoad = c.isSecondLoad;
  MainMenuStatics::DirectLS = c.directLS;
  w.Enter();
  EXPECT_EQ(w.engine().GetSleepTimeout(), sl::Engine::SleepTimeout::NeverSleep);
  EXPECT_EQ(w.engine().LastScreenRequest().width, 1024);
  EXPECT_EQ(w.engine().LastScreenRequest().height, 576);
  EXPECT_EQ(w.Shown("CarSelectPanel"), c.garageAtOnce);
  EXPECT_EQ(w.Shown("CarsSelectionEnvironment"), c.garageAtOnce);
  // The flag works once: the menu clears it while opening, so the next load does not jump to the
  // garage again.
  EXPECT_FALSE(MainMenuStatics::DirectLS) << "consumed";
  w.RunFor(0.1);
  sl::GameObject* text = w.Object("disclaimer")->transform.Find("Text")
                             ? &w.Object("disclaimer")->transform.Find("Text")->gameObject
                             : nullptr;
  ASSERT_TRUE(text);
  EXPECT_EQ(text->ActiveSelf(), c.textShownAtStart);

  // Six seconds outlast the longest opening. In the garage case the wait runs to its end and
  // returns -1, which is the expected result there.
  const double ends = w.TimeUntil([&] { return !w.Shown("Intro"); }, 6);
  if (c.introEnds < 0) {
    EXPECT_EQ(ends, -1);
    EXPECT_TRUE(w.Shown("Intro"));
    EXPECT_FALSE(w.Object("Intro")->GetComponent<sl::Image>()->IsEnabled()) << "the backdrop is off";
    EXPECT_FALSE(w.Shown("MMPanel"));
  } else {
    // Puts back the time that passed before the measuring began: one frame inside Enter and the
    // 0.1 s above. A full opening measures about 3.85 s here, and 3.85 + 0.1 + 0.05 is 4.0.
    EXPECT_NEAR(ends + 0.1 + MenuWorld::kFrame, c.introEnds, 2 * MenuWorld::kFrame);
    EXPECT_TRUE(w.Shown("MMPanel"));
    EXPECT_FALSE(w.Shown("disclaimer"));
  }
  w.RunFor(0.2);
  EXPECT_EQ(w.Requests(MainMenuController::kAdLoading1), c.adRequests);
  // The log line comes together with the ad request, so it must be missing for the garage entry.
  EXPECT_EQ(w.log.Contains("Main MEnu"), c.adRequests > 0);
  EXPECT_TRUE(MainMenuStatics::isSecondLoad || c.directLS);
  EXPECT_FALSE(w.Object("FadePanel")->GetComponent<sl::PanelTween>()->IsOpen()) << "the fade ends uncovered";
}

// The short opening drops the disclaimer text and three seconds but still asks for an ad; only the
// direct garage entry asks for none.
INSTANTIATE_TEST_SUITE_P(Menu, MenuIntro,
                         ::testing::Values(IntroCase{"FullOpening", false, false, 4.0, true, false, 1},
                                           IntroCase{"ShortOpening", true, false, 1.0, false, false, 1},
                                           IntroCase{"DirectGarage", true, true, -1, true, true, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MenuIntro, FullOpeningAgainOnceTheSecondLoadFlagIsCleared) {
  MenuWorld w;
  // Loads the menu again in the same world, so the statics carry over from one opening to the
  // next.
  auto openingLength = [&] {
    w.Enter();
    return w.TimeUntil([&] { return !w.Shown("Intro"); }, 6);
  };
  EXPECT_GT(openingLength(), 3.5);
  // Nothing but the first opening has set the flag in between, so the intro itself marks later
  // loads as second ones.
  EXPECT_LT(openingLength(), 1.5);
  MainMenuStatics::isSecondLoad = false;  // what the end of the last level does
  EXPECT_GT(openingLength(), 3.5);
  EXPECT_TRUE(w.log.Contains("In the panel Main"));
}

TEST(ExitPrompt, BackKeyTwiceOpensOnePromptAndNoClosesIt) {
  MenuWorld w;
  MainMenuStatics::isSecondLoad = true;
  w.Enter();
  w.RunFor(1.5);
  w.Tap(sl::Key::Escape);
  w.Tap(sl::Key::Escape);
  w.RunFor(0.5);
  exit& prompt = *exit::instanc.Get();
  EXPECT_TRUE(prompt.exitcall);
  EXPECT_FALSE(prompt.closepanel);
  EXPECT_EQ(w.engine().TimeScale(), 0);
  EXPECT_TRUE(w.Shown("ExitPopup"));
  // The line is logged once per opening, so the second Escape found the prompt open and did
  // nothing.
  EXPECT_EQ(std::count(w.log.Lines().begin(), w.log.Lines().end(), "Exit AD"), 1);

  w.Tap(sl::Key::N);
  EXPECT_FALSE(prompt.exitcall);
  EXPECT_TRUE(prompt.closepanel);
  EXPECT_FALSE(w.Shown("ExitPanel"));
  EXPECT_EQ(w.engine().TimeScale(), 1);
  // Closing twice must change nothing: the prompt stays closed and the No answer has not asked to
  // quit.
  prompt.exitclose();  // a second close without an open in between
  EXPECT_TRUE(prompt.closepanel);
  EXPECT_FALSE(w.engine().QuitRequested());

  // The prompt has to open again after a No before the Yes answer can be tried.
  w.Tap(sl::Key::Escape);
  ASSERT_TRUE(prompt.exitcall);
  w.Tap(sl::Key::Y);
  // The headless engine only records the request, so the test can go on and see the panel closed.
  EXPECT_TRUE(w.engine().QuitRequested());
  EXPECT_FALSE(w.Shown("ExitPanel"));
}

struct TimeScaleCase {
  const char* name;
  float before;
  friend void PrintTo(const TimeScaleCase& c, std::ostream* os) { *os << c.name; }
};

class ExitPromptTimeScale : public ::testing::TestWithParam<TimeScaleCase> {};

TEST_P(ExitPromptTimeScale, NoRestoresTheTimeScaleThePromptOpenedOver) {
  MenuWorld w;
  w.Enter(kMenuScene);
  // Set once the menu is up and before Escape, because the prompt notes the scale in force when it
  // opens.
  w.engine().SetTimeScale(GetParam().before);
  w.Tap(sl::Key::Escape);
  ASSERT_TRUE(exit::instanc->exitcall);
  EXPECT_EQ(w.engine().TimeScale(), 0);
  w.Tap(sl::Key::N);
  // An exact comparison holds because the stored value is handed back without arithmetic.
  EXPECT_EQ(w.engine().TimeScale(), GetParam().before);
}

// Paused is the telling case: a No that simply set the scale to 1 would pass for Running and set a
// paused game going.
INSTANTIATE_TEST_SUITE_P(ExitPrompt, ExitPromptTimeScale,
                         ::testing::Values(TimeScaleCase{"Running", 1}, TimeScaleCase{"Paused", 0},
                                           TimeScaleCase{"SlowMotion", 0.25f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ExitPrompt, OverAPausedRaceNoKeepsTheRacePaused) {
  MenuWorld w;
  // Starts the race without passing through the menu, so the prompt found below comes from the
  // race scene itself.
  StartRaceScene(w.engine(), 3);
  w.run.RunFrames(2);
  ASSERT_EQ(w.engine().ActiveSceneName(), kGameplayScene);
  ASSERT_TRUE(exit::instanc) << "a race started directly has the prompt too";
  w.RunFor(1);
  w.Tap(sl::Key::P);
  ASSERT_EQ(w.engine().TimeScale(), 0) << "paused";
  ASSERT_TRUE(w.Shown("Level_Pause"));
  ASSERT_FALSE(exit::instanc->exitcall) << "P pauses only";
  w.Tap(sl::Key::Escape);
  ASSERT_TRUE(exit::instanc->exitcall);
  w.Tap(sl::Key::N);
  EXPECT_FALSE(exit::instanc->exitcall);
  // The prompt opened over a scale of 0 and gives that back, so the pause panel and the stopped
  // clock still agree.
  EXPECT_EQ(w.engine().TimeScale(), 0);
  EXPECT_TRUE(w.Shown("Level_Pause"));
}

TEST(ExitPrompt, OneInstanceServesEveryScene) {
  MenuWorld w;
  w.store.SetInt(keys::ShowConsent, 1);  // answered before: the first scene does not wait for consent
  w.Enter(kFirstScene);                  // the first scene builds one and hands over to the menu, which builds another
  w.run.RunFrames(3);
  ASSERT_EQ(w.engine().ActiveSceneName(), kMenuScene);
  const std::vector<exit*> prompts = w.engine().FindObjectsOfType<exit>();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts.front(), exit::instanc.Get());
  // Counts objects as well as components, because a copy that removed only its component would
  // leave an empty "Exit" object behind.
  int built = 0;
  for (sl::GameObject* o : w.engine().Objects())
    if (o->name == "Exit") ++built;
  EXPECT_EQ(built, 1) << "the copy removed its whole object";

  // Kept to compare after the next load: the same prompt has to survive the change of scene, not
  // be replaced by the race's own.
  exit* first = exit::instanc.Get();
  StartRaceScene(w.engine(), 2);
  w.run.RunFrames(3);
  ASSERT_EQ(w.engine().ActiveSceneName(), kGameplayScene);
  EXPECT_EQ(exit::instanc.Get(), first);
  EXPECT_EQ(w.engine().FindObjectsOfType<exit>().size(), 1u);
  w.Tap(sl::Key::Escape);
  EXPECT_TRUE(first->exitcall) << "the first keeps answering the back key";
}

TEST(SceneChanger, LoadsTheGameplaySceneThreeSecondsLater) {
  MenuWorld w;
  // Adding the component is enough to start the wait; nothing else is called.
  w.engine().CreateObject("Changer")->AddComponent<SceneChanger>();
  const double t = w.TimeUntil([&] { return w.engine().ActiveSceneBuildIndex() == kGameplayBuildIndex; }, 5);
  EXPECT_NEAR(t, SceneChanger::kDelaySeconds, 2 * MenuWorld::kFrame);
}

TEST(HintLine, LinearHintsStepInOrderAndStartOverPastTheLast) {
  MenuWorld w;
  sl::GameObject* o = w.engine().CreateObject("Hints");
  auto* text = o->AddComponent<sl::Text>();
  auto* hints = o->AddComponent<hintLoading>();
  hints->hints = {"zero", "one", "two"};
  hints->hint_text = text;
  // Linear hints follow the index, which makes the expected order below fixed.
  hints->isLinear = true;
  struct Step {
    const char* shown;
    int index;
  };
  // Starting from index 0, each call steps on before showing, so "one" comes first. The third call
  // runs past the last hint: the index becomes -1 and the text stays "two". The fourth steps from
  // -1 to 0 and shows "zero".
  const Step steps[] = {{"one", 1}, {"two", 2}, {"two", -1}, {"zero", 0}};
  for (const Step& s : steps) {
    const std::string before = text->text;
    hints->ShowHints();
    // The hint waits about three seconds: at 2.5 s the old text must still stand, and at 3.1 s the
    // new one must be there.
    w.RunFor(2.5);
    EXPECT_EQ(text->text, before) << "a hint shows only after its wait";
    w.RunFor(0.6);
    EXPECT_EQ(text->text, s.shown);
    EXPECT_EQ(hints->hintsIndex, s.index);
  }
}

TEST(HintLine, WaitsRealTimeWhileGameTimeStands) {
  MenuWorld w;
  sl::GameObject* o = w.engine().CreateObject("Hints");
  auto* text = o->AddComponent<sl::Text>();
  auto* hints = o->AddComponent<hintLoading>();
  // With a single hint, whichever one is picked must be this text.
  hints->hints = {"only"};
  hints->hint_text = text;
  // Game time stands still while RunFor keeps running frames, so only a wait in real time can end.
  w.engine().SetTimeScale(0);
  hints->ShowHints();
  w.RunFor(3.2);
  EXPECT_EQ(text->text, "only");
}

TEST(HintLine, TheLoadingOverlayStartsAHintEachTimeItShows) {
  MenuWorld w;
  MainMenuStatics::DirectLS = true;
  w.Enter();
  hintLoading* hints = w.Object("loading")->GetComponent<hintLoading>();
  ASSERT_TRUE(hints);
  // Compared with its own earlier value, since the index need not be 0 after the menu has opened.
  const int before = hints->hintsIndex;
  w.menu().CarSelectPanel_To_TrackSelection();
  // Long enough for the overlay to appear but well short of the hint's own wait, so the index
  // moves when the overlay shows and not when the text changes.
  w.RunFor(1.2);
  ASSERT_TRUE(w.Shown("loading"));
  EXPECT_EQ(hints->hintsIndex, before + 1);
}

}  // namespace
}  // namespace game
