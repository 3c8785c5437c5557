// Headless state of sound, particles and animation: what game code reads back.
#include <gtest/gtest.h>

#include "platform/core/headless.h"
#include "platform/core/presentation.h"

namespace sl {
namespace {

// Runs sound, animation and particle components at a fixed 0.1 s a frame and compares their state
// with times worked out by hand. Each test sets up a component, starts it, steps whole frames and
// reads the state back; nothing advances between the calls to RunFrames. Frame counts stop short
// of a boundary and then step past it, so an effect that comes too early fails as well as one that
// comes too late. The camera test needs no frames and uses a bare engine.
TEST(Presentation, AudioSourcePlaysForTheClipLengthScaledByPitchAndLoops) {
  HeadlessRuntime run(0.1f);
  auto* src = run.GetEngine().CreateObject("a")->AddComponent<AudioSource>();
  src->clip = MakeClip("beep", 1.0f);
  src->pitch = 2;
  src->Play();
  // 0.4 s at pitch 2 is 0.8 s of the clip, still short of its end.
  run.RunFrames(4);
  EXPECT_TRUE(src->IsPlaying());
  run.RunFrames(2);  // 0.6 s at pitch 2 covers the 1 s clip
  EXPECT_FALSE(src->IsPlaying());

  src->loop = true;
  src->Play();
  // 2 s at pitch 2 makes four passes over the 1 s clip.
  run.RunFrames(20);
  EXPECT_TRUE(src->IsPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
}

TEST(Presentation, OneShotsLayerOverTheClipWithoutReplacingIt) {
  HeadlessRuntime run(0.1f);
  auto* src = run.GetEngine().CreateObject("a")->AddComponent<AudioSource>();
  src->clip = MakeClip("engine", 2);
  src->volume = 0.5f;
  src->PlayOneShot(MakeClip("crash", 0.3f), 0.8f);
  ASSERT_EQ(src->OneShots().size(), 1u);
  // The source's volume scales the shot's own: 0.5 * 0.8 = 0.4.
  EXPECT_FLOAT_EQ(src->OneShots()[0].volume, 0.4f);
  EXPECT_EQ(src->clip->name, "engine");
  run.RunFrames(4);
  EXPECT_TRUE(src->OneShots().empty());
}

TEST(Presentation, AnIdleSourceMovesAgainOnPlayUnPauseOrAOneShot) {
  // An idle source leaves the frame walk; each of these must bring it back the frame it is called.
  HeadlessRuntime run(0.1f);
  auto* src = run.GetEngine().CreateObject("a")->AddComponent<AudioSource>();
  src->clip = MakeClip("engine", 10);
  // Lets the source stand idle first, so that Play has to bring it back.
  run.RunFrames(2);
  src->Play();
  run.RunFrames(1);
  EXPECT_FLOAT_EQ(src->PlaybackTime(), 0.1f);
  src->Pause();
  run.RunFrames(2);
  EXPECT_FLOAT_EQ(src->PlaybackTime(), 0.1f);
  src->UnPause();
  run.RunFrames(1);
  EXPECT_FLOAT_EQ(src->PlaybackTime(), 0.2f);
  src->Stop();
  run.RunFrames(2);
  src->PlayOneShot(MakeClip("crash", 0.25f));
  run.RunFrames(2);
  ASSERT_EQ(src->OneShots().size(), 1u);
  // 0.25 s less two frames of 0.1 s.
  EXPECT_NEAR(src->OneShots()[0].remaining, 0.05f, 1e-5f);
  run.RunFrames(1);
  EXPECT_TRUE(src->OneShots().empty());
}

TEST(Presentation, AnimatorFiresEventsOncePerPassAndFollowsSpeed) {
  HeadlessRuntime run(0.1f);
  auto* anim = run.GetEngine().CreateObject("a")->AddComponent<Animator>();
  int hits = 0;
  // A 1 s clip that does not loop, with its event at 0.5 s.
  anim->AddClip({"Boost", 1.0f, false, {{0.5f, [&] { ++hits; }}}});
  anim->BindInteger("state", 1, "Boost");
  anim->speed = 0.5f;
  // Reaching the bound value 1 starts the clip at once, before a frame has run.
  anim->SetInteger("state", 1);
  EXPECT_EQ(anim->CurrentClip(), "Boost");
  run.RunFrames(9);  // 0.45 s of clip time
  EXPECT_EQ(hits, 0);
  // Eleven frames at half speed make 0.55 s of clip time, just past the event.
  run.RunFrames(2);
  EXPECT_EQ(hits, 1);
  run.RunFrames(20);
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(anim->IsPlaying());
}

TEST(Presentation, ParticleSystemEmitsAtItsRateUntilStoppedOrDone) {
  HeadlessRuntime run(0.1f);
  auto* ps = run.GetEngine().CreateObject("p")->AddComponent<ParticleSystem>();
  ps->emissionRate = 20;
  ps->loop = false;
  ps->duration = 0.5f;
  ps->Play();
  run.RunFrames(10);
  EXPECT_FALSE(ps->IsPlaying());
  // 20 a second for 0.5 s; the other five frames add nothing.
  EXPECT_NEAR(ps->EmittedCount(), 10.0, 1e-3);
  ps->Play();  // after frames of standing idle
  run.RunFrames(2);
  // The count carries on over a second Play: 10 plus 20 * 0.2 s.
  EXPECT_NEAR(ps->EmittedCount(), 14.0, 1e-3);
}

TEST(Presentation, MainCameraPrefersTheTaggedOne) {
  Engine e;
  // Created before the tagged camera, so creation order alone would not pick the right one.
  auto* other = e.CreateObject("other")->AddComponent<Camera>();
  GameObject* mainObj = e.CreateObject("main");
  mainObj->tag = "MainCamera";
  auto* main = mainObj->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(e), main);
  // The tag does not help a disabled camera; the enabled one takes over.
  main->SetEnabled(false);
  EXPECT_EQ(Camera::Main(e), other);
}

}  // namespace
}  // namespace sl
