// Fades and typed text: their schedules, what they show and hide, and how a typed story ends.
#include <gtest/gtest.h>

#include "effects/fades.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/graphic.h"
#include "race/game_manager.h"

namespace game {
namespace {

// Runs fades and typed stories in a headless engine with a fixed frame step and checks the scene
// just before and just after each expected change. The fade and the label clearer act when their
// object is switched on, so their holders stay inactive until the fields are filled in. FadeScene
// and TypedStory hold the shared setups, and a test that uses one builds a fresh copy. Time moves
// only through the run calls, so the order of runs and checks is the schedule under test.
struct FadeScene {
  sl::HeadlessRuntime run{0.05f};
  // Bound from `run`, so it must stay declared after it: members are initialised in declaration
  // order, and the objects below are created through `e`.
  sl::Engine& e = run.GetEngine();
  sl::GameObject* fadeIn = e.CreateObject("Fade In");
  sl::GameObject* fadeOut = e.CreateObject("Fade Out");
  sl::GameObject* toShow = e.CreateObject("Shown After");
  sl::GameObject* toHide = e.CreateObject("Hidden After");
  sl::GameObject* holder = e.CreateObject("Fade");

  FadeScene() {
    toShow->SetActive(false);
    holder->SetActive(false);
    auto* fade = holder->AddComponent<Fade>();
    fade->FadeIn = fadeIn;
    fade->FadeOut = fadeOut;
    // The null entries in both lists check that the fade skips a missing object and still switches
    // the real one.
    fade->ObjectsToActivate = {toShow, nullptr};
    fade->ObjectsToDeactivate = {nullptr, toHide};
  }
};

TEST(FadeTest, ShowsTheFadeInThenAfterTwoSecondsSwapsToTheFadeOutThenSwitchesItselfOff) {
  FadeScene s;
  s.holder->SetActive(true);
  EXPECT_TRUE(s.fadeIn->ActiveSelf());
  EXPECT_FALSE(s.fadeOut->ActiveSelf());
  // With 0.05 s frames this is 38 frames, and the 0.15 s below makes 41, or 2.05 s. The swap at 2
  // s is bracketed without depending on the exact frame it lands on.
  s.run.RunSeconds(1.9);
  EXPECT_TRUE(s.fadeIn->ActiveSelf());
  EXPECT_FALSE(s.toShow->ActiveSelf());
  s.run.RunSeconds(0.15);
  EXPECT_FALSE(s.fadeIn->ActiveSelf());
  EXPECT_TRUE(s.fadeOut->ActiveSelf());
  EXPECT_TRUE(s.toShow->ActiveSelf());
  EXPECT_FALSE(s.toHide->ActiveSelf());
  EXPECT_TRUE(s.holder->ActiveSelf());
  // The second wait counts from the swap: about 3.95 s in all here, and 4.1 s after the next run.
  s.run.RunSeconds(1.9);
  EXPECT_TRUE(s.holder->ActiveSelf());
  s.run.RunSeconds(0.15);
  EXPECT_FALSE(s.holder->ActiveSelf());
}

TEST(FadeTest, WaitsInGameTimeSoAPauseHoldsIt) {
  FadeScene s;
  s.holder->SetActive(true);
  s.e.SetTimeScale(0);
  // Longer than both waits together, so a fade counting real time would already have swapped and
  // switched its holder off.
  s.run.RunSeconds(5);
  EXPECT_TRUE(s.fadeIn->ActiveSelf());
  EXPECT_FALSE(s.fadeOut->ActiveSelf());
  s.e.SetTimeScale(1);
  // The full wait is still due, because none of the paused seconds counted.
  s.run.RunSeconds(2.05);
  EXPECT_TRUE(s.fadeOut->ActiveSelf());
}

TEST(FadeCallTest, TogglesThePanelInvokesTheEventAfterOneSecondAndTogglesBack) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  auto* panel = e.CreateObject("Fade Panel")->AddComponent<sl::PanelTween>();  // no tween system: switches at once
  sl::GameObject* holder = e.CreateObject("Fade_Call");
  holder->SetActive(false);
  auto* call = holder->AddComponent<Fade_Call>();
  call->FadePanel = panel;
  int calls = 0;
  call->fadeEvent.AddListener([&] { ++calls; });

  holder->SetActive(true);
  EXPECT_TRUE(panel->IsOpen());
  run.RunSeconds(0.9);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(panel->IsOpen());
  run.RunSeconds(0.15);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(panel->IsOpen());
  // Long enough for a repeating one-second timer to fire again, so the unchanged count shows the
  // event comes once.
  run.RunSeconds(3);
  EXPECT_EQ(calls, 1);
}

TEST(FadeImageTest, LerpsTheImagesAlphaOverTheDurationAndStops) {
  struct Case {
    bool in;
    float half, end;
  };
  for (const Case c : {Case{true, 0.5f, 1}, Case{false, 0.5f, 0}}) {
    SCOPED_TRACE(c.in);
    sl::HeadlessRuntime run{0.05f};
    sl::GameObject* o = run.GetEngine().CreateObject("Picture");
    auto* image = o->AddComponent<sl::Image>();
    auto* fade = o->AddComponent<FadeImage>();
    fade->durationOfLerp = 2;
    c.in ? fade->fadeIn() : fade->fadeOut();
    // 20 frames of 0.05 s are 1 s of the 2 s fade, so the alpha is 0.5 in either direction.
    run.RunFrames(20);
    EXPECT_NEAR(image->color.a, c.half, 1e-4);
    EXPECT_TRUE(fade->isLerping);
    // One frame more than the remaining second, so rounding in the summed frame times cannot leave
    // the fade just short of its end.
    run.RunFrames(21);
    EXPECT_NEAR(image->color.a, c.end, 1e-6);
    EXPECT_FALSE(fade->isLerping);
    // A value the fade would not leave by itself: a lerp that was still running would overwrite it
    // within the next frames.
    image->color.a = 0.3f;
    run.RunFrames(5);
    EXPECT_FLOAT_EQ(image->color.a, 0.3f) << "stopped";
  }
}

TEST(FadeImageTest, AZeroDurationSetsTheFinalAlphaAtOnceEvenWhilePaused) {
  sl::HeadlessRuntime run{0.05f};
  run.GetEngine().SetTimeScale(0);  // no time passes: 0 of 0 s
  sl::GameObject* o = run.GetEngine().CreateObject("Picture");
  auto* image = o->AddComponent<sl::Image>();
  auto* fade = o->AddComponent<FadeImage>();
  fade->durationOfLerp = 0;
  fade->fadeOut();
  run.RunFrames(1);
  // Dividing 0 by 0 would give NaN, which is not equal to 0, so this exact comparison also catches
  // an unguarded division.
  EXPECT_EQ(image->color.a, 0);
  EXPECT_FALSE(fade->isLerping);
}

// 0.01 s frames: the typing waits of 0.03 s land on frame boundaries.
struct TypedStory {
  sl::HeadlessRuntime run{0.01f};
  sl::Engine& e = run.GetEngine();
  sl::Text* text = e.CreateObject("Story Text")->AddComponent<sl::Text>();
  sl::GameObject* after = e.CreateObject("After Story");
  AutoType* type = nullptr;

  explicit TypedStory(bool win) {
    e.CreateObject("Race")->AddComponent<GameManager>();
    after->SetActive(false);
    text->text = "left over";
    type = e.CreateObject("Typist")->AddComponent<AutoType>();
    type->txt = text;
    type->story = {"ab", "c"};
    type->Next_Line_Wait = 0.5f;
    type->WinTrigger = win;
    type->Fade_Obj = after;
  }
  // The pointer is static and outlasts the scene, so it is cleared before the engine goes and the
  // next test starts without a stale manager.
  ~TypedStory() { GameManager::GM = nullptr; }
  /// Runs to `seconds` after the typist started (it starts on the first frame).
  void At(double seconds) {
    const double started = 0.01;
    // Runs only the time still missing, so calls must go forward. For `seconds` = 0.5 the target
    // is 0.51; with the clock at 0.06, it runs 0.45 s.
    run.RunSeconds(started + seconds - e.Time().unscaledTime);
  }
};

TEST(AutoTypeTest, TypesACharacterEveryTextSpeedAndClearsEachLineAfterItsWait) {
  sl::debug::LogCapture log;
  TypedStory s(true);
  struct Sample {
    double at;
    const char* shown;
  };
  // 'a' at 0, 'b' at 0.03, the line stays until 0.06 + 0.5; 'c' at 0.56, cleared at 1.09.
  const Sample samples[] = {{0.005, "a"}, {0.045, "ab"}, {0.5, "ab"}, {0.575, "c"}, {1.07, "c"}};
  // The samples are in rising order, as At needs, and fall between two changes of the text rather
  // than on one.
  for (const Sample& at : samples) {
    s.At(at.at);
    EXPECT_EQ(s.text->text, at.shown) << "at " << at.at;
    EXPECT_FALSE(s.after->ActiveSelf());
  }
  EXPECT_FALSE(log.Contains("ab cut scene chala do"));
  s.At(1.105);
  EXPECT_EQ(s.text->text, "");
  EXPECT_TRUE(s.after->ActiveSelf());
  EXPECT_TRUE(log.Contains("ab cut scene chala do")) << "a winning story completes the level at once";
}

TEST(AutoTypeTest, AStoryNotMarkedAsAWinOnlyShowsItsFollowUp) {
  sl::debug::LogCapture log;
  TypedStory s(false);
  // Past 1.09 s, when the same two lines have been typed and cleared, so the missing log line is
  // not just a matter of being early.
  s.At(1.2);
  EXPECT_TRUE(s.after->ActiveSelf());
  EXPECT_FALSE(log.Contains("ab cut scene chala do"));
}

TEST(AutoTypeOrgTest, ClearsItsLabelWhenEnabledAndDisabledAndTypesNothing) {
  sl::HeadlessRuntime run{0.05f};
  sl::GameObject* o = run.GetEngine().CreateObject("Rival Story");
  o->SetActive(false);
  auto* label = o->AddComponent<sl::Text>();
  label->text = "Level 5";
  auto* org = o->AddComponent<AutoType_Org>();
  org->story = {"a story"};
  o->SetActive(true);
  EXPECT_EQ(label->text, "");
  run.RunFrames(40);
  EXPECT_EQ(label->text, "");
  // The label is filled again so that the empty text after switching off can only come from the
  // disable step, not from the earlier clearing.
  label->text = "Level 6";
  o->SetActive(false);
  EXPECT_EQ(label->text, "");
}

}  // namespace
}  // namespace game
