// Whole races on the real gameplay scene, countdown to hand-over, with drivers at the interface:
// a won race, a lost race, a jet level, the perfect launch and the boosts with the rival's drag
// decay, the gear limit and the shift prompts, and the same race twice giving the same times and
// stepping every body through the same states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "game_data/ad_settings.h"
#include "menu/scene_loading.h"
#include "platform/ads/house_ads.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "race/game_manager.h"
#include "race/opponent/fly_jet.h"
#include "race/presentation/start_presentation.h"
#include "race/trigger_system.h"
#include "race_ui/ui_controller.h"
#include "scenario/scenario_support.h"
#include "services/ads_manager.h"
#include "vehicle/gas_motor.h"
#include "vehicle/gearbox_transmission.h"
#include "vehicle/vehicle_parent.h"
#include "vehicle/wheel.h"

namespace game {
namespace {

using testing::SharedRace;
using testing::ShippedContent;

constexpr double kFrame = 1.0 / 60;

void ExpectSplitsInOrder(const RacerSlip& r) {
  ASSERT_EQ(r.splits.size(), 5u) << r.name;
  double t = 0, d = 0;
  for (const Split& s : r.splits) {
    ASSERT_TRUE(s.time) << r.name << " " << s.label;
    EXPECT_GT(*s.time, t) << r.name << " " << s.label;
    EXPECT_GT(s.distance, d);
    t = *s.time;
    d = s.distance;
  }
  EXPECT_DOUBLE_EQ(r.splits.back().distance, strip::kFinishZ);
}

TEST(WholeRace, AWonRaceHandsTheWinOverTwelveSecondsAfterThePlayerCrosses) {
  const auto& [s, coins] = SharedRace(7, 2, DriverKind::perfect);
  ASSERT_TRUE(s.decided);
  ASSERT_TRUE(s.handedOver);
  EXPECT_EQ(s.outcome, "win");
  EXPECT_NEAR(*s.handOver - *s.playerCrossing, 12, 2 * kFrame);
  EXPECT_DOUBLE_EQ(s.simulatedSeconds, *s.handOver);
  EXPECT_EQ(coins, 200) << "the prize is in the save";

  ExpectSplitsInOrder(s.player);
  ExpectSplitsInOrder(s.rival);
  ASSERT_TRUE(s.Margin());
  EXPECT_GT(*s.Margin(), 0);
  if (s.rivalCrossing) {
    EXPECT_GT(*s.rivalCrossing, *s.playerCrossing);
  }
  // The results screen's clock agrees with the time at the line, within a frame or two.
  ASSERT_TRUE(s.player.time);
  EXPECT_NEAR(*s.player.time, *s.player.Quarter(), 2 * kFrame);
  EXPECT_NEAR(s.player.topSpeedKmh, *s.player.splits.back().speedKmh, 2);
  EXPECT_TRUE(s.perfectLaunch);
  ASSERT_EQ(s.shifts.size(), 4u);
  for (const ShiftRecord& r : s.shifts) EXPECT_EQ(r.judgement, "perfect") << "into gear " << r.toGear;
}

TEST(WholeRace, ALostRaceHandsTheLossOverSevenSecondsAfterThePlayerCrosses) {
  const auto& [s, coins] = SharedRace(25, 4, DriverKind::sloppy);
  ASSERT_TRUE(s.decided);
  ASSERT_TRUE(s.handedOver);
  EXPECT_EQ(s.outcome, "loss");
  ASSERT_TRUE(s.rivalCrossing);
  EXPECT_LT(*s.rivalCrossing, *s.playerCrossing) << "the rival was home first";
  EXPECT_NEAR(*s.handOver - *s.playerCrossing, 7, 2 * kFrame);
  EXPECT_EQ(coins, 0);
  ASSERT_TRUE(s.Margin());
  EXPECT_LT(*s.Margin(), 0);
  // The rival's clock stopped at its own arrival, before the player's.
  ASSERT_TRUE(s.rival.time);
  EXPECT_LT(*s.rival.time, *s.player.time);
  EXPECT_NEAR(*s.rival.time, *s.rival.Quarter(), 2 * kFrame);
  EXPECT_FALSE(s.perfectLaunch);
  // Fourth is tall: shifting late, the line comes before its revs have left the band.
  ASSERT_EQ(s.shifts.size(), 3u);
  for (const ShiftRecord& r : s.shifts) {
    EXPECT_EQ(r.judgement, "late") << "into gear " << r.toGear;
    EXPECT_GT(r.pitch, ShippedContent()->cars[4].Late_Shift_Value);
  }
}

TEST(WholeRace, AJetTakesOffFromItsZoneAndFliesOnOverTheLine) {
  const auto& [s, coins] = SharedRace(10, 3, DriverKind::perfect);
  ASSERT_TRUE(s.rivalJet);
  ASSERT_TRUE(s.takeOff) << "the jet never left the ground";
  EXPECT_GT(s.rivalMaxHeight, 3);
  EXPECT_LT(s.rivalMaxHeight, 8.8 + 0.5);
  // It left from the zone, between the 1/8 mile and 1,000 ft splits' neighbours.
  const std::vector<Split>& jet = s.rival.splits;
  ASSERT_EQ(jet.size(), 5u);
  ASSERT_TRUE(jet[1].time && jet[2].time);
  EXPECT_GT(*s.takeOff, *jet[1].time) << "after 330 ft";
  EXPECT_LT(*s.takeOff, *jet[2].time) << "before 1/8 mile";
  // In the air it keeps gaining speed and still reaches the line.
  ASSERT_TRUE(s.rival.finished);
  ASSERT_TRUE(jet[4].time && jet[2].speedKmh && jet[4].speedKmh);
  EXPECT_GT(*jet[4].speedKmh, *jet[2].speedKmh + 20);
  // Its recorder went off with the ground vehicle: its race time is its time at take-off.
  ASSERT_TRUE(s.rival.time);
  EXPECT_NEAR(*s.rival.time, *s.takeOff, 2 * kFrame);
  // The player's lane is not the jet's: the player races on, unaffected.
  EXPECT_TRUE(s.player.finished);
  EXPECT_EQ(s.outcome, s.Margin() && *s.Margin() > 0 ? "win" : "loss");
}

/// The shipped ad placements served by house ads that are ready at once.
AdsManager& InstallShippedAds(sl::Engine& engine) {
  AdSettings settings = LoadAdSettings(std::filesystem::path(SL_ASSET_DIR) / "ads.json");
  settings.houseAds.loadDelaySeconds = 0;
  sl::ads::InstallHouseAds(engine, settings.houseAds);
  auto* ads = engine.CreateObject("AdsManager")->AddComponent<AdsManager>();
  ads->Configure(settings);
  ads->Initialize(false);
  return *ads;
}

/// The perfect driver, who pauses a second after the jet takes off, sits out `pauseSeconds` of
/// real time on the pause panel (closing the pause interstitial first) and resumes.
class PausingDriver : public RaceDriver {
 public:
  explicit PausingDriver(double pauseSeconds) : pauseSeconds_(pauseSeconds) {}
  void Act(HeadlessRace& race) override {
    const double now = race.GetEngine().Time().unscaledTime;
    switch (state_) {
      case State::racing:
        perfect_->Act(race);
        if (const sl::GameObject* jet = race.RivalCar())
          if (const auto* fly = jet->GetComponent<FlyJet>(); fly && fly->IsEnabled() && !takeOff_) takeOff_ = now;
        if (takeOff_ && now >= *takeOff_ + 1) {
          race.TapButton("Btn_Pause");
          pausedAt_ = now;
          state_ = State::paused;
        }
        break;
      case State::paused:
        if (race.GetEngine().TimeScale() == 0) sawTimeStop_ = true;
        if (race.GetEngine().Find("HouseInterstitial")) sawInterstitial_ = true;
        if (now < pausedAt_ + pauseSeconds_) break;
        if (race.GetEngine().Find("HouseInterstitial")) {
          race.TapButton("Close");
          break;
        }
        race.TapButton("Btn_Resume");
        // Hiding the race controls let go of GAS; the finger comes up to press it again.
        race.HoldAccelerator(false);
        state_ = State::resumed;
        break;
      case State::resumed:
        if (race.Interface() && !HeadlessRace::Shown(race.Interface()->InGame)) break;
        perfect_->Act(race);
        break;
    }
  }
  bool Resumed() const { return state_ == State::resumed; }
  bool sawTimeStop_ = false, sawInterstitial_ = false;

 private:
  enum class State { racing, paused, resumed };
  double pauseSeconds_;
  State state_ = State::racing;
  std::optional<double> takeOff_;
  double pausedAt_ = 0;
  std::unique_ptr<RaceDriver> perfect_ = MakeDriver(DriverKind::perfect);
};

TEST(WholeRace, APauseAfterTheJetTakesOffLeavesTheMarginAsItWas) {
  // Level 30's jet with the best car: a close win, far wider than the 0.02 s a pause may move it.
  const auto& [plain, coins] = SharedRace(30, 9, DriverKind::perfect);
  ASSERT_TRUE(plain.rivalJet);
  ASSERT_TRUE(plain.Margin());
  ASSERT_GT(*plain.Margin(), 0.2) << "the race this test pauses is a win";

  HeadlessRace race(ShippedContent(), {.level = 30, .car = 9, .stopAtOutcome = true});
  InstallShippedAds(race.GetEngine());

  PausingDriver driver(30);
  const TimeSlip paused = race.Run(driver);
  ASSERT_TRUE(driver.Resumed());
  EXPECT_TRUE(driver.sawTimeStop_);
  EXPECT_TRUE(driver.sawInterstitial_) << "the pause placement's interstitial was up during the pause";
  ASSERT_TRUE(paused.Margin());
  EXPECT_EQ(paused.outcome, "win");
  EXPECT_NEAR(*paused.Margin(), *plain.Margin(), 0.02) << FormatTimeSlip(paused) << FormatTimeSlip(plain);
  ASSERT_TRUE(paused.rival.Quarter() && plain.rival.Quarter());
  EXPECT_NEAR(*paused.rival.Quarter(), *plain.rival.Quarter(), 0.02);
}

TEST(WholeRace, PAloneFlipsThePauseAndEscapeIsLeftToTheBackKey) {
  HeadlessRace race(ShippedContent(), {.level = 3, .car = 3});
  const std::unique_ptr<RaceDriver> idle = MakeDriver(DriverKind::idle);
  sl::Engine& engine = race.GetEngine();
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) race.Frame(*idle);
  };
  auto tap = [&](sl::Key key) {
    engine.GetInput().PressKey(key);
    frames(1);
    engine.GetInput().ReleaseKey(key);
    frames(2);
  };
  auto paused = [&] { return HeadlessRace::Shown(race.Interface()->Level_Pause); };
  frames(330);  // into the race
  ASSERT_TRUE(TriggerSystem::Timer);
  // One press of Escape (the back key) opens the exit prompt and never pauses, nor resumes a
  // paused race; the prompt's No (N) leaves the race as it was.
  const struct {
    sl::Key key;
    bool pausedAfter;
  } steps[] = {{sl::Key::Escape, false}, {sl::Key::P, true}, {sl::Key::Escape, true}, {sl::Key::P, false}};
  for (const auto& step : steps) {
    tap(step.key);
    EXPECT_EQ(paused(), step.pausedAfter) << sl::KeyName(step.key);
    if (step.key == sl::Key::Escape) {
      ASSERT_TRUE(exit::instanc && exit::instanc->exitcall);
      tap(sl::Key::N);
      EXPECT_FALSE(exit::instanc->exitcall);
      EXPECT_EQ(paused(), step.pausedAfter);
    }
    EXPECT_EQ(engine.TimeScale(), step.pausedAfter ? 0 : 1) << sl::KeyName(step.key);
  }
}

// ---------------------------------------------------------------- full-screen ads over the race

/// A race on level 3 driven by nobody, with a few frames of keys and clicks.
class RaceUnderAds : public ::testing::Test {
 protected:
  RaceUnderAds() : ads(InstallShippedAds(race.GetEngine())) {}

  void Frames(int n) {
    for (int i = 0; i < n; ++i) race.Frame(*idle);
  }
  void Key(sl::Key key) {
    engine().GetInput().PressKey(key);
    Frames(1);
    engine().GetInput().ReleaseKey(key);
    Frames(1);
  }
  /// A mouse click where the button of that name is drawn, whatever is on top of it.
  void ClickWhere(const char* name) {
    const sl::GameObject* o = engine().FindIncludingInactive(name);
    ASSERT_NE(o, nullptr) << name;
    const auto corners = o->GetComponent<sl::UIRect>()->WorldCorners();
    engine().GetInput().SetMousePosition(sl::Canvas::CanvasToScreen(engine(), (corners[0] + corners[2]) * 0.5f));
    engine().GetInput().PressMouse(0);
    Frames(1);
    engine().GetInput().ReleaseMouse(0);
    Frames(1);
  }
  sl::Engine& engine() { return race.GetEngine(); }
  bool Up(const char* name) {
    const sl::GameObject* o = engine().Find(name);
    return o && o->ActiveInHierarchy();
  }
  bool PauseUp() { return HeadlessRace::Shown(race.Interface()->Level_Pause); }

  HeadlessRace race{ShippedContent(), {.level = 3, .car = 3}};
  AdsManager& ads;
  std::unique_ptr<RaceDriver> idle = MakeDriver(DriverKind::idle);
};

TEST_F(RaceUnderAds, ThePauseInterstitialTakesEveryKeyAndClickAndClosesOnThePausedRace) {
  Frames(330);  // into the race
  ASSERT_TRUE(TriggerSystem::Timer);
  Key(sl::Key::P);
  ASSERT_TRUE(PauseUp());
  for (int i = 0; i < 30 && !Up("HouseInterstitial"); ++i) Frames(1);
  ASSERT_TRUE(Up("HouseInterstitial")) << "the pause placement shows its interstitial";
  ASSERT_EQ(engine().TimeScale(), 0);

  // Neither the resume key nor a click where RESUME is drawn reaches the pause panel under the ad.
  for (sl::Key key : {sl::Key::P, sl::Key::Escape, sl::Key::R, sl::Key::M}) {
    Key(key);
    EXPECT_TRUE(Up("HouseInterstitial")) << sl::KeyName(key);
    EXPECT_TRUE(PauseUp()) << sl::KeyName(key);
    EXPECT_EQ(engine().TimeScale(), 0) << sl::KeyName(key);
    EXPECT_FALSE(Up("Level_Load")) << sl::KeyName(key);
  }
  ClickWhere("Btn_Resume");
  EXPECT_TRUE(PauseUp());
  EXPECT_EQ(engine().TimeScale(), 0);

  // X closes the ad: the pause panel is still up and the race still stands.
  Key(sl::Key::X);
  EXPECT_FALSE(Up("HouseInterstitial"));
  EXPECT_TRUE(PauseUp());
  EXPECT_EQ(engine().TimeScale(), 0);
  Frames(30);
  EXPECT_EQ(engine().TimeScale(), 0);

  // With the ad gone the pause panel's own key works again.
  ASSERT_FALSE(Up("HouseInterstitial"));
  Key(sl::Key::P);
  Frames(2);
  EXPECT_FALSE(PauseUp());
  EXPECT_EQ(engine().TimeScale(), 1);
}

TEST_F(RaceUnderAds, AnInterstitialOverTheRaceHoldsItAndGivesItBackRunning) {
  Frames(330);
  ASSERT_TRUE(TriggerSystem::Timer);
  ASSERT_EQ(engine().TimeScale(), 1);
  ads.ShowInterstitial(static_cast<int>(AdScene::Complete));
  Frames(1);
  ASSERT_TRUE(Up("HouseInterstitial"));
  const double clock = race.SceneTime();
  Key(sl::Key::P);  // the pause key stays with the ad
  Key(sl::Key::C);
  Frames(60);
  EXPECT_FALSE(PauseUp());
  EXPECT_EQ(engine().TimeScale(), 0) << "the race waits under the ad";
  EXPECT_EQ(race.SceneTime(), clock);

  Key(sl::Key::X);
  EXPECT_FALSE(Up("HouseInterstitial"));
  EXPECT_FALSE(PauseUp());
  EXPECT_EQ(engine().TimeScale(), 1);
  Frames(10);
  EXPECT_GT(race.SceneTime(), clock);
}

struct Stance {
  double y = 0, vy = 0;                    ///< body origin height above the road and its vertical speed
  double lowestTyre = 0, highestTyre = 0;  ///< tyre bottoms above the road
};

Stance StanceOf(const sl::GameObject& car) {
  Stance s;
  s.y = car.transform.Position().y;
  s.vy = car.GetComponent<sl::Rigidbody>()->Velocity().y;
  s.lowestTyre = 1e9;
  s.highestTyre = -1e9;
  for (const auto& ref : car.GetComponent<VehicleParent>()->wheels) {
    const Wheel* w = ref.Get();
    const double bottom = w->transform.Position().y - w->tireRadius;
    s.lowestTyre = std::min(s.lowestTyre, bottom);
    s.highestTyre = std::max(s.highestTyre, bottom);
  }
  return s;
}

TEST(WholeRace, BothCarsStandOnTheirWheelsFromSpawnToGoAndLeaveWithoutAHop) {
  HeadlessRace race(ShippedContent(), {.level = 3, .car = 3, .stopAtOutcome = true});
  auto driver = MakeDriver(DriverKind::perfect);
  struct Frame {
    double time;
    bool racing;
    Stance player, rival;
  };
  std::vector<Frame> frames;
  race.Run(*driver, [&](HeadlessRace& r) {
    const sl::GameObject* car = r.PlayerCar();
    const sl::GameObject* rival = r.RivalCar();
    if (car && rival && r.SceneTime() < 6)
      frames.push_back({r.SceneTime(), TriggerSystem::Timer, StanceOf(*car), StanceOf(*rival)});
  });
  ASSERT_GT(frames.size(), 200u);
  ASSERT_FALSE(frames.front().racing);
  const auto go = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.racing; });
  ASSERT_NE(go, frames.end());
  ASSERT_GT(go->time, 3) << "the countdown ran";
  const Frame& first = frames.front();
  for (auto it = frames.begin(); it != frames.end(); ++it) {
    const bool beforeGo = it < go;
    for (const auto& [who, at, start] :
         {std::tuple("player", it->player, first.player), std::tuple("rival", it->rival, first.rival)}) {
      if (beforeGo) {
        // Still from spawn to GO, every tyre on the road.
        EXPECT_NEAR(at.y, start.y, 1e-3) << who << " at " << it->time;
        EXPECT_NEAR(at.vy, 0, 1e-3) << who << " at " << it->time;
        EXPECT_NEAR(at.lowestTyre, 0, 0.01) << who << " at " << it->time;
        EXPECT_NEAR(at.highestTyre, 0, 0.01) << who << " at " << it->time;
      } else if (it->time < go->time + 0.5) {
        // Leaving the line: the springs already carry the car, so it neither drops nor hops.
        EXPECT_NEAR(at.y, start.y, 0.01) << who << " at " << it->time;
        EXPECT_LT(std::fabs(at.vy), 0.05) << who << " at " << it->time;
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// ---------------------------------------------------------------- an observed race

/// The perfect driver, who then keeps tapping SHIFT UP twice more in top gear.
class GreedyDriver : public RaceDriver {
 public:
  void Act(HeadlessRace& race) override {
    perfect_->Act(race);
    const GameManager* gm = race.Race();
    if (!gm || gm->CurrentGear < gm->TotalGears) return;
    const double now = race.SceneTime();
    if (!topSince_) topSince_ = now;
    if (extra_ < 2 && now > *topSince_ + 0.5 * (extra_ + 1)) {
      race.TapGearUp();
      ++extra_;
    }
  }
  int extra_ = 0;

 private:
  std::unique_ptr<RaceDriver> perfect_ = MakeDriver(DriverKind::perfect);
  std::optional<double> topSince_;
};

struct FrameRecord {
  double time;  ///< scene time
  bool racing;
  int gear;
  float rivalDrag, power, initialPower;
  bool boosting;
  bool earlyShown, perfectShown, lateShown, perfectFeedback;
  bool earlyFlag, perfectFlag, lateFlag;
};

struct ObservedRace {
  TimeSlip slip;
  std::vector<FrameRecord> frames;
  float boostValue = 0, dragValue = 0;
  int topGearIndex = 0, gearboxGearAtEnd = 0, currentGearAtEnd = 0;
  int extraTaps = 0;
};

/// Level 5 (rival drag 0.12 at each boost), car 1, the greedy driver; every frame recorded.
const ObservedRace& Observed() {
  static const ObservedRace observed = [] {
    ObservedRace o;
    HeadlessRace race(ShippedContent(), {.level = 5, .car = 1});
    GreedyDriver driver;
    o.slip = race.Run(driver, [&](HeadlessRace& r) {
      const GameManager* gm = r.Race();
      const UIController* ui = r.Interface();
      const sl::GameObject* car = r.PlayerCar();
      const sl::GameObject* rival = r.RivalCar();
      if (!gm || !ui || !car || !rival) return;
      const auto* motor = car->GetComponentInChildren<GasMotor>(true);
      o.frames.push_back({r.SceneTime(), TriggerSystem::Timer, gm->CurrentGear,
                          rival->GetComponent<sl::Rigidbody>()->drag, motor->power, gm->initialEnginePower,
                          car->GetComponent<VehicleParent>()->boostButton, HeadlessRace::Shown(ui->Shift_Early_Prompt),
                          HeadlessRace::Shown(ui->Shift_Perfect_Prompt), HeadlessRace::Shown(ui->Shift_Late_Prompt),
                          HeadlessRace::Shown(ui->Perfect_Obj), GameManager::Early_Prompt, GameManager::Perfect_Prompt,
                          GameManager::Late_Prompt});
      o.boostValue = gm->Boost_Value;
      o.dragValue = gm->Drag_Value;
      const auto* box = car->GetComponentInChildren<GearboxTransmission>(true);
      o.topGearIndex = static_cast<int>(box->gears.size()) - 1;
      o.gearboxGearAtEnd = box->currentGear;
      o.currentGearAtEnd = gm->CurrentGear;
    });
    o.extraTaps = driver.extra_;
    return o;
  }();
  return observed;
}

std::size_t ReleaseFrame(const ObservedRace& o) {
  for (std::size_t i = 0; i < o.frames.size(); ++i)
    if (o.frames[i].racing) return i;
  return o.frames.size();
}

TEST(WholeRace, APerfectLaunchBoostsThePlayerAndTheRivalsDragDecays) {
  const ObservedRace& o = Observed();
  ASSERT_TRUE(o.slip.perfectLaunch);
  EXPECT_FLOAT_EQ(o.dragValue, 0.12f);
  const std::size_t start = ReleaseFrame(o);
  ASSERT_LT(start, o.frames.size());
  const FrameRecord& go = o.frames[start];
  EXPECT_FLOAT_EQ(go.power, o.boostValue) << "the launch's boost drives the engine at once";
  EXPECT_TRUE(go.boosting);
  EXPECT_FLOAT_EQ(go.rivalDrag, 0.12f);
  EXPECT_FLOAT_EQ(o.frames[start - 1].rivalDrag, 0);

  // Until the first shift: the boost lasts 1 s, the rival's drag falls by 0.05 every 0.25 s.
  const double firstShift = o.slip.shifts.at(0).time;
  std::vector<std::pair<float, double>> steps;  // drag value, when it was first seen
  double boostEnd = -1;
  for (std::size_t i = start; i < o.frames.size() && o.frames[i].time - go.time < firstShift - 0.05; ++i) {
    const FrameRecord& f = o.frames[i];
    if (steps.empty() || std::fabs(f.rivalDrag - steps.back().first) > 1e-6f) steps.emplace_back(f.rivalDrag, f.time);
    if (boostEnd < 0 && !f.boosting) {
      boostEnd = f.time;
      EXPECT_FLOAT_EQ(f.power, f.initialPower) << "the boost ends with the engine's power at the start";
    }
  }
  EXPECT_NEAR(boostEnd - go.time, 1, 2 * kFrame);
  const float expected[] = {0.12f, 0.07f, 0.02f, 0.0f};
  ASSERT_EQ(steps.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(steps[k].first, expected[k], 1e-6) << k;
    if (k > 0) {
      EXPECT_NEAR(steps[k].second - steps[k - 1].second, 0.25, 2 * kFrame) << k;
    }
  }

  // Each perfect shift boosts again and hands the rival the level's drag again.
  for (const ShiftRecord& shift : o.slip.shifts) {
    const auto at = std::find_if(o.frames.begin() + static_cast<long>(start), o.frames.end(),
                                 [&](const FrameRecord& f) { return f.time - go.time >= shift.time - 1e-6; });
    ASSERT_NE(at, o.frames.end());
    EXPECT_TRUE(at->boosting) << "gear " << shift.toGear;
    EXPECT_FLOAT_EQ(at->power, o.boostValue) << "gear " << shift.toGear;
    EXPECT_FLOAT_EQ(at->rivalDrag, 0.12f) << "gear " << shift.toGear;
  }
}

TEST(WholeRace, FourGearUpsAreAcceptedAndThePromptsStopAtTheLimit) {
  const ObservedRace& o = Observed();
  ASSERT_EQ(o.slip.shifts.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(o.slip.shifts[k].toGear, static_cast<int>(k) + 2);
    EXPECT_EQ(o.slip.shifts[k].judgement, "perfect");
  }
  EXPECT_EQ(o.extraTaps, 2);
  EXPECT_EQ(o.slip.refusedShifts, 2) << "the taps beyond the limit are refused";
  EXPECT_EQ(o.currentGearAtEnd, 5);
  EXPECT_EQ(o.gearboxGearAtEnd, o.topGearIndex);

  // In each of the first four gears the early prompt comes up before the perfect one (a prompt
  // still up from before the gear change does not count), and each perfect shift flashes its
  // feedback.
  const std::size_t start = ReleaseFrame(o);
  for (int gear = 1; gear <= 4; ++gear) {
    SCOPED_TRACE("gear " + std::to_string(gear));
    std::optional<double> early, perfect;
    for (std::size_t i = start + 1; i < o.frames.size() && o.frames[i].gear <= gear; ++i) {
      const FrameRecord& f = o.frames[i];
      const FrameRecord& before = o.frames[i - 1];
      if (f.gear != gear) continue;
      if (!early && f.earlyShown && !before.earlyShown) early = f.time;
      if (!perfect && f.perfectShown && !before.perfectShown) perfect = f.time;
    }
    ASSERT_TRUE(early && perfect);
    EXPECT_LT(*early, *perfect);
  }
  for (const ShiftRecord& shift : o.slip.shifts) {
    const auto at =
        std::find_if(o.frames.begin() + static_cast<long>(start), o.frames.end(),
                     [&](const FrameRecord& f) { return f.time - o.frames[start].time >= shift.time - 1e-6; });
    ASSERT_NE(at, o.frames.end());
    EXPECT_TRUE(at->perfectFeedback) << "gear " << shift.toGear;
  }

  // In top gear the engine climbs into the band again, but no shift prompt comes up any more.
  bool flagged = false;
  for (std::size_t i = start + 1; i < o.frames.size(); ++i) {
    const FrameRecord& f = o.frames[i];
    const FrameRecord& before = o.frames[i - 1];
    if (f.gear < 5 || before.gear < 5) continue;
    flagged = flagged || f.earlyFlag || f.perfectFlag || f.lateFlag;
    EXPECT_FALSE(f.earlyShown && !before.earlyShown) << "at " << f.time;
    EXPECT_FALSE(f.perfectShown && !before.perfectShown) << "at " << f.time;
    EXPECT_FALSE(f.lateShown && !before.lateShown) << "at " << f.time;
  }
  EXPECT_TRUE(flagged) << "the engine never neared the band in top gear, so the limit went untested";
}

TEST(WholeRace, TheSameRaceTwiceGivesTheSameTimesBitForBit) {
  const TimeSlip& first = SharedRace(7, 2, DriverKind::perfect).slip;
  HeadlessRace again(ShippedContent(), {.level = 7, .car = 2});
  auto driver = MakeDriver(DriverKind::perfect);
  const TimeSlip second = again.Run(*driver);

  ASSERT_TRUE(first.player.time && second.player.time && first.rival.Quarter() && second.rival.Quarter());
  EXPECT_EQ(*first.player.time, *second.player.time);
  EXPECT_EQ(first.rival.time, second.rival.time);
  EXPECT_EQ(first.simulatedSeconds, second.simulatedSeconds);
  EXPECT_EQ(first.player.topSpeedReadout, second.player.topSpeedReadout);
  for (std::size_t k = 0; k < first.player.splits.size(); ++k) {
    EXPECT_EQ(first.player.splits[k].time, second.player.splits[k].time) << first.player.splits[k].label;
    EXPECT_EQ(first.rival.splits[k].time, second.rival.splits[k].time) << first.rival.splits[k].label;
  }
  ASSERT_EQ(first.shifts.size(), second.shifts.size());
  for (std::size_t k = 0; k < first.shifts.size(); ++k) {
    EXPECT_EQ(first.shifts[k].time, second.shifts[k].time);
    EXPECT_EQ(first.shifts[k].pitch, second.shifts[k].pitch);
  }
}

/// After every physics step, a hash of every rigid body's state (position, rotation, velocity and
/// angular velocity, bit for bit, in object order). Added after the physics world, so it sees the
/// poses that step produced.
class BodyStateHash : public sl::EngineSystem {
 public:
  explicit BodyStateHash(sl::Engine& engine) : engine_(engine) {}
  std::vector<std::uint64_t> perStep;  ///< the running hash after each step
  std::size_t bodiesSeen = 0;          ///< most bodies in one step

  void PhysicsStep(float /*dt*/) override {
    std::size_t bodies = 0;
    for (sl::GameObject* o : engine_.Objects())
      for (const sl::Rigidbody* rb : o->GetComponents<sl::Rigidbody>()) {
        const sl::Vector3 p = rb->Position(), v = rb->Velocity(), w = rb->AngularVelocity();
        const sl::Quaternion q = rb->Rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z}) Mix(f);
        ++bodies;
      }
    Mix(static_cast<float>(bodies));
    bodiesSeen = std::max(bodiesSeen, bodies);
    perStep.push_back(hash_);
  }

 private:
  void Mix(float f) {  // FNV-1a over the float's bytes
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int k = 0; k < 4; ++k) hash_ = (hash_ ^ ((bits >> (8 * k)) & 0xffu)) * 1099511628211ull;
  }
  sl::Engine& engine_;
  std::uint64_t hash_ = 14695981039346656037ull;
};

/// Level 7 in car 2 with the perfect driver; `afterFrame` may disturb it.
std::vector<std::uint64_t> BodyHashesOfARace(const std::function<void(HeadlessRace&)>& afterFrame = {}) {
  HeadlessRace race(ShippedContent(), {.level = 7, .car = 2});
  auto& hash = race.GetEngine().AddSystem<BodyStateHash>(race.GetEngine());
  auto driver = MakeDriver(DriverKind::perfect);
  race.Run(*driver, afterFrame);
  EXPECT_GE(hash.bodiesSeen, 2u) << "both cars are bodies";
  return hash.perStep;
}

TEST(WholeRace, TheSameRaceTwiceStepsEveryBodyThroughTheSameStates) {
  const std::vector<std::uint64_t> first = BodyHashesOfARace();
  const std::vector<std::uint64_t> second = BodyHashesOfARace();
  ASSERT_GT(first.size(), 1000u) << "a whole race is well over 20 s of 0.02 s steps";
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t k = 0; k < first.size(); ++k) ASSERT_EQ(first[k], second[k]) << "first difference at step " << k;

  // A nudge of 1 mm/s to the player's car, once, half a second after it moves, shows in the hash
  // from the next step on: the hash does look at the bodies.
  std::optional<std::size_t> nudgedAt;
  const std::vector<std::uint64_t> nudged = BodyHashesOfARace([&](HeadlessRace& race) {
    const sl::GameObject* car = race.PlayerCar();
    auto* rb = car ? car->GetComponent<sl::Rigidbody>() : nullptr;
    if (nudgedAt || !rb || rb->Velocity().z < 5) return;
    rb->SetVelocity(rb->Velocity() + sl::Vector3{0, 0, 0.001f});
    nudgedAt = race.GetEngine().GetSystem<BodyStateHash>()->perStep.size();
  });
  ASSERT_TRUE(nudgedAt) << "the car never got going";
  ASSERT_GT(nudged.size(), *nudgedAt);
  for (std::size_t k = 0; k < *nudgedAt; ++k) ASSERT_EQ(nudged[k], first[k]) << "before the nudge, step " << k;
  EXPECT_NE(nudged[*nudgedAt], first[*nudgedAt]);
}

TEST(WholeRace, AWatchedRaceComesOutLikeTheUnwatchedOneWhoseSpectatorsRimsGlowsAndCameraStayPut) {
  // The race tool's engine is unwatched; the same race watched (as under a window) must come out
  // the same, bit for bit, while the presentation it skipped does run.
  struct Run {
    std::vector<std::uint64_t> hashes;
    std::string slip;
    int spectators = 0, facingTheCar = 0;
    int rims = 0, rimsTurned = 0;
    int glows = 0, glowsUnderTheirCar = 0;
    float cameraTravel = 0, cameraBehindTheCar = 0;  // m: the chase rig from its built place, and behind the car
  };
  const auto race = [](bool watched) {
    HeadlessRace r(ShippedContent(), {.level = 7, .car = 2});
    EXPECT_FALSE(r.GetEngine().Watched());
    r.GetEngine().SetWatched(watched);
    auto& hash = r.GetEngine().AddSystem<BodyStateHash>(r.GetEngine());
    auto driver = MakeDriver(DriverKind::perfect);
    r.Frame(*driver);  // builds the scene
    const sl::GameObject* rig = r.GetEngine().FindIncludingInactive("Chase Camera Rig");
    EXPECT_NE(rig, nullptr);
    const sl::Vector3 rigBuilt = rig ? rig->transform.Position() : sl::Vector3{};
    Run out;
    out.slip = TimeSlipJson(r.Run(*driver));
    out.hashes = hash.perStep;
    const sl::GameObject* car = r.PlayerCar();
    if (rig && car) {
      out.cameraTravel = sl::Vector3::Distance(rig->transform.Position(), rigBuilt);
      out.cameraBehindTheCar = car->transform.Position().z - rig->transform.Position().z;
    }
    for (sl::GameObject* o : r.GetEngine().Objects()) {
      if (const Wheel* w = o->GetComponent<Wheel>(); w && w->rim) {
        ++out.rims;
        if (!(w->rim->LocalRotation() == sl::Quaternion::Identity())) ++out.rimsTurned;
      }
      if (const CarGlow* g = o->GetComponent<CarGlow>(); g && g->RaycatOrigin) {
        ++out.glows;
        sl::Vector3 apart = g->RaycatOrigin->transform.Position() - o->transform.Position();
        apart.y = 0;
        if (apart.Magnitude() < 1) ++out.glowsUnderTheirCar;
      }
      if (!o->GetComponent<Audience>() || !car) continue;
      ++out.spectators;
      sl::Vector3 toCar = car->transform.Position() - o->transform.Position();
      toCar.y = 0;
      if (sl::Vector3::Dot(o->transform.Forward(), toCar.Normalized()) > 0.99999f) ++out.facingTheCar;
    }
    return out;
  };
  const Run unwatched = race(false);
  const Run watched = race(true);
  EXPECT_EQ(watched.slip, unwatched.slip);
  ASSERT_EQ(watched.hashes.size(), unwatched.hashes.size());
  for (std::size_t k = 0; k < watched.hashes.size(); ++k)
    ASSERT_EQ(watched.hashes[k], unwatched.hashes[k]) << "first difference at step " << k;
  ASSERT_GT(watched.spectators, 0);
  EXPECT_EQ(watched.facingTheCar, watched.spectators);
  EXPECT_EQ(unwatched.facingTheCar, 0);
  ASSERT_GT(watched.rims, 0);
  EXPECT_GT(watched.rimsTurned, 0) << "the cars' rims spin as they drive";
  EXPECT_EQ(unwatched.rimsTurned, 0);
  ASSERT_GT(watched.glows, 0);
  EXPECT_EQ(watched.glowsUnderTheirCar, watched.glows);
  EXPECT_EQ(unwatched.glowsUnderTheirCar, 0) << "an unwatched glow stays where it was built";
  EXPECT_GT(watched.cameraTravel, 100) << "the chase camera follows the car down the strip";
  EXPECT_GT(watched.cameraBehindTheCar, 0);
  EXPECT_EQ(unwatched.cameraTravel, 0) << "an unwatched chase camera stays where it was built";
}

TEST(WholeRace, AnIdlePlayerNeverLeavesTheLineAndLoses) {
  sl::MemoryStore store;
  HeadlessRace race(ShippedContent(), {.level = 1, .car = 0, .store = &store, .limitSeconds = 40});
  auto driver = MakeDriver(DriverKind::idle);
  const TimeSlip s = race.Run(*driver);
  EXPECT_FALSE(s.decided);
  EXPECT_EQ(s.outcome, "loss");
  EXPECT_TRUE(s.rival.finished);
  EXPECT_FALSE(s.player.finished);
  ASSERT_FALSE(s.player.splits.empty());
  EXPECT_FALSE(s.player.splits.front().time) << "it never even made 60 ft";
  EXPECT_TRUE(s.shifts.empty());
  EXPECT_EQ(SavedProgress(store).Coins(), 0);
}

}  // namespace
}  // namespace game
