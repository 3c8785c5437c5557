// The player car's controls: the band signals, the shift judgement, the drag penalty chain, the
// boost sequence and tyre marks. The engine is a stub whose targetPitch the test sets.
#include <gtest/gtest.h>

#include <vector>

#include "race/race_fixture.h"
#include "vehicle/vehicle_parent.h"

namespace game {
namespace {

using testing::RaceFixture;

// Starts every test inside a running race, so the tests only set the engine pitch, call the
// controls and read back the GameManager flags and the drag of the player's body. Those flags are
// static and outlive a single call, which is why several tests clear them by hand before judging.
struct ControlsFixture : ::testing::Test {
  RaceFixture f;
  void SetUp() override {
    f.Build();
    f.StartRace();
    // Cleared after the start, so a true value seen later can only come from the test's own shift.
    GameManager::Give_Boost = false;
  }
  // The drag of the player's body after each of the next `frames` frames (0.05 s each).
  std::vector<float> DragOver(int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
      // Sampling follows the frame, so element i is the drag (i + 1) * 0.05 s after the call:
      // out[4] is the value at 0.25 s.
      f.RunFrames(1);
      out.push_back(f.body->drag);
    }
    return out;
  }
};

TEST_F(ControlsFixture, BandSignalsAndJudgementAroundTheBand) {
  // E = 0.7, L = 0.85.
  struct Case {
    float pitch;
    bool early, perfect, late;
    const char* judgement;
  };
  // The prompts leave out both edges of the band while the judgement includes them: 0.70 and 0.85
  // raise no signal yet count as perfect. The early signal also has a lower limit, between 0.64
  // and 0.69, although a shift at 0.64 is still judged early.
  const Case cases[] = {
      {0.64f, false, false, false, "early"},   {0.69f, true, false, false, "early"},
      {0.70f, false, false, false, "perfect"}, {0.80f, false, true, false, "perfect"},
      {0.85f, false, false, false, "perfect"}, {0.86f, false, false, true, "late"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    f.SetPitch(c.pitch);
    f.inputs->Update();
    EXPECT_FLOAT_EQ(f.inputs->Curren_Shift_Value, c.pitch);
    EXPECT_EQ(GameManager::Early_Prompt, c.early);
    EXPECT_EQ(GameManager::Perfect_Prompt, c.perfect);
    EXPECT_EQ(GameManager::Late_Prompt, c.late);

    // A flag left from the previous case would win the chain of conditionals below, which takes
    // the first one set.
    GameManager::Early_Shift = GameManager::Perfect_Shift = GameManager::Late_Shift = false;
    f.inputs->CheckShift();
    const std::string judged = GameManager::Early_Shift     ? "early"
                               : GameManager::Perfect_Shift ? "perfect"
                               : GameManager::Late_Shift    ? "late"
                                                            : "none";
    EXPECT_EQ(judged, c.judgement);
    EXPECT_EQ(GameManager::Give_Boost, judged == "perfect");
    // Puts back what a judgement can leave behind. The fade sequence and isDragging are cleared
    // together, so the next case does not start as if a chain were still running.
    GameManager::Give_Boost = false;
    f.body->drag = 0;
    f.inputs->StopSequence("Drag_Decrease");
    f.inputs->isDragging = false;
  }
}

TEST_F(ControlsFixture, ChangeGearLatchesOnceThePerfectBandIsReached) {
  GameManager::ChangeGear = false;
  f.SetPitch(0.6f);
  f.inputs->Update();
  EXPECT_FALSE(GameManager::ChangeGear);
  f.SetPitch(0.75f);
  f.inputs->Update();
  // Falling well below the band must not clear the flag that 0.75 set; Update only ever raises it
  // here.
  f.SetPitch(0.3f);
  f.inputs->Update();
  EXPECT_TRUE(GameManager::ChangeGear);
}

TEST_F(ControlsFixture, GetReadyBetweenHalfAndFiftySixHundredthsUnlessFeedbackShows) {
  struct Case {
    float pitch;
    const char* showing;  // nullptr: no feedback object active
    bool ready;
  };
  // Both limits are exclusive: 0.50 and 0.56 give no signal, 0.53 does. Perfect and early feedback
  // suppress it, late feedback does not.
  const Case cases[] = {{0.50f, nullptr, false},       {0.53f, nullptr, true},      {0.56f, nullptr, false},
                        {0.53f, "Perfect_Obj", false}, {0.53f, "Early_Obj", false}, {0.53f, "Late_Obj", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pitch << " " << (c.showing ? c.showing : "-"));
    // Matching is by object name, so the fixture must name these objects as the cases do. A null
    // showing switches all three off.
    for (auto* o : {&f.ui->Perfect_Obj, &f.ui->Early_Obj, &f.ui->Late_Obj})
      (*o)->SetActive(c.showing && (*o)->name == c.showing);
    f.SetPitch(c.pitch);
    f.inputs->Update();
    EXPECT_EQ(GameManager::Get_Ready, c.ready);
  }
}

TEST_F(ControlsFixture, AnEarlyShiftAddsHalfAndFadesByATenthEveryQuarterSecond) {
  f.SetPitch(0.3f);
  // SetPitch only changes the engine stub; the frame lets the controls pick the value up before
  // GearUp judges it.
  f.RunFrames(1);
  f.inputs->GearUp();
  EXPECT_FLOAT_EQ(f.body->drag, 0.5f);
  EXPECT_TRUE(f.inputs->isDragging);
  // 36 frames are 1.8 s: five steps of 0.1 bring 0.5 to about 0 at 1.25 s, and the rest leaves
  // time for the rounding remainder and the closing link.
  const std::vector<float> drag = DragOver(36);
  EXPECT_NEAR(drag[3], 0.5f, 1e-6);  // 0.2 s
  EXPECT_NEAR(drag[4], 0.4f, 1e-6);  // 0.25 s
  EXPECT_NEAR(drag[9], 0.3f, 1e-6);
  EXPECT_NEAR(drag[14], 0.2f, 1e-6);
  EXPECT_NEAR(drag[19], 0.1f, 1e-6);
  EXPECT_NEAR(drag[24], 0.0f, 1e-6);  // 1.25 s; what float steps leave is gone by 1.5 s
  EXPECT_FLOAT_EQ(drag[29], 0);
  EXPECT_FALSE(f.inputs->isDragging) << "the next link finds no drag and ends the chain";
  EXPECT_EQ(f.inputs->RunningSequences("Drag_Decrease"), 0);
}

TEST_F(ControlsFixture, ALateShiftAddsAFifthGoneAfterHalfASecond) {
  f.SetPitch(0.95f);
  f.RunFrames(1);
  f.inputs->GearUp();
  EXPECT_TRUE(GameManager::Late_Shift);
  const std::vector<float> drag = DragOver(16);
  // The first sample is still the full 0.2; the two steps fall at 0.25 s and 0.5 s.
  EXPECT_FLOAT_EQ(drag[0], 0.2f);
  EXPECT_NEAR(drag[4], 0.1f, 1e-6);
  EXPECT_FLOAT_EQ(drag[9], 0);
  EXPECT_FALSE(f.inputs->isDragging);
}

TEST_F(ControlsFixture, ASecondBadShiftAddsToTheRunningChain) {
  f.SetPitch(0.3f);
  f.RunFrames(1);
  f.inputs->GearUp();
  DragOver(6);  // 0.3 s: one step taken
  f.inputs->GearUp();
  // 0.5 less one step is 0.4, and the second penalty of 0.5 makes 0.9. The count of 1 shows that
  // the running chain is reused, since a second one would double the fade rate.
  EXPECT_NEAR(f.body->drag, 0.9f, 1e-6);
  EXPECT_EQ(f.inputs->RunningSequences("Drag_Decrease"), 1);
}

TEST_F(ControlsFixture, APerfectShiftClearsThePenaltyAndEndsTheChain) {
  f.SetPitch(0.3f);
  f.RunFrames(1);
  f.inputs->GearUp();
  DragOver(6);
  f.SetPitch(0.78f);
  f.RunFrames(1);
  f.inputs->GearUp();
  // Only 0.35 s have passed, when the fade alone would still leave 0.4, so the zero comes from the
  // perfect shift.
  EXPECT_FLOAT_EQ(f.body->drag, 0);
  EXPECT_FALSE(f.inputs->isDragging);
  EXPECT_EQ(f.inputs->RunningSequences("Drag_Decrease"), 0);
  EXPECT_TRUE(GameManager::Perfect_Shift);
  EXPECT_TRUE(GameManager::Give_Boost);
}

TEST_F(ControlsFixture, GearDownNeitherPenalisesNorJudges) {
  // Set by hand with no fade chain running, so nothing but GearDown could change it over the three
  // pitches, one from each side of the band and one inside it.
  f.body->drag = 0.3f;
  GameManager::Early_Shift = GameManager::Perfect_Shift = GameManager::Late_Shift = false;
  for (float p : {0.3f, 0.78f, 0.95f}) {
    f.SetPitch(p);
    f.RunFrames(1);
    f.inputs->GearDown();
    EXPECT_FLOAT_EQ(f.body->drag, 0.3f);
    EXPECT_FALSE(GameManager::Early_Shift || GameManager::Perfect_Shift || GameManager::Late_Shift);
  }
}

TEST_F(ControlsFixture, OverlappingBoostsAllEndOneSecondAfterTheFirst) {
  auto* vp = f.car->GetComponent<VehicleParent>();
  f.gm->initialEnginePower = 0.4f;
  f.inputs->PlayGiveBoost();
  EXPECT_TRUE(vp->boostButton);
  f.RunSeconds(0.5);
  // Differs from the 0.4 to be restored, so the end of the boost is visible in the power.
  f.motor->power = 0.9f;
  f.inputs->PlayGiveBoost();
  f.RunSeconds(0.45);
  EXPECT_TRUE(vp->boostButton);
  f.RunSeconds(0.1);
  EXPECT_FALSE(vp->boostButton);
  EXPECT_FLOAT_EQ(f.motor->power, 0.4f);
  EXPECT_EQ(f.inputs->RunningSequences("Give_Boost"), 0);
  // Now 1.05 s after the first boost. The next second passes 1.5 s, where the second boost would
  // have ended by itself and put the power back to 0.4.
  f.motor->power = 0.9f;
  f.RunSeconds(1);
  EXPECT_FLOAT_EQ(f.motor->power, 0.9f) << "the second boost ended with the first";
}

TEST_F(ControlsFixture, APerfectShiftLaysATyreMarkWhereTheCarIs) {
  f.car->transform.SetPosition({2, 0, 50});
  f.SetPitch(0.78f);
  f.RunFrames(1);
  f.inputs->GearUp();
  sl::GameObject* mark = f.engine.Find("TireMark");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->transform.Parent(), nullptr) << "left behind on the road";
  // The mark takes the car's x and z but lies 0.4 above the car's own height of 0.
  const sl::Vector3 p = mark->transform.Position();
  EXPECT_NEAR(p.x, 2, 1e-4);
  EXPECT_NEAR(p.y, 0.4f, 1e-4);
  EXPECT_NEAR(p.z, 50, 1e-4);
}

TEST_F(ControlsFixture, TheAcceleratorRelayFeedsTheCarRoot) {
  auto* vp = f.car->GetComponent<VehicleParent>();
  f.inputs->Acc_Down();
  EXPECT_FLOAT_EQ(vp->accelInput, 1);
  f.inputs->Acc_Up();
  EXPECT_FLOAT_EQ(vp->accelInput, 0);
}

}  // namespace
}  // namespace game
