// Input edges and scripted input through the headless runtime.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/headless.h"

namespace sl {
namespace {

// Plays scripted input into a headless engine and reads it back the way game code does. The
// watcher component stamps each input state it sees with the frame number, so comparing the whole
// list checks both what was seen and when. The touch test drives an Input directly, without an
// engine.
class KeyWatcher : public Component {
 public:
  std::vector<std::string> seen;
  void Update() override {
    Input& in = GetEngine().GetInput();
    const auto f = std::to_string(GetEngine().Time().frameCount);
    if (in.GetKeyDown(Key::Return)) seen.push_back("down@" + f);
    if (in.GetKey(Key::Return)) seen.push_back("held@" + f);
    if (in.GetKeyUp(Key::Return)) seen.push_back("up@" + f);
    if (in.GetAxis("Mouse X") != 0) seen.push_back("mx@" + f);
  }
};

TEST(Input, ScriptedKeyEdgesLastOneFrameAndHeldStateLasts) {
  HeadlessRuntime run;
  auto* w = run.GetEngine().CreateObject("w")->AddComponent<KeyWatcher>();
  run.KeyDown(2, Key::Return);
  run.KeyUp(4, Key::Return);
  run.At(5, [](Input& in) { in.SetAxis("Mouse X", 0.5f); });
  run.RunFrames(6);
  // A press gives edge and held state in the same frame; the release frame 4 counts as up and no
  // longer as held. The axis value set for frame 5 is gone in frame 6.
  EXPECT_EQ(w->seen, (std::vector<std::string>{"down@2", "held@2", "held@3", "up@4", "mx@5"}));
}

TEST(Input, KeyNamesRoundTrip) {
  for (Key k : {Key::Return, Key::B, Key::Escape, Key::UpArrow, Key::Alpha3}) EXPECT_EQ(KeyFromName(KeyName(k)), k);
  EXPECT_EQ(KeyFromName("NoSuchKey"), Key::None);
}

TEST(Input, EndedTouchesLeaveAfterTheirFrame) {
  Input in;
  in.SetTouches({{1, {10, 10}, {}, TouchPhase::Began}, {2, {20, 20}, {}, TouchPhase::Ended}});
  // Ending the frame drops finger 2 and turns finger 1 from Began to Stationary.
  in.EndFrame();
  ASSERT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.Touches()[0].fingerId, 1);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Stationary);
}

TEST(Input, SameScriptGivesTheSameRun) {
  auto runOnce = [] {
    HeadlessRuntime run;
    auto* w = run.GetEngine().CreateObject("w")->AddComponent<KeyWatcher>();
    run.GetEngine().GetRandom().Seed(7);
    run.TapKey(3, Key::Return);
    run.RunFrames(5);
    // Drawn after the frames, so the comparison also covers random numbers used up during the run.
    return std::make_pair(w->seen, run.GetEngine().GetRandom().Range(0, 1000000));
  };
  EXPECT_EQ(runOnce(), runOnce());
}

}  // namespace
}  // namespace sl
