// Tween timing, exact ends, time scale, delays, loops and lifetimes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace sl {
namespace {

// 1/64 s frames add up exactly, so frame counts below are exact.
class Tweens : public ::testing::Test {
 protected:
  // The members initialize in this order and depend on it: the engine belongs to the runtime, and
  // the system and object are made in the engine. A 0.25 s tween, the usual length below, takes 16
  // frames.
  HeadlessRuntime run{1.0f / 64};
  Engine& engine = run.GetEngine();
  TweenSystem& tweens = engine.AddSystem<TweenSystem>(engine);
  GameObject* obj = engine.CreateObject("obj");

  float X() const { return obj->transform.LocalPosition().x; }
};

// Stands outside the fixture because it needs the runtime's default frame step, whose rounding is
// the point here.
TEST(TweenTiming, MoveLandsExactlyOnItsEndOnTimeAndCompletesOnce) {
  // 60 frames of 1/60 s add up to a hair under 1 s in float, and 0.7 + (0.1 - 0.7) × 1 is not
  // exactly 0.1: both must not show.
  HeadlessRuntime run;
  Engine& engine = run.GetEngine();
  engine.AddSystem<TweenSystem>(engine);
  GameObject* o = engine.CreateObject("o");
  o->transform.SetLocalPosition({0.7f, 7, 0});
  int completed = 0;
  TweenHandle h = tween::MoveLocalX(o->transform, 0.1f, 1).OnComplete([&] { ++completed; });
  // With the default ease the path is a straight line: frame 30 expects 0.7 - 0.6 × 30 / 60 = 0.4.
  // The ten frames past the end show that the value stays put and the callback does not fire
  // again.
  for (int frame = 1; frame <= 70; ++frame) {
    run.RunFrames(1);
    const float x = o->transform.LocalPosition().x;
    if (frame < 60) {
      EXPECT_NEAR(x, 0.7f - 0.6f * static_cast<float>(frame) / 60, 1e-5f) << "frame " << frame;
      EXPECT_TRUE(h.IsActive()) << "frame " << frame;
    } else {
      EXPECT_EQ(x, 0.1f) << "frame " << frame;
      EXPECT_FALSE(h.IsActive()) << "frame " << frame;
    }
    EXPECT_EQ(completed, frame >= 60 ? 1 : 0) << "frame " << frame;
    EXPECT_EQ(o->transform.LocalPosition().y, 7) << "only x moves";
  }
}

// The starts are lambdas, so each tween is made only when the loop reaches its case. The cases
// share obj and run one after another, each beginning from what the earlier ones left.
TEST_F(Tweens, EveryShortcutEndsExactlyOnItsTarget) {
  GameObject* parent = engine.CreateObject("parent");
  parent->transform.SetLocalPosition({10, 0, 0});
  parent->transform.SetLocalScale({2, 2, 2});
  GameObject* child = engine.CreateObject("child", parent);
  auto* group = obj->AddComponent<CanvasGroup>();
  auto* image = obj->AddComponent<Image>();
  float value = 0.25f;

  struct Case {
    const char* name;
    std::function<TweenHandle()> start;
    std::function<bool()> atEnd;
  };
  const Case cases[] = {
      {"MoveLocal",
       [&] {
         return tween::MoveLocal(obj->transform, {0.7f, -0.3f, 0.1f}, 0.25f);
       },
       [&] { return obj->transform.LocalPosition() == Vector3(0.7f, -0.3f, 0.1f); }},
      {"MoveLocalY", [&] { return tween::MoveLocalY(obj->transform, 0.3f, 0.25f); },
       [&] { return obj->transform.LocalPosition().y == 0.3f; }},
      {"MoveLocalZ", [&] { return tween::MoveLocalZ(obj->transform, -0.9f, 0.25f); },
       [&] { return obj->transform.LocalPosition().z == -0.9f; }},
      {"Move (world, under a moved and scaled parent)",
       [&] {
         // The parent sits at x = 10 with scale 2, so world (14, 2, 0) is local ((14 - 10) / 2, 2
         // / 2, 0) = (2, 1, 0). Converting through the parent may round, hence a tolerance here
         // where the local moves compare exactly.
         return tween::Move(child->transform, {14, 2, 0}, 0.25f);
       },
       [&] {
         return Vector3::Distance(child->transform.Position(), {14, 2, 0}) < 1e-5f &&
                Vector3::Distance(child->transform.LocalPosition(), {2, 1, 0}) < 1e-5f;
       }},
      {"ScaleTo", [&] { return tween::ScaleTo(obj->transform, 0.3f, 0.25f); },
       [&] { return obj->transform.LocalScale() == Vector3(0.3f, 0.3f, 0.3f); }},
      {"LocalRotate",
       [&] {
         return tween::LocalRotate(obj->transform, {0, 0, 90}, 0.25f);
       },
       [&] { return Quaternion::Approximately(obj->transform.LocalRotation(), Quaternion::Euler(0, 0, 90)); }},
      {"Fade", [&] { return tween::Fade(*group, 0.3f, 0.25f); }, [&] { return group->alpha == 0.3f; }},
      {"FillTo", [&] { return tween::FillTo(*image, 0.7f, 0.25f); }, [&] { return image->FillAmount() == 0.7f; }},
      {"ColorTo",
       [&] {
         return tween::ColorTo(*image, {0.1f, 0.2f, 0.3f, 0.4f}, 0.25f);
       },
       [&] { return image->color == Color(0.1f, 0.2f, 0.3f, 0.4f); }},
      {"To",
       [&] {
         return tween::To(
             *obj, [&] { return value; }, [&](float v) { value = v; }, 0.7f, 0.25f);
       },
       [&] { return value == 0.7f; }},
  };
  for (const Case& c : cases) {
    TweenHandle h = c.start().SetEase(Ease::OutBack);  // overshooting, to show the end is still exact
    // Half of the 16 frames: the tween must still be running and off its target, so a shortcut
    // that jumps straight to the end fails here.
    run.RunFrames(8);
    EXPECT_TRUE(h.IsActive()) << c.name;
    EXPECT_FALSE(c.atEnd()) << c.name << " arrived early";
    run.RunFrames(8);
    EXPECT_FALSE(h.IsActive()) << c.name;
    EXPECT_TRUE(c.atEnd()) << c.name;
  }
}

TEST_F(Tweens, ScaledTweenStallsAtTimeScaleZeroWhileUnscaledFinishes) {
  GameObject* other = engine.CreateObject("other");
  bool scaledDone = false, unscaledDone = false;
  tween::MoveLocalX(obj->transform, 8, 0.25f).OnComplete([&] { scaledDone = true; });
  tween::MoveLocalX(other->transform, 8, 0.25f).SetUnscaled().OnComplete([&] { unscaledDone = true; });
  engine.SetTimeScale(0);
  // 64 frames are a full second of real time, four times the duration, so the unscaled tween has
  // ample time while the scaled one gets none.
  run.RunFrames(64);
  EXPECT_EQ(X(), 0);
  EXPECT_FALSE(scaledDone);
  EXPECT_EQ(other->transform.LocalPosition().x, 8);
  EXPECT_TRUE(unscaledDone);

  engine.SetTimeScale(0.5f);  // half speed: 8 frames of 1/64 s move it a quarter of the way
  run.RunFrames(8);
  EXPECT_FLOAT_EQ(X(), 2);
  engine.SetTimeScale(1);
  // 12 frames at full speed give 0.1875 s. With the 0.0625 s gained at half speed that is exactly
  // the 0.25 s duration, so the stall cost no progress.
  run.RunFrames(12);
  EXPECT_EQ(X(), 8);
  EXPECT_TRUE(scaledDone);
}

TEST_F(Tweens, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
  TweenHandle h = tween::MoveLocalX(obj->transform, 10, 0.5f).SetDelay(0.25f);
  // Frame 8 falls in the middle of the 16-frame delay. A start value captured at creation would
  // show up below as 5 at the halfway point, not 7.
  run.At(8, [&](Input&) { obj->transform.SetLocalPosition({4, 0, 0}); });  // moved during the delay
  run.RunFrames(16);
  EXPECT_EQ(X(), 4);
  EXPECT_TRUE(h.IsActive());
  run.RunFrames(16);
  EXPECT_FLOAT_EQ(X(), 7);  // halfway from 4, not from 0
  // Delay and duration add up: 16 + 32 = 48 frames in all.
  run.RunFrames(16);
  EXPECT_EQ(X(), 10);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(Tweens, LoopsRestartOrYoyoAndCompleteOnTheLastCycle) {
  struct Case {
    const char* name;
    int loops;
    LoopType type;
    float atFrame20;  // 1.25 cycles in: a quarter into the second cycle
    int completesAt;  // frame, or 0 for never (within 200)
    float endValue;
  };
  // Frame 20 is 4 frames into the second cycle. Restart has then gone a quarter of the way up from
  // 0, to 2, and yoyo a quarter of the way back from 8, to 6. Completion falls at loops × 16
  // frames. A yoyo with an even count ends at its start, 0, and one with an odd count at its
  // target, 8.
  const Case cases[] = {
      {"restart ×3", 3, LoopType::Restart, 2, 48, 8},
      {"yoyo ×2", 2, LoopType::Yoyo, 6, 32, 0},
      {"yoyo ×3", 3, LoopType::Yoyo, 6, 48, 8},
      {"yoyo forever", -1, LoopType::Yoyo, 6, 0, 0},
  };
  for (const Case& c : cases) {
    GameObject* o = engine.CreateObject(c.name);
    int completed = 0, completedAt = 0;
    // Earlier cases have already advanced the clock, so completion is measured from this case's
    // own first frame.
    const auto start = run.Frame();
    TweenHandle h = tween::MoveLocalX(o->transform, 8, 0.25f).SetLoops(c.loops, c.type).OnComplete([&] {
      ++completed;
      completedAt = static_cast<int>(run.Frame() - start);
    });
    run.RunFrames(20);
    EXPECT_FLOAT_EQ(o->transform.LocalPosition().x, c.atFrame20) << c.name;
    run.RunFrames(180);
    EXPECT_EQ(completed, c.completesAt ? 1 : 0) << c.name;
    EXPECT_EQ(completedAt, c.completesAt) << c.name;
    EXPECT_EQ(h.IsActive(), c.completesAt == 0) << c.name;
    if (c.completesAt) {
      EXPECT_EQ(o->transform.LocalPosition().x, c.endValue) << c.name;
    }
    // Needed for the endless case, which would otherwise keep running with a callback that refers
    // to locals of this loop body.
    h.Kill();
  }
}

// Starts a tween from inside Update on a chosen frame.
class Starter : public Component {
 public:
  std::int64_t onFrame = 0;
  std::int64_t doneFrame = 0;
  void Update() override {
    // An exact match starts one tween only, however many frames follow.
    if (GetEngine().Time().frameCount != onFrame) return;
    tween::MoveLocalX(transform, 1, 0.25f).OnComplete([this] { doneFrame = GetEngine().Time().frameCount; });
  }
};

TEST_F(Tweens, ATweenMadeDuringAFrameTakesNoneOfThatFramesTime) {
  auto* s = obj->AddComponent<Starter>();
  s->onFrame = 3;
  run.RunFrames(3);
  EXPECT_EQ(X(), 0);  // started this frame: not moved yet
  run.RunFrames(30);
  // Frame 4 is the first to advance the tween and frame 19 the sixteenth. Counting the frame it
  // was made in would finish it on 18.
  EXPECT_EQ(s->doneFrame, 3 + 16);
}

TEST_F(Tweens, OnCompleteMayChainTheNextTween) {
  TweenHandle second;
  // All 32 drive the same y to 2, and second keeps the last handle. Adding this many makes it
  // likely that the system's storage grows during the walk, which must not upset the tween being
  // completed.
  tween::MoveLocalX(obj->transform, 1, 0.25f).OnComplete([&] {
    // Many new tweens while the system walks its list.
    for (int i = 0; i < 32; ++i) second = tween::MoveLocalY(obj->transform, 2, 0.25f);
  });
  run.RunFrames(16);
  EXPECT_EQ(X(), 1);
  EXPECT_TRUE(second.IsActive());
  // The chained tweens were made during frame 16 and take none of its time, so y has not moved
  // yet.
  EXPECT_EQ(obj->transform.LocalPosition().y, 0);
  run.RunFrames(16);
  EXPECT_EQ(obj->transform.LocalPosition().y, 2);
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(Tweens, KilledOrOrphanedTweensStopSilently) {
  int callbacks = 0;
  // Killed by hand: stays where it was.
  TweenHandle killed = tween::MoveLocalX(obj->transform, 8, 0.25f).OnComplete([&] { ++callbacks; });
  run.RunFrames(4);
  killed.Kill();
  const float frozen = X();
  EXPECT_GT(frozen, 0);

  // Its object destroyed: dies from the Destroy call on, before the object is freed, so one
  // due to finish on that very frame stays silent.
  GameObject* doomed = engine.CreateObject("doomed");
  // Five frames long: four run before the destruction is scheduled, and the fifth is both its last
  // frame and the one on which its object is destroyed.
  TweenHandle orphan = tween::ScaleTo(doomed->transform, 3, 5.0f / 64).OnComplete([&] { ++callbacks; });
  // Still waiting in its delay when the object goes, so this covers tweens that have not begun to
  // move.
  tween::MoveLocalX(doomed->transform, 3, 0.25f).SetDelay(1).OnComplete([&] { ++callbacks; });
  // A component destroyed on its own while its object lives on.
  auto* group = obj->AddComponent<CanvasGroup>();
  TweenHandle fade = tween::Fade(*group, 0, 0.25f);
  run.RunFrames(4);
  run.At(run.Frame() + 1, [&](Input&) { engine.Destroy(doomed); });  // the orphan's last frame
  engine.Destroy(group);
  run.RunFrames(1);
  EXPECT_FALSE(orphan.IsActive());
  run.RunFrames(60);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(X(), frozen);
  EXPECT_FALSE(killed.IsActive());
  EXPECT_FALSE(fade.IsActive());
  // The delayed tween would need 80 frames to finish and only 65 have run since it was made. This
  // count, not the silent callback, is what shows that it died with its object.
  EXPECT_EQ(tweens.ActiveCount(), 0u);

  // Handles of dead tweens, and empty ones, ignore everything.
  TweenHandle none;
  none.SetEase(Ease::InQuad).SetDelay(1).OnComplete([&] { ++callbacks; }).Kill();
  // Asking a dead tween to loop forever must not bring it back.
  orphan.SetLoops(-1);
  EXPECT_FALSE(none.IsActive());
  EXPECT_FALSE(orphan.IsActive());

  // KillTweensOf stops every tween of an object.
  TweenHandle a = tween::MoveLocalX(obj->transform, 1, 1), b = tween::ScaleTo(obj->transform, 2, 1);
  GameObject* bystander = engine.CreateObject("bystander");
  TweenHandle c = tween::MoveLocalX(bystander->transform, 1, 1);
  // The two tweens drive different properties, so matching goes by object and not by what is
  // animated. The bystander's tween shows that the rest are left alone.
  tween::KillTweensOf(*obj);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_TRUE(c.IsActive());
}

TEST_F(Tweens, RotationTakesTheShortWayUnlessAskedForTheLongOne) {
  struct Case {
    const char* name;
    float from, to;
    RotateMode mode;
    float halfway;
  };
  // The shortest way from 350 to 10 is +20 degrees, so halfway is 360, the same as 0. From 0 to
  // 270 it is -90, so halfway is -45, or 315, while Beyond360 turns the full +270 and passes 135.
  const Case cases[] = {
      {"350 → 10 across zero", 350, 10, RotateMode::Shortest, 0},
      {"10 → 350 across zero", 10, 350, RotateMode::Shortest, 0},
      {"0 → 360 full turn", 0, 360, RotateMode::Beyond360, 180},
      {"0 → 270 the long way", 0, 270, RotateMode::Beyond360, 135},
      {"0 → 270 the short way", 0, 270, RotateMode::Shortest, 315},
  };
  for (const Case& c : cases) {
    obj->transform.SetLocalEulerAngles({0, 0, c.from});
    tween::LocalRotate(obj->transform, {0, 0, c.to}, 0.25f, c.mode);
    run.RunFrames(8);
    const Quaternion expected = Quaternion::Euler(0, 0, c.halfway);
    // Compared as rotations because one orientation has several Euler readings, such as 0 and 360.
    EXPECT_TRUE(Quaternion::Approximately(obj->transform.LocalRotation(), expected, 1e-4f))
        << c.name << ": z = " << obj->transform.LocalEulerAngles().z;
    // Lets the tween finish, so it does not fight the next case over the same transform.
    run.RunFrames(8);
  }
}

TEST(TweenSetup, WithoutATweenSystemShortcutsLogAndDoNothing) {
  HeadlessRuntime run;
  GameObject* o = run.GetEngine().CreateObject("lonely");
  // The message is expected, so it is kept off the test output. The echo is back on before the
  // checks, so a failing one cannot leave it off.
  debug::SetEchoToStderr(false);
  debug::LogCapture log;
  TweenHandle h = tween::MoveLocalX(o->transform, 5, 0.1f);
  debug::SetEchoToStderr(true);
  EXPECT_FALSE(h.IsActive());
  EXPECT_TRUE(log.ContainsFragment("no TweenSystem"));
  // Ten default frames are about 0.17 s, longer than the 0.1 s asked for, so a tween that had been
  // made would have moved the object by now.
  run.RunFrames(10);
  EXPECT_EQ(o->transform.LocalPosition().x, 0);
}

}  // namespace
}  // namespace sl
