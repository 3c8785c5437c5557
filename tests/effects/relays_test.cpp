// Interface and animation relays and the sound helpers.
#include <gtest/gtest.h>

#include "effects/relays.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/canvas.h"

namespace game {
namespace {

// Calls small relay components and checks what they pass on to tweens, animators, canvas groups,
// listeners and audio sources. Most effects are checked straight after the call without running a
// frame, so they must happen inside it. The volume fade is the exception: it starts when its
// object is enabled and then follows game time.
TEST(PlayUIAnimTest, TogglesTheTweenOnItsObject) {
  sl::HeadlessRuntime run{0.05f};
  sl::GameObject* o = run.GetEngine().CreateObject("Loading Panel");
  auto* panel = o->AddComponent<sl::PanelTween>();  // no tween system: switches at once
  auto* play = o->AddComponent<PlayUIAnim>();
  play->PlayAnim();
  EXPECT_TRUE(panel->IsOpen());
  play->PlayAnim();
  EXPECT_FALSE(panel->IsOpen());
}

TEST(AnimEventTest, PauseHidesTheGroupAndStopsTheAnimatorResumeUndoesItAndTheEventRelays) {
  // The canvas group is optional: without one, pausing and resuming must still drive the animator.
  for (const bool withGroup : {true, false}) {
    SCOPED_TRACE(withGroup);
    sl::HeadlessRuntime run{0.05f};
    sl::GameObject* o = run.GetEngine().CreateObject("Hint");
    sl::CanvasGroup* group = withGroup ? o->AddComponent<sl::CanvasGroup>() : nullptr;
    auto* animator = o->AddComponent<sl::Animator>();
    auto* relay = o->AddComponent<Anim_Event>();
    int calls = 0;
    relay->AnimEvent.AddListener([&] { ++calls; });
    relay->PauseAnim();
    EXPECT_FLOAT_EQ(animator->speed, 0);
    if (group) {
      EXPECT_FLOAT_EQ(group->alpha, 0);
    }
    relay->ResumeAnim();
    EXPECT_FLOAT_EQ(animator->speed, 1);
    if (group) {
      EXPECT_FLOAT_EQ(group->alpha, 1);
    }
    relay->CallAnimEvent();
    EXPECT_EQ(calls, 1);
  }
}

TEST(ArrowRepeatTest, ResetLogsInvokesClosesTheArrowsAndAppliesTheLists) {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  auto* arrow = e.CreateObject("Arrow")->AddComponent<sl::PanelTween>();
  // The arrow starts open so that the reset has something to close.
  arrow->Snap(true);
  sl::GameObject* on = e.CreateObject("On");
  on->SetActive(false);
  sl::GameObject* off = e.CreateObject("Off");
  auto* repeat = e.CreateObject("Arrows")->AddComponent<ArrowRepeat>();
  // The null entries here and in the list of objects to switch off must be skipped without
  // stopping the reset.
  repeat->Arrows = {arrow, nullptr};
  repeat->ObjectTobeOn = {on};
  repeat->ObjectsTobeoff = {off, nullptr};
  int resets = 0;
  repeat->_OnResetting.AddListener([&] { ++resets; });
  sl::debug::LogCapture log;
  repeat->ChangeToDefaultSetting();
  EXPECT_TRUE(log.Contains("Change To default"));
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(arrow->IsOpen());
  EXPECT_TRUE(on->ActiveSelf());
  EXPECT_FALSE(off->ActiveSelf());
  // The arrow is already closed this time, the one state in which closing and toggling give
  // different results.
  repeat->ChangeToDefaultSetting();
  EXPECT_FALSE(arrow->IsOpen()) << "played backwards, not toggled";
}

// Supplies sources that already have a clip. They belong to the engine, so the returned pointers
// are good only while this struct lives.
struct Sounds {
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  sl::AudioSource* Make(const char* name) {
    auto* s = e.CreateObject(name)->AddComponent<sl::AudioSource>();
    s->clip = sl::MakeClip(name, 5);
    return s;
  }
};

TEST(SoundsTest, TheHelpersSetTheVolumeAndPlayAndTheSprayToggles) {
  Sounds s;
  auto* tap = s.e.CreateObject("Tap")->AddComponent<PlayTapSound>();
  tap->TapAudioSrc = s.Make("tap");
  tap->PlayTap();
  EXPECT_EQ(tap->TapAudioSrc->PlayCount(), 1);

  auto* m = s.e.CreateObject("Sound Manager")->AddComponent<SoundManager>();
  m->Fire = s.Make("fire");
  m->AK47 = s.Make("ak47");
  m->Click = s.Make("click");
  m->Spray = s.Make("spray");
  // Two different volumes, so a helper that set the wrong source would be noticed.
  m->FireSound(0.4f);
  m->AKSound(0.7f);
  m->ClickSound();
  EXPECT_FLOAT_EQ(m->Fire->volume, 0.4f);
  EXPECT_TRUE(m->Fire->IsPlaying());
  EXPECT_FLOAT_EQ(m->AK47->volume, 0.7f);
  EXPECT_TRUE(m->AK47->IsPlaying());
  EXPECT_EQ(m->Click->PlayCount(), 1);
  m->SpraySound();
  EXPECT_TRUE(m->Spray->IsPlaying());
  m->SpraySound();
  EXPECT_FALSE(m->Spray->IsPlaying());
  // A third call shows that stopping leaves the source ready to play again.
  m->SpraySound();
  EXPECT_TRUE(m->Spray->IsPlaying());
}

TEST(AudioSoundLerpTest, FadesFromFullToSilenceOverTwoSecondsOfGameTime) {
  Sounds s;
  sl::AudioSource* music = s.Make("music");
  // A fade that began from this value would be at 0.3 after one second, well outside the tolerance
  // around 0.5.
  music->volume = 0.6f;
  music->gameObject.SetActive(false);
  music->gameObject.AddComponent<Audio_SoundLerp>();
  music->gameObject.SetActive(true);
  s.run.RunSeconds(1);
  EXPECT_NEAR(music->volume, 0.5f, 0.011) << "from 1, not from the source's own volume";
  s.e.SetTimeScale(0);
  // Longer than the whole fade, so any progress in real time would have ended in silence.
  s.run.RunSeconds(3);
  EXPECT_NEAR(music->volume, 0.5f, 0.011) << "held by the pause";
  s.e.SetTimeScale(1);
  // With the second before the pause this makes 2.05 s of game time, one frame past the end.
  s.run.RunSeconds(1.05);
  EXPECT_FLOAT_EQ(music->volume, 0);
  // A fade still running would pull this back towards 0.
  music->volume = 0.2f;
  s.run.RunSeconds(0.5);
  EXPECT_FLOAT_EQ(music->volume, 0.2f) << "done";
}

}  // namespace
}  // namespace game
