// Scene registration and loading: at once, in the background, kept objects, time scale reset.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"

namespace sl {
namespace {

// Loads small scenes whose builder functions create one object each, then checks which objects
// live, which scene is active and what the load reports. The fixture registers two scenes and
// enters the first, so each test starts with "Menu" running. A load is only a request: it takes
// effect when frames are run, which is why each check of its outcome follows RunFrames. Static
// counters in the components tell of destruction and start without a pointer to the object.
class Counter : public Component {
 public:
  static inline int destroyed = 0;
  void OnDestroy() override { ++destroyed; }
};

struct Scenes : ::testing::Test {
  // Declared before e, which is bound to the engine inside it.
  HeadlessRuntime run;
  Engine& e = run.GetEngine();
  void SetUp() override {
    // The count is shared by all instances and outlasts a test, so it is set back here.
    Counter::destroyed = 0;
    e.RegisterScene("Menu", 0, [](Engine& eng) { eng.CreateObject("menuThing")->AddComponent<Counter>(); });
    e.RegisterScene("Race", 1, [](Engine& eng) { eng.CreateObject("raceThing")->AddComponent<Counter>(); });
    e.LoadScene("Menu");
    // The load happens at the end of this frame; without it no scene would be active yet.
    run.RunFrames(1);
  }
};

TEST_F(Scenes, LoadAtOnceSwitchesAtTheEndOfTheFrameAndResetsTimeScale) {
  EXPECT_EQ(e.ActiveSceneName(), "Menu");
  EXPECT_EQ(e.ActiveSceneBuildIndex(), 0);
  e.SetTimeScale(0);
  // Asks by build index, which is 1 for "Race".
  e.LoadScene(1);
  EXPECT_NE(e.Find("menuThing"), nullptr) << "nothing changes before the frame ends";
  run.RunFrames(1);
  EXPECT_EQ(e.ActiveSceneName(), "Race");
  EXPECT_EQ(e.ActiveSceneBuildIndex(), 1);
  EXPECT_EQ(e.Find("menuThing"), nullptr);
  EXPECT_NE(e.Find("raceThing"), nullptr);
  // Only the menu's counter has gone; the one in the new scene is alive.
  EXPECT_EQ(Counter::destroyed, 1);
  EXPECT_EQ(e.TimeScale(), 1.0f);
}

TEST_F(Scenes, KeptObjectsSurviveLoadsWithTheirChildren) {
  GameObject* keeper = e.CreateObject("AdsManager");
  GameObject* child = e.CreateObject("child", keeper);
  e.DontDestroyOnLoad(child);  // keeps the whole tree it belongs to
  e.LoadScene("Race");
  run.RunFrames(1);
  // The second load shows that being kept is not used up by the first one.
  e.LoadScene("Menu");
  run.RunFrames(1);
  EXPECT_EQ(e.Find("AdsManager"), keeper);
  EXPECT_EQ(e.Find("child"), child);
  EXPECT_NE(e.Find("menuThing"), nullptr);
}

TEST_F(Scenes, BackgroundLoadCompletesOnALaterFrameWithProgress) {
  // Three frames: progress rises on the first two, and the scene switches on the third.
  e.backgroundLoadFrames = 3;
  auto op = e.LoadSceneAsync("Race");
  EXPECT_FALSE(op->isDone);
  run.RunFrames(1);
  EXPECT_FALSE(op->isDone);
  EXPECT_GT(op->progress, 0.0f);
  const float first = op->progress;
  run.RunFrames(1);
  EXPECT_GT(op->progress, first);
  EXPECT_EQ(e.ActiveSceneName(), "Menu");
  run.RunFrames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(e.ActiveSceneName(), "Race");
}

TEST_F(Scenes, UnknownSceneIsLoggedAndIgnored) {
  debug::LogCapture cap;
  e.LoadScene("Nowhere");
  auto op = e.LoadSceneAsync(42);
  run.RunFrames(2);
  EXPECT_EQ(e.ActiveSceneName(), "Menu");
  // Even a refused background load ends as done, so code polling isDone does not wait forever.
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(cap.ContainsFragment("'Nowhere' is not in the build"));
}

class Starter : public Component {
 public:
  static inline int starts = 0;
  void Start() override { ++starts; }
};

TEST_F(Scenes, SceneObjectsStartOnTheFirstFrameAfterTheLoad) {
  e.RegisterScene("S", 2, [](Engine& eng) { eng.CreateObject("s")->AddComponent<Starter>(); });
  e.LoadScene("S");
  run.RunFrames(1);
  // The object was built at the end of that frame, too late to start in it.
  EXPECT_EQ(Starter::starts, 0);
  run.RunFrames(1);
  EXPECT_EQ(Starter::starts, 1);
}

}  // namespace
}  // namespace sl
