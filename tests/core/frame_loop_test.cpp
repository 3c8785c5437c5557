// The frame loop's timing contract: the cap on one frame's time, physics steps per frame and the
// fixed-step remainder carried between frames, and waits begun inside Update.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/headless.h"

namespace sl {
namespace {

// Counts physics steps as the engine systems see them, and what the time says inside each.
struct StepLog : EngineSystem {
  explicit StepLog(const Engine& e) : engine(e) {}
  const Engine& engine;
  std::vector<std::string> journal;
  std::vector<double> stepTimes;  // Time().time inside each step
  int steps = 0;
  void PhysicsStep(float dt) override {
    ++steps;
    stepTimes.push_back(engine.Time().time);
    journal.push_back("step " + std::to_string(dt));
  }
};

class FixedCounter : public Component {
 public:
  std::vector<std::string>* journal = nullptr;
  int fixedUpdates = 0;
  void FixedUpdate() override {
    ++fixedUpdates;
    if (journal) journal->push_back(GetEngine().Time().inFixedStep ? "fixed in step" : "fixed outside a step");
  }
};

struct FrameLoop : ::testing::Test {
  Engine engine;
  StepLog& log = engine.AddSystem<StepLog>(engine);
  FixedCounter* counter = engine.CreateObject("counter")->AddComponent<FixedCounter>();
  void SetUp() override { engine.Frame(0); }  // Start runs; no time passes
};

TEST_F(FrameLoop, FrameTimeIsTheRealDeltaCappedAtAThirdOfASecondTimesTheTimeScale) {
  struct Case {
    float real, scale;
    float deltaTime;  // expected scaled frame time
    int steps;        // physics steps from a fresh accumulator
  };
  const Case cases[] = {
      {0.1f, 1, 0.1f, 5},    {1.0f, 1, 0.333f, 16},     // a hitch: at most 0.333 s of game time, not 50 steps
      {5.0f, 1, 0.333f, 16}, {1.0f, 0.5f, 0.1665f, 8},  // the cap applies before the scale
      {0.1f, 2, 0.2f, 10},   {0.1f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Engine e;
    auto& steps = e.AddSystem<StepLog>(e);
    e.SetTimeScale(c.scale);
    e.Frame(c.real);
    EXPECT_FLOAT_EQ(e.Time().deltaTime, c.deltaTime) << c.real << " s at scale " << c.scale;
    EXPECT_FLOAT_EQ(e.Time().unscaledDeltaTime, c.real) << "real time is never capped";
    EXPECT_DOUBLE_EQ(e.Time().unscaledTime, c.real);
    EXPECT_NEAR(e.Time().time, c.deltaTime, 1e-6);
    EXPECT_EQ(steps.steps, c.steps) << c.real << " s at scale " << c.scale;
  }
}

TEST_F(FrameLoop, ALongFrameRunsEveryStepItHoldsEachWithItsOwnFixedTime) {
  counter->journal = &log.journal;
  engine.Frame(0.1f);
  EXPECT_EQ(counter->fixedUpdates, 5);
  const std::vector<std::string> onePass{"fixed in step", "step " + std::to_string(0.02f)};
  std::vector<std::string> expected;
  for (int k = 0; k < 5; ++k) expected.insert(expected.end(), onePass.begin(), onePass.end());
  EXPECT_EQ(log.journal, expected) << "FixedUpdate, then the world's step, once per step";
  ASSERT_EQ(log.stepTimes.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(log.stepTimes[k], 0.02 * (k + 1), 1e-6) << "step " << k;
  EXPECT_NEAR(engine.Time().fixedTime, 0.1, 1e-6);
  EXPECT_FALSE(engine.Time().inFixedStep);
  EXPECT_FLOAT_EQ(engine.Time().deltaTime, 0.1f) << "the frame's time is back after the steps";
}

TEST_F(FrameLoop, TheStepRemainderCarriesOverToLaterFrames) {
  // 0.03 s frames: 1 step and 0.01 s left, then 0.04 s = 2 steps, and so on.
  std::vector<int> perFrame;
  for (int k = 0; k < 6; ++k) {
    const int before = log.steps;
    engine.Frame(0.03f);
    perFrame.push_back(log.steps - before);
  }
  EXPECT_EQ(perFrame, (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_NEAR(engine.Time().fixedTime, 0.18, 1e-6);

  // Frames shorter than a step still add up to one.
  std::vector<int> shortFrames;
  for (int k = 0; k < 6; ++k) {
    const int before = log.steps;
    engine.Frame(1.0f / 60);
    shortFrames.push_back(log.steps - before);
  }
  EXPECT_EQ(shortFrames, (std::vector<int>{0, 1, 1, 1, 1, 1}));
}

TEST_F(FrameLoop, TimeScaleZeroRunsNoStepsAndKeepsNoBacklog) {
  engine.SetTimeScale(0);
  for (int k = 0; k < 10; ++k) engine.Frame(0.1f);
  EXPECT_EQ(log.steps, 0);
  engine.SetTimeScale(1);
  engine.Frame(0.02f);
  EXPECT_EQ(log.steps, 1) << "a pause leaves nothing to catch up";
}

// Starts a sequence with the given wait from its Update on one chosen frame.
class Starter : public Component {
 public:
  std::int64_t onFrame = 0;
  std::function<WaitAwaiter()> wait;
  std::vector<std::string>* log = nullptr;
  Sequence Body(std::string label) {
    log->push_back(label + " begun@" + std::to_string(GetEngine().Time().frameCount));
    co_await wait();
    log->push_back(label + " ended@" + std::to_string(GetEngine().Time().frameCount));
  }
  void Update() override {
    if (GetEngine().Time().frameCount == onFrame) StartSequence(Body("wait"));
  }
};

TEST_F(FrameLoop, AWaitBegunInsideUpdateLastsUntilTheNextFrame) {
  struct Case {
    const char* name;
    std::function<WaitAwaiter()> wait;
  };
  const Case cases[] = {
      {"Wait(0)", [] { return Wait(0); }},
      {"NextFrame", [] { return NextFrame(); }},
      {"WaitRealtime(0)", [] { return WaitRealtime(0); }},
      {"WaitUntil(true)", [] { return WaitUntil([] { return true; }); }},
  };
  for (const Case& c : cases) {
    HeadlessRuntime run(0.1f);
    std::vector<std::string> seen;
    auto* s = run.GetEngine().CreateObject("s")->AddComponent<Starter>();
    s->onFrame = 2;
    s->wait = c.wait;
    s->log = &seen;
    run.RunFrames(4);
    EXPECT_EQ(seen, (std::vector<std::string>{"wait begun@2", "wait ended@3"})) << c.name;
  }
}

}  // namespace
}  // namespace sl
