// The open/close panel toggle.
#include <gtest/gtest.h>

#include "platform/core/headless.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/ui.h"

namespace sl {
namespace {

const Vector3 kClosedPos{0, -600, 0};
const Vector3 kOpenPos{0, 0, 0};
const Vector3 kClosedScale{0.5f, 0.5f, 1};

class Panel : public ::testing::Test {
 protected:
  HeadlessRuntime run{1.0f / 64};  // exact frame sums: 16 frames = 0.25 s
  Engine& engine = run.GetEngine();
  GameObject* obj = nullptr;
  CanvasGroup* group = nullptr;
  PanelTween* panel = nullptr;
  int opened = 0, closed = 0;

  void SetUp() override { engine.AddSystem<TweenSystem>(engine); }

  void Make(bool startsOpen, bool deactivateWhenClosed = false) {
    // Authored inside a build scope, as a scene builder does: Awake sees the fields.
    Engine::BuildScope scope(engine);
    obj = engine.CreateObject("panel");
    group = obj->AddComponent<CanvasGroup>();
    panel = obj->AddComponent<PanelTween>();
    panel->animatePosition = panel->animateScale = panel->animateAlpha = true;
    panel->closedPosition = kClosedPos;
    panel->openPosition = kOpenPos;
    panel->closedScale = kClosedScale;
    panel->closedAlpha = 0;
    panel->openAlpha = 1;
    panel->duration = 0.25f;
    panel->startsOpen = startsOpen;
    panel->deactivateWhenClosed = deactivateWhenClosed;
    panel->onOpened.AddListener([this] { ++opened; });
    panel->onClosed.AddListener([this] { ++closed; });
  }

  void ExpectAt(bool open, const char* when) {
    EXPECT_EQ(obj->transform.LocalPosition(), open ? kOpenPos : kClosedPos) << when;
    EXPECT_EQ(obj->transform.LocalScale(), open ? Vector3::One() : kClosedScale) << when;
    EXPECT_EQ(group->alpha, open ? 1.0f : 0.0f) << when;
    // A faded-out panel must not catch clicks meant for what is behind it.
    EXPECT_EQ(group->blocksRaycasts, open) << when;
  }
};

TEST_F(Panel, PlayingTwiceReturnsToTheStartingState) {
  for (bool startsOpen : {false, true}) {
    Make(startsOpen);
    ExpectAt(startsOpen, "after awake");
    EXPECT_EQ(panel->IsOpen(), startsOpen);

    panel->Play();
    EXPECT_EQ(panel->IsOpen(), !startsOpen);
    EXPECT_TRUE(panel->IsPlaying());
    run.RunFrames(15);
    EXPECT_TRUE(panel->IsPlaying());
    run.RunFrames(1);
    EXPECT_FALSE(panel->IsPlaying());
    ExpectAt(!startsOpen, "after the first play");

    panel->Play();
    run.RunFrames(16);
    ExpectAt(startsOpen, "after the second play");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);

    // Asking for the state it is already in does nothing.
    if (startsOpen)
      panel->PlayOpen();
    else
      panel->PlayClose();
    EXPECT_FALSE(panel->IsPlaying());
    run.RunFrames(20);
    EXPECT_EQ(opened + closed, 2);
    engine.Destroy(obj);
    run.RunFrames(1);
    opened = closed = 0;
  }
}

TEST_F(Panel, ReversingHalfWayContinuesFromWhereItIs) {
  Make(false);
  panel->ease = Ease::Linear;
  panel->Play();
  run.RunFrames(8);
  const float y = obj->transform.LocalPosition().y;
  EXPECT_FLOAT_EQ(y, -300);
  panel->Play();  // now closing, from -300
  EXPECT_FALSE(panel->IsOpen());
  run.RunFrames(8);
  EXPECT_FLOAT_EQ(obj->transform.LocalPosition().y, -450);  // half of the way from -300 to -600
  run.RunFrames(8);
  ExpectAt(false, "closed again");
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(closed, 1);
}

TEST_F(Panel, DurationAndUnscaledCanChangeBetweenPlays) {
  Make(false);
  engine.SetTimeScale(0);  // the game is paused

  // Scaled time: frozen while paused.
  panel->Play();
  run.RunFrames(64);
  EXPECT_EQ(group->alpha, 0);
  EXPECT_TRUE(panel->IsPlaying());
  panel->PlayClose();  // give up that open
  run.RunFrames(1);

  // "Run on unscaled time with a duration of 1 s and play the toggle."
  panel->unscaled = true;
  panel->duration = 1;
  panel->Play();
  run.RunFrames(63);
  EXPECT_TRUE(panel->IsPlaying());
  EXPECT_LT(group->alpha, 1);
  run.RunFrames(1);
  ExpectAt(true, "opened on real time");

  panel->duration = 0.25f;
  panel->Play();
  run.RunFrames(16);
  ExpectAt(false, "closed in the shorter time");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);  // the paused close was replaced before it could finish
}

TEST_F(Panel, DeactivateWhenClosedHidesTheObjectAndOpeningShowsItAgain) {
  Make(true, true);
  panel->Play();
  run.RunFrames(15);
  EXPECT_TRUE(obj->ActiveSelf());  // only once the close has finished
  run.RunFrames(1);
  EXPECT_FALSE(obj->ActiveSelf());
  EXPECT_EQ(closed, 1);

  panel->Play();
  EXPECT_TRUE(obj->ActiveSelf());
  run.RunFrames(16);
  ExpectAt(true, "reopened");
  EXPECT_EQ(opened, 1);
}

TEST_F(Panel, DestroyingThePanelMidPlayStopsItSafely) {
  Make(false);
  panel->Play();
  run.RunFrames(4);
  engine.Destroy(panel);  // the component alone; its object stays
  run.RunFrames(30);
  EXPECT_EQ(opened, 0);
  EXPECT_NE(obj->transform.LocalPosition(), kOpenPos);

  Make(false);
  panel->Play();
  run.RunFrames(4);
  engine.Destroy(obj);
  run.RunFrames(30);
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace sl
