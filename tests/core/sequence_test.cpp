// Timed sequences and delayed calls: waits under time scale 0 and 1, stop by name, chains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/headless.h"

namespace sl {
namespace {

// Starts coroutines on a component, steps the engine in 0.1 s frames and reads a log of when each
// one began and resumed. Mark writes the entries: one before its wait and one after it, stamped
// with the frame count, so a list of strings shows order and timing together. Frames count from 1,
// so a wait of 0.2 s begun before the first frame ends at frame 2. The host component has no
// behaviour of its own; it owns the sequences and delayed calls, and its state decides whether
// they live on.
class Host : public Component {};

struct Fixture : ::testing::Test {
  HeadlessRuntime run{0.1f};  // ten frames a second keeps the arithmetic readable
  // The members build on one another in this order: the engine comes from run, the host from the
  // engine.
  Engine& engine = run.GetEngine();
  Host* host = engine.CreateObject("host")->AddComponent<Host>();
  std::vector<std::string> log;

  // The label is taken by value so that the coroutine keeps its own copy while suspended; a
  // reference to the caller's temporary would be dead by the second entry.
  Sequence Mark(std::string label, WaitAwaiter wait) {
    log.push_back(label + ":begin");
    co_await std::move(wait);
    log.push_back(label + ":end@" + std::to_string(engine.Time().frameCount));
  }
};

TEST_F(Fixture, StartedSequenceRunsAtOnceUpToItsFirstWait) {
  host->StartSequence("m", Mark("m", Wait(0.25f)));
  EXPECT_EQ(log, (std::vector<std::string>{"m:begin"}));
  run.RunFrames(2);
  EXPECT_EQ(log.size(), 1u);
  run.RunFrames(1);  // 0.3 s of game time ≥ 0.25 s
  EXPECT_EQ(log.back(), "m:end@3");
}

TEST_F(Fixture, ZeroWaitAndNextFrameLastOneFrame) {
  run.RunFrames(1);
  host->StartSequence(Mark("zero", Wait(0)));
  host->StartSequence(Mark("next", NextFrame()));
  run.RunFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"zero:begin", "next:begin", "zero:end@2", "next:end@2"}));
}

TEST_F(Fixture, ScaledWaitsStallAtTimeScaleZeroWhileRealtimeWaitsRunOn) {
  engine.SetTimeScale(0);
  host->StartSequence(Mark("scaled", Wait(0.2f)));
  host->StartSequence(Mark("real", WaitRealtime(0.2f)));
  host->StartSequence(Mark("step", NextPhysicsStep()));
  run.RunFrames(10);
  // The real-time wait needs two frames of 0.1 s, paused or not; the other two do not move.
  EXPECT_EQ(log, (std::vector<std::string>{"scaled:begin", "real:begin", "step:begin", "real:end@2"}));
  engine.SetTimeScale(1);
  run.RunFrames(2);
  EXPECT_EQ(log.size(), 6u);
  EXPECT_EQ(log[4], "step:end@11");  // the first step after the pause
  // Only the frames after the pause count: 11 and 12 give the 0.2 s.
  EXPECT_EQ(log[5], "scaled:end@12");
}

TEST_F(Fixture, EndOfFrameResumesInTheSameFrame) {
  run.RunFrames(1);
  host->StartSequence(Mark("eof", EndOfFrame()));
  engine.Frame(0.1f);
  // Resumed before Frame returned, while the count was still 2.
  EXPECT_EQ(log.back(), "eof:end@2");
}

TEST_F(Fixture, StopByNameStopsEverySequenceOfThatNameOnly) {
  host->StartSequence("blink", Mark("a", Wait(1)));
  host->StartSequence("blink", Mark("b", Wait(1)));
  host->StartSequence("other", Mark("c", Wait(1)));
  EXPECT_EQ(host->RunningSequences("blink"), 2);
  host->StopSequence("blink");
  EXPECT_EQ(host->RunningSequences("blink"), 0);
  run.RunFrames(20);
  EXPECT_EQ(log.back(), "c:end@10");
  // Three begins and the one end of "c".
  EXPECT_EQ(log.size(), 4u);
}

// A chain whose links restart themselves by name, the way boost and drag chains are built:
// each link stops all links of its name, starts a fresh one and waits; stopping the name ends it.
struct Chain : Component {
  int links = 0;
  Sequence Link() {
    // Counts links as they start, before the wait, so a link stopped while waiting is counted too.
    ++links;
    co_await Wait(0.1f);
    // This stops the running link as well, yet control must still reach the next line. The stop
    // has to come first, or it would end the fresh link too.
    StopSequence("Chain");
    StartSequence("Chain", Link());
  }
};

TEST_F(Fixture, SelfRestartingChainKeepsOneLinkAliveAndStopsByName) {
  auto* c = engine.CreateObject("chain")->AddComponent<Chain>();
  c->StartSequence("Chain", c->Link());
  c->StartSequence("Chain", c->Link());  // a second chain of the same name runs beside it
  run.RunFrames(5);
  EXPECT_EQ(c->RunningSequences("Chain"), 1) << "each link stops every other link of its name";
  const int before = c->links;
  // The two starts plus a restart in at least four of the five frames.
  EXPECT_GE(before, 6);
  c->StopSequence("Chain");
  run.RunFrames(5);
  EXPECT_EQ(c->links, before);
  EXPECT_EQ(c->RunningSequences("Chain"), 0);
}

TEST_F(Fixture, SequencesStopOnDeactivationButNotOnDisable) {
  host->StartSequence("a", Mark("a", Wait(0.5f)));
  host->SetEnabled(false);
  run.RunFrames(6);
  EXPECT_EQ(log.back(), "a:end@5");

  host->SetEnabled(true);
  host->StartSequence("b", Mark("b", Wait(0.5f)));
  host->gameObject.SetActive(false);
  // Activating again does not revive "b": its end entry never comes, though ten frames cover the
  // 0.5 s.
  host->gameObject.SetActive(true);
  run.RunFrames(10);
  EXPECT_EQ(log.back(), "b:begin");
}

TEST_F(Fixture, DestroyingTheOwnerEndsItsSequencesSafely) {
  GameObject* o = engine.CreateObject("doomed");
  auto* h = o->AddComponent<Host>();
  h->StartSequence(Mark("d", Wait(0.2f)));
  engine.Destroy(o);
  run.RunFrames(5);
  // The wait would have ended at frame 2; no end entry means the coroutine was never resumed.
  EXPECT_EQ(log, (std::vector<std::string>{"d:begin"}));
}

TEST_F(Fixture, InvokeOnceRepeatingAndCancel) {
  int once = 0, repeat = 0;
  host->Invoke("once", 0.25f, [&] { ++once; });
  host->InvokeRepeating("tick", 0.2f, 0.3f, [&] { ++repeat; });
  EXPECT_TRUE(host->IsInvoking("tick"));
  run.RunFrames(10);  // 1.0 s: ticks at 0.2, 0.5, 0.8
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeat, 3);
  // A single call leaves the list once it has fired, here at frame 3.
  EXPECT_FALSE(host->IsInvoking("once"));
  host->CancelInvoke("tick");
  run.RunFrames(10);
  EXPECT_EQ(repeat, 3);
}

TEST_F(Fixture, InvokeIsNotStoppedByStopSequenceOfTheSameName) {
  int n = 0;
  host->Invoke("x", 0.1f, [&] { ++n; });
  // Delayed calls and sequences keep separate names, so this finds nothing to stop.
  host->StopSequence("x");
  run.RunFrames(2);
  EXPECT_EQ(n, 1);
}

TEST_F(Fixture, WaitUntilResumesOnTheFirstFrameTheConditionHolds) {
  bool flag = false;
  // Captures flag by reference, so the test can change it between frames.
  host->StartSequence(Mark("u", WaitUntil([&] { return flag; })));
  run.RunFrames(3);
  EXPECT_EQ(log.size(), 1u);
  flag = true;
  run.RunFrames(1);
  EXPECT_EQ(log.back(), "u:end@4");
}

}  // namespace
}  // namespace sl
