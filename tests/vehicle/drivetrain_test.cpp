// Engine, gearbox and drive records driven by hand: no physics, a car root whose motion state the
// test writes directly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/headless.h"
#include "platform/core/presentation.h"
#include "vehicle/drive_force.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/vehicle_parent.h"

namespace game {
namespace {

// A car root (no rigid body, so its motion state stays as the test sets it), an engine and, when
// asked, a gearbox, with plain records standing in for the stages below.
struct Drivetrain {
  struct Options {
    int outputs = 1;       // records below the last stage
    bool gearbox = false;  // engine → gearbox → outputs, else engine → outputs
    // Index 0 is reverse, 1 is neutral and 2 to 4 are forward gears with falling ratios, so
    // startGear 2 means first gear.
    std::vector<Gear> gears = {{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}};
    int startGear = 2;
    std::string rootTag = "Player";
    // The two hooks change settings after the parts are wired together but before the first frame,
    // so Start already sees the changes.
    std::function<void(GasMotor&)> engine = {};
    std::function<void(GearboxTransmission&)> box = {};
  };

  // Builds the chain from the top down: the engine feeds either the outputs directly or the
  // gearbox input, and in that case the outputs hang below the gearbox. The pointers are stored
  // while building so that the tests can write inputs and read records at any stage.
  explicit Drivetrain(Options o) {
    run.GetEngine().Instantiate([&](sl::Engine& e) {
      sl::GameObject* root = e.CreateObject("car");
      root->tag = o.rootTag;
      vp = root->AddComponent<VehicleParent>();
      sl::GameObject* eng = e.CreateObject("Engine", root);
      engineDrive = eng->AddComponent<DriveForce>();
      motor = eng->AddComponent<GasMotor>();
      sound = eng->AddComponent<sl::AudioSource>();
      motor->ignition = true;
      motor->torqueCurve = sl::Curve::Linear(0, 1, 6, 1);  // flat: torque = power
      if (o.gearbox) {
        sl::GameObject* g = e.CreateObject("Transmission", root);
        boxInput = g->AddComponent<DriveForce>();
        gearbox = g->AddComponent<GearboxTransmission>();
        gearbox->gears = o.gears;
        gearbox->startGear = o.startGear;
        // With a gearbox the engine has this single output, so its torque reaches the gearbox
        // undivided.
        motor->outputDrives = {boxInput};
        motor->transmission = gearbox;
      }
      for (int i = 0; i < o.outputs; ++i) {
        auto* d = e.CreateObject("out", root)->AddComponent<DriveForce>();
        outputs.push_back(d);
        if (gearbox)
          gearbox->outputDrives.emplace_back(d);
        else
          motor->outputDrives.emplace_back(d);
      }
      vp->engine = motor;
      if (o.engine) o.engine(*motor);
      // The box hook is ignored when no gearbox was asked for.
      if (gearbox && o.box) o.box(*gearbox);
      return root;
    });
    // This frame runs with no throttle, so the step counts in the tests start after one idle step.
    run.RunFrames(1);  // every Start has run
  }

  void Steps(int n = 1) { run.RunFrames(n); }

  sl::HeadlessRuntime run{0.02f};  // one frame = one physics step
  // These point into the scene held by run, so they are valid only as long as this object is.
  VehicleParent* vp = nullptr;
  GasMotor* motor = nullptr;
  DriveForce* engineDrive = nullptr;
  sl::AudioSource* sound = nullptr;
  GearboxTransmission* gearbox = nullptr;
  DriveForce* boxInput = nullptr;
  std::vector<DriveForce*> outputs;
};

// Infinity fails as well as NaN, which matters because dividing by neutral's ratio of 0 can give
// either.
bool Finite(const DriveForce& d) {
  return std::isfinite(d.rpm) && std::isfinite(d.torque) && std::isfinite(d.feedbackRPM);
}

// ---------------------------------------------------------------- engine

TEST(Engine, WithIgnitionOffHandsDownNothingEvenAfterRunning) {
  Drivetrain t({});
  // The engine has to deliver torque first; otherwise the zeros below would also hold for one that
  // never ran.
  t.vp->SetAccel(1);
  t.Steps(5);
  ASSERT_GT(t.outputs[0]->torque, 0);
  t.motor->ignition = false;
  t.Steps(3);
  EXPECT_EQ(t.engineDrive->rpm, 0);
  EXPECT_EQ(t.engineDrive->torque, 0);
  EXPECT_EQ(t.outputs[0]->rpm, 0);
  EXPECT_EQ(t.outputs[0]->torque, 0);
  EXPECT_FALSE(t.motor->shifting);
}

TEST(Engine, TorqueIsZeroWhileTheWheelsSpinFasterThanTheEngineTarget) {
  Drivetrain t({});
  // Half throttle gives a positive torque first, so the zero at the end can only come from the
  // raised feedback.
  t.vp->SetAccel(0.5f);
  t.Steps(10);
  ASSERT_GT(t.engineDrive->torque, 0);
  // Coasting down from speed: the feedback is above the target rpm.
  t.outputs[0]->feedbackRPM = t.engineDrive->rpm * 2;
  t.Steps(2);
  EXPECT_EQ(t.engineDrive->torque, 0);
}

// Closes the throttle after 40 driven steps. Inertia 0 must drop the torque to zero in one step,
// while 0.5 must leave some, however small, even after 40.
TEST(Engine, WithoutThrottleTheTorqueDecaysByInertia) {
  struct Case {
    float inertia;
    int steps;
    bool zero;
  } cases[] = {{0, 1, true}, {0.5f, 1, false}, {0.5f, 40, false}};
  for (const Case& c : cases) {
    Drivetrain t({.engine = [&](GasMotor& m) { m.inertia = c.inertia; }});
    t.vp->SetAccel(1);
    t.Steps(40);
    const float driven = t.engineDrive->torque;
    ASSERT_GT(driven, 0);
    t.vp->SetAccel(0);
    t.Steps(c.steps);
    if (c.zero) {
      EXPECT_EQ(t.engineDrive->torque, 0) << "inertia " << c.inertia;
    } else {
      EXPECT_GT(t.engineDrive->torque, 0) << "inertia " << c.inertia;
      // With inertia 0.5 the torque at least halves per step: after one step it is at most half of
      // the driven value, after 40 at most about 1e-12 of it. The base 0.5 is the inertia of both
      // cases that get here, and the factor 1.001 allows for rounding.
      EXPECT_LT(t.engineDrive->torque, driven * std::pow(0.5f, static_cast<float>(c.steps)) * 1.001f);
    }
  }
}

TEST(Engine, NegativeThrottleDrivesOnlyAnEngineThatCanReverse) {
  for (bool canReverse : {false, true}) {
    Drivetrain t({.engine = [&](GasMotor& m) { m.canReverse = canReverse; }});
    t.vp->SetAccel(-1);
    t.Steps(5);
    if (canReverse) {
      EXPECT_LT(t.outputs[0]->rpm, 0) << "a reverse target is handed down";
    } else {
      EXPECT_EQ(t.outputs[0]->rpm, 0);
      EXPECT_EQ(t.outputs[0]->torque, 0);
    }
  }
}

TEST(Engine, SplitsTorqueOverItsOutputsByTheDividePower) {
  for (int n : {1, 2}) {
    Drivetrain t({.outputs = n});
    t.vp->SetAccel(1);
    t.Steps(3);
    // The share is (1/n) to the power 3: one output gets everything, two get an eighth each. The
    // shares therefore don't add up to the engine's torque, and the rpm is handed down undivided.
    const float each = t.engineDrive->torque * std::pow(1.0f / static_cast<float>(n), 3.0f);
    for (const DriveForce* out : t.outputs) {
      EXPECT_FLOAT_EQ(out->torque, each) << n << " outputs";
      EXPECT_EQ(out->rpm, t.engineDrive->rpm);
    }
  }
}

TEST(Engine, AtZeroHealthItIsSilentWeakSmokyAndCannotBoost) {
  // Set by the hook while the constructor runs, so it is null until then. The hook gives the
  // emission rate before the first frame, and with zero health the engine has to keep that full
  // rate of 40.
  sl::ParticleSystem* smoke = nullptr;
  Drivetrain t({.engine = [&](GasMotor& m) {
    smoke = m.gameObject.AddComponent<sl::ParticleSystem>();
    smoke->emissionRate = 40;
    m.smoke = smoke;
    m.health = 0;
  }});
  t.vp->SetAccel(1);
  t.vp->SetBoost(true);
  t.Steps(5);
  EXPECT_EQ(t.engineDrive->torque, 0);
  EXPECT_FALSE(t.motor->boosting);
  EXPECT_FALSE(t.sound->IsEnabled());
  EXPECT_FLOAT_EQ(smoke->emissionRate, 40);
}

TEST(Engine, BoostHeldThroughAnEmptyReserveNeedsARelease) {
  Drivetrain t({.engine = [](GasMotor& m) { m.boostBurnRate = 5; }});  // empties in 4 steps
  t.vp->SetAccel(1);
  t.vp->SetBoost(true);
  t.Steps(1);
  EXPECT_TRUE(t.motor->boosting);
  t.Steps(6);
  EXPECT_FALSE(t.motor->boosting);
  EXPECT_EQ(t.motor->boost, 0);

  t.motor->boost = 1;  // refilled while the button is still held
  t.Steps(3);
  EXPECT_FALSE(t.motor->boosting);
  // One step with the button up re-arms the boost, so the next press lights it again from the
  // refilled reserve.
  t.vp->SetBoost(false);
  t.Steps(1);
  t.vp->SetBoost(true);
  t.Steps(1);
  EXPECT_TRUE(t.motor->boosting);
  EXPECT_GT(t.engineDrive->rpm, t.motor->maxRPM * 1000) << "boost raises the target rpm";
}

// The pitch is the feedback as a fraction of the rev limit, here 0.6, times a factor. Without
// pitchIncrease a shift scales it by shiftTime² / shiftDelay, capped at 1: 3 gives 9/10 and a
// pitch of 0.54, while 5 gives 25/10 and leaves 0.6. With pitchIncrease the factor is sin(π ·
// shiftTime / shiftDelay): 2.5 of 10 gives 0.707 and a pitch of about 0.42.
TEST(Engine, TargetPitchFollowsTheFeedbackWithIdleAndShiftFactors) {
  struct Case {
    float throttle;
    bool grounded;
    bool pitchIncrease;
    float shiftTime;  // 0 = not shifting; gearbox shiftDelay is 10
    float factor;
  } cases[] = {
      {1, true, false, 0, 1},
      {0, true, false, 0, 0.5f},  // coasting on the ground
      {0, false, false, 0, 1},    // airborne with no throttle fades from 1 by frames
      {1, true, false, 3, 0.9f},  // 3² = 9 of 10
      {1, true, false, 1, 0.1f},
      {1, true, false, 5, 1},  // 25 ≥ 10
      {1, true, true, 5, 1},   // half a sine: top in the middle
      {1, true, true, 2.5f, std::sin(0.25f * sl::mathf::kPi)},
  };
  for (const Case& c : cases) {
    Drivetrain t({.gearbox = true, .box = [](GearboxTransmission& g) { g.shiftDelay = 10; }});
    t.motor->pitchIncreaseBetweenShift = c.pitchIncrease;
    t.vp->SetAccel(c.throttle);
    t.vp->groundedWheels = c.grounded ? 4 : 0;
    t.boxInput->feedbackRPM = 0;
    t.Steps(1);
    // The inputs are written after the step and Update is called directly, so no physics step can
    // overwrite them before the pitch is computed.
    t.engineDrive->feedbackRPM = 0.6f * t.motor->maxRPM * 1000;
    t.motor->shifting = c.shiftTime > 0;
    t.motor->airPitch = 1;
    t.gearbox->shiftTime = c.shiftTime;
    t.motor->Update();
    // The airborne case without throttle ignores its table factor. airPitch starts at 1 and moves
    // toward 0 by half the frame time: 0.02 s gives 0.99, so the pitch is 0.594.
    const float expected = c.grounded || c.throttle > 0
                               ? 0.6f * c.factor
                               : 0.6f * sl::mathf::Lerp(1, 0, t.run.GetEngine().Time().deltaTime * 0.5f);
    EXPECT_NEAR(t.motor->targetPitch, expected, 1e-4f)
        << "throttle " << c.throttle << " grounded " << c.grounded << " shiftTime " << c.shiftTime;
  }
}

TEST(Engine, AnEngineWithoutARevRangeReadsZeroPitch) {
  // A torque curve with its only key at 0 rpm: rev limit 0.
  Drivetrain t({.engine = [](GasMotor& m) { m.torqueCurve = sl::Curve({sl::Keyframe{0, 1, 0, 0}}); }});
  t.vp->SetAccel(1);
  // With a rev limit of 0 this feedback would be divided by zero; the pitch must read 0, not
  // infinity.
  t.outputs[0]->feedbackRPM = 500;
  t.Steps(3);
  EXPECT_EQ(t.motor->maxRPM, 0);
  EXPECT_EQ(t.motor->targetPitch, 0);
}

// Shift raises GearShift for a car tagged AI, and the engine answers on the next step by lighting
// the flames and clearing the flag. For the player the flag stays down and nothing lights.
TEST(Engine, GearChangeFlamesFireOnlyForOpponentsAndBurnFor075Seconds) {
  for (const char* tag : {"Player", "AI"}) {
    std::vector<sl::ParticleSystem*> flames;
    Drivetrain t(
        {.gearbox = true, .rootTag = tag, .engine = [&](GasMotor& m) {
           // Two flames, because the list has to be lit and put out as a whole: the first is
           // checked when lighting, the second when going out.
           for (int i = 0; i < 2; ++i) {
             auto* p =
                 m.gameObject.GetEngine().CreateObject("flame", &m.gameObject)->AddComponent<sl::ParticleSystem>();
             flames.push_back(p);
             m.boostParticles.emplace_back(p);
           }
         }});
    t.Steps(1);
    t.gearbox->Shift(1);
    t.Steps(1);
    const bool ai = std::string(tag) == "AI";
    EXPECT_EQ(flames[0]->IsPlaying(), ai) << tag;
    EXPECT_FALSE(t.gearbox->GearShift);
    t.Steps(36);  // 0.72 s after the flames lit
    EXPECT_EQ(flames[1]->IsPlaying(), ai) << tag;
    // Makes 38 steps since the flames lit, or 0.76 s, just past the 0.75 s they burn.
    t.Steps(2);
    EXPECT_FALSE(flames[1]->IsPlaying()) << tag;
  }
}

// ---------------------------------------------------------------- gearbox

TEST(Gearbox, ShiftSteps) {
  // The first list has reverse at 0 and neutral at 1; the second has neutral at 0 with nothing
  // below it, so skipping neutral downward must not leave the list.
  const std::vector<Gear> rnf = {{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}, {2, 0, 0}};
  const std::vector<Gear> nf = {{0, 0, 0}, {3, 0, 0}, {2, 0, 0}};
  struct Case {
    const char* name;
    std::vector<Gear> gears;
    int from;
    int dir;
    bool skipNeutral;
    float health;
    int to;
  } cases[] = {
      {"top gear up", rnf, 3, +1, false, 1, 3},
      {"gear 0 down", rnf, 0, -1, false, 1, 0},
      {"first down lands in neutral", rnf, 2, -1, false, 1, 1},
      {"first down skips neutral", rnf, 2, -1, true, 1, 0},
      {"reverse up skips neutral", rnf, 0, +1, true, 1, 2},
      {"neutral at 0 stays", nf, 0, -1, true, 1, 0},
      {"broken box refuses", rnf, 2, +1, false, 0, 2},
  };
  for (const Case& c : cases) {
    Drivetrain t({.gearbox = true, .gears = c.gears, .startGear = c.from, .box = [&](GearboxTransmission& g) {
                    g.skipNeutral = c.skipNeutral;
                    g.shiftDelay = 10;
                  }});
    t.gearbox->health = c.health;
    // No frame runs between the shift and the checks, so shiftTime still holds its full starting
    // value.
    t.gearbox->Shift(c.dir);
    EXPECT_EQ(t.gearbox->currentGear, c.to) << c.name;
    // A working box starts the cut of 10 steps even when there is no gear left to move to, as in
    // "top gear up"; only zero health leaves shiftTime at 0.
    EXPECT_EQ(t.gearbox->shiftTime, c.health > 0 ? 10 : 0) << c.name << ": a refused shift cuts nothing";
  }
}

TEST(Gearbox, EveryShiftOfAnOpponentRaisesGearShiftEvenWhenRefused) {
  for (const char* tag : {"Player", "AI"}) {
    Drivetrain t({.gearbox = true, .rootTag = tag});
    t.gearbox->health = 0;
    // Checked without running a step in between, because the engine clears the flag on its next
    // step.
    t.gearbox->Shift(1);
    EXPECT_EQ(t.gearbox->GearShift, std::string(tag) == "AI") << tag;
  }
}

// The neighbours are told apart by ratio. At an end of the list a gear is its own neighbour: first
// gear, here also the top one, has itself as upper gear. With skipping on, its lower gear is
// reverse (-3); with skipping off it is neutral (0).
TEST(Gearbox, LowerAndUpperGearsAroundNeutral) {
  struct Case {
    std::vector<Gear> gears;
    int gear;
    bool skip;
    float lower, upper;  // their ratios
  } cases[] = {
      {{{0, 0, 0}, {3, 0, 0}, {2, 0, 0}}, 0, true, 0, 3},  // neutral at 0: lower is gear 0 itself
      {{{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}}, 2, true, -3, 3},
      {{{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}}, 2, false, 0, 3},
      {{{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}}, 0, true, -3, 3},
  };
  for (const Case& c : cases) {
    Drivetrain t({.gearbox = true, .gears = c.gears, .startGear = c.gear, .box = [&](GearboxTransmission& g) {
                    g.skipNeutral = c.skip;
                  }});
    t.Steps(1);
    EXPECT_EQ(t.gearbox->lowerGear.ratio, c.lower) << "gear " << c.gear << " skip " << c.skip;
    EXPECT_EQ(t.gearbox->upperGear.ratio, c.upper) << "gear " << c.gear << " skip " << c.skip;
  }
}

TEST(Gearbox, ConvertsThroughTheRatioAndCutsTheDriveDuringAShift) {
  Drivetrain t({.outputs = 2, .gearbox = true, .box = [](GearboxTransmission& g) { g.shiftDelay = 3; }});
  t.vp->SetAccel(1);
  t.Steps(3);
  const float ratio = t.gearbox->gears[2].ratio;
  for (const DriveForce* out : t.outputs) {
    // Going through a ratio of 3 divides the rpm by 3 and multiplies the torque by 3, so each of
    // the two outputs gets 3/8 of the input torque.
    EXPECT_FLOAT_EQ(out->rpm, t.boxInput->rpm / ratio);
    EXPECT_FLOAT_EQ(out->torque, t.boxInput->torque * ratio / 8) << "two outputs share by (1/2)^3";
  }
  t.gearbox->Shift(1);
  t.Steps(1);
  EXPECT_EQ(t.gearbox->currentGear, 3);
  EXPECT_EQ(t.outputs[0]->rpm, 0);
  EXPECT_EQ(t.outputs[0]->torque, 0);
  t.Steps(2);  // the cut lasts shiftDelay steps
  // The cut covers the first two steps after the shift; the third, with shiftDelay 3, already
  // drives through the new ratio of 2.
  EXPECT_FLOAT_EQ(t.outputs[0]->rpm, t.boxInput->rpm / t.gearbox->gears[3].ratio);
}

TEST(Gearbox, AnInactiveOutputIsNeitherDrivenNorCounted) {
  Drivetrain t({.outputs = 2, .gearbox = true});
  t.outputs[1]->active = false;
  t.outputs[0]->feedbackRPM = 100;
  // A value far from 100, so that counting the inactive output would show at once in the feedback.
  // The right answer is 100 · 3 = 300.
  t.outputs[1]->feedbackRPM = 5000;
  t.vp->SetAccel(1);
  t.Steps(2);
  const float ratio = t.gearbox->gears[2].ratio;
  EXPECT_FLOAT_EQ(t.outputs[0]->torque, t.boxInput->torque * ratio) << "alone, it gets all of it";
  EXPECT_EQ(t.outputs[1]->torque, 0);
  EXPECT_EQ(t.outputs[1]->rpm, 0);
  EXPECT_FLOAT_EQ(t.boxInput->feedbackRPM, 100 * ratio);
}

TEST(Gearbox, TheSplitFollowsOutputsAndPowerChangedWhileDriving) {
  Drivetrain t({.outputs = 2, .gearbox = true});
  t.vp->SetAccel(1);
  t.Steps(3);
  // The share is (1/active outputs) to the given power: 0.5³ = 0.125 and 0.5² = 0.25. A single
  // active output gets 1 whatever the power is.
  const struct {
    bool secondActive;
    float power;
    float share;  // of the converted torque, for the first output
  } cases[] = {{false, 3, 1}, {true, 3, 0.125f}, {true, 2, 0.25f}, {false, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "second output on " << c.secondActive << ", power " << c.power);
    t.outputs[1]->active = c.secondActive;
    t.gearbox->driveDividePower = c.power;
    // One step is all the gearbox gets, so a split worked out only at the start, or updated late,
    // would fail.
    t.Steps(1);
    EXPECT_FLOAT_EQ(t.outputs[0]->torque, t.boxInput->torque * t.gearbox->gears[2].ratio * c.share);
  }
}

TEST(Engine, TheSplitFollowsTheDividePowerChangedWhileRunning) {
  Drivetrain t({.outputs = 2});
  t.vp->SetAccel(1);
  t.Steps(3);
  // Power 0 is the edge case: 0.5⁰ = 1, so both outputs get the full engine torque.
  for (float power : {2.0f, 0.0f, 3.0f}) {
    t.motor->driveDividePower = power;
    t.Steps(1);
    EXPECT_FLOAT_EQ(t.outputs[0]->torque, t.engineDrive->torque * std::pow(0.5f, power)) << "power " << power;
  }
}

TEST(Gearbox, NeutralFeedsBackZeroSoTheEngineRevsFreelyWithoutNaN) {
  // The wheels still turn when neutral is entered (infinite wheel-side speed), and later stand
  // still (0/0); automatic shifting compares against those values every step.
  for (bool automatic : {false, true}) {
    Drivetrain t({.outputs = 2, .gearbox = true, .startGear = 2, .box = [&](GearboxTransmission& g) {
                    g.automatic = automatic;
                    g.autoCalculateRpmRanges = true;
                  }});
    t.vp->SetAccel(1);
    t.vp->groundedWheels = 4;
    // The car has no rigid body, so this forward speed of 8 m/s stays as written for the whole
    // test.
    t.vp->localVelocity = {0, 0, 8};
    for (DriveForce* o : t.outputs) o->feedbackRPM = 900;
    t.Steps(5);
    t.gearbox->ShiftToGear(1);
    // Ends the cut of the shift into neutral at once, so the zeros checked below come from neutral
    // itself and not from the shift.
    t.gearbox->shiftTime = 0;
    for (int step = 0; step < 30; ++step) {
      // From here on the wheels stand still, which moves the wheel-side division from a value over
      // zero to zero over zero.
      if (step == 10)
        for (DriveForce* o : t.outputs) o->feedbackRPM = 0;
      if (automatic) t.gearbox->currentGear = 1;  // hold it in neutral against the automatic
      t.Steps(1);
      for (const DriveForce* d : {t.engineDrive, t.boxInput, t.outputs[0], t.outputs[1]})
        ASSERT_TRUE(Finite(*d)) << "step " << step << " automatic " << automatic;
      ASSERT_TRUE(std::isfinite(t.motor->targetPitch));
    }
    // Zero feedback looks like wheels slower than the target, so the engine is free to rev up to
    // its limit.
    EXPECT_EQ(t.boxInput->feedbackRPM, 0);
    EXPECT_EQ(t.outputs[0]->torque, 0);
    EXPECT_NEAR(t.engineDrive->rpm, t.motor->maxRPM * 1000, 1) << "revs up to the limiter";
  }
}

TEST(Gearbox, WithEveryOutputSwitchedOffItReportsZeroNotNaN) {
  Drivetrain t({.outputs = 2, .gearbox = true});
  // No output is left to average the feedback over; dividing by that count of zero would give NaN
  // and pass it up to the engine.
  for (DriveForce* o : t.outputs) o->active = false;
  t.vp->SetAccel(1);
  t.Steps(3);
  EXPECT_EQ(t.boxInput->feedbackRPM, 0);
  EXPECT_TRUE(Finite(*t.engineDrive));
}

TEST(Gearbox, DerivesRpmRangesFromTheTorqueCurve) {
  Drivetrain t({.gearbox = true, .box = [](GearboxTransmission& g) { g.autoCalculateRpmRanges = true; }});
  t.Steps(1);
  // maxRPM is in thousands, while the gear ranges are in plain rpm.
  const float m = t.motor->maxRPM * 1000;
  const auto& g = t.gearbox->gears;  // R −3, N, 3, 2, 1
  EXPECT_FLOAT_EQ(t.gearbox->maxRPM, t.motor->maxRPM);
  EXPECT_EQ(g[1].minRPM, 0);
  EXPECT_EQ(g[1].maxRPM, 0);
  EXPECT_EQ(g[0].maxRPM, 0) << "reverse next to neutral";
  EXPECT_EQ(g[2].minRPM, 0) << "first forward gear after neutral";
  EXPECT_FLOAT_EQ(g[2].maxRPM, m / 3 / 2);
  // Forward ranges overlap their neighbours so the automatic has room to shift.
  EXPECT_LT(g[3].minRPM, g[2].maxRPM);
  EXPECT_LT(g[4].minRPM, g[3].maxRPM);
  t.gearbox->ResetMaxRPM();
  // After ResetMaxRPM a single step must bring back the limit taken from the engine.
  t.Steps(1);
  EXPECT_FLOAT_EQ(t.gearbox->maxRPM, t.motor->maxRPM);
}

TEST(Gearbox, OneFramePressesOnTheCarShiftOnce) {
  Drivetrain t({.gearbox = true});
  t.vp->PressUpshift();
  // Three steps for one press: if the press were not used up by the first shift, the gear could
  // move on to 4.
  t.Steps(3);
  EXPECT_EQ(t.gearbox->currentGear, 3);
  EXPECT_FALSE(t.vp->upshiftPressed);
  t.vp->PressDownshift();
  t.Steps(3);
  EXPECT_EQ(t.gearbox->currentGear, 2);
}

}  // namespace
}  // namespace game
