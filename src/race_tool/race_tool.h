#pragma once
// Whole races on the gameplay scene without a window: the headless race, its drivers, the time
// slip in text and JSON, and the balance run. The `race` and `balance` sub-commands of the
// shiftlight program (app/tool_commands.h) print these; the scenario tests and the race benchmark
// use them directly.
//
//   auto content = std::make_shared<const GameplayContent>(GameplayContent::Load(assets));
//   HeadlessRace race(content, {.level = 7, .car = 2});
//   auto driver = MakeDriver(DriverKind::perfect);
//   TimeSlip slip = race.Run(*driver);          // countdown to the hand-over to the interface
//
// A driver plays through the interface a player has: it looks at the gauges and prompts on the
// canvas and presses the race buttons with pointers (a finger holds GAS, taps land on SHIFT UP).
// Frames are 1/60 s of game time, so a run is deterministic: the same level, car and driver give
// the same time slip, bit for bit. Nothing draws the race, so its engine is unwatched (skipping
// pure presentation work); a renderer added to it, or SetWatched(true), brings that back, and the
// time slip is the same either way.
//
// Times on a time slip are seconds. Race times (`time`) are the race clock the results screen
// shows; splits are measured at the car's nose from the release of the cars, interpolated
// between physics steps. Speeds are km/h; `top_speed_readout` is the results screen's figure
// (m/s × 2.23694 × 1.5). Distances are metres from the start line; the finish line is at 402 m.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analytics/analytics_clients.h"
#include "platform/core/headless.h"
#include "platform/core/ref.h"
#include "scenes/gameplay_scene.h"

namespace sl {
class GameObject;
class Store;
}  // namespace sl

namespace game {

class GameManager;
class UIController;
class HeadlessRace;

// ---------------------------------------------------------------- drivers

enum class DriverKind {
  perfect,  ///< feathers the launch needle in the green band, holds GAS, shifts on "SHIFT NOW!"
  sloppy,   ///< holds GAS from the start (no perfect launch), shifts 0.25 s after the revs leave the band
  idle,     ///< touches nothing
};
std::string_view DriverName(DriverKind kind);
std::optional<DriverKind> DriverFromName(std::string_view name);

/// A player at the race interface.
class RaceDriver {
 public:
  virtual ~RaceDriver() = default;
  /// Once before every frame: look at the interface, press or release.
  virtual void Act(HeadlessRace& race) = 0;
  /// Shown on the time slip.
  virtual std::string Name() const { return "custom"; }
};
std::unique_ptr<RaceDriver> MakeDriver(DriverKind kind);

/// The perfect driver with at most one deliberate slip, for measuring what a mistake costs and how
/// long a gear's perfect band lasts. The balance run makes these; anyone may.
struct DriverPlan {
  enum class Mistake {
    none,
    early,  ///< taps SHIFT UP as soon as the "too early" prompt shows (revs just below the band)
    late,   ///< taps SHIFT UP 0.25 s after the revs leave the band, as the sloppy driver
    hold,   ///< never shifts out of that gear: the run ends once the revs have left its band
  };
  bool perfectLaunch = true;  ///< false: GAS floored from the lights, as the sloppy driver
  int fromGear = 0;           ///< the gear whose upshift goes wrong (1 = the shift into 2nd)
  Mistake mistake = Mistake::none;
};
class PlannedDriver : public RaceDriver {
 public:
  explicit PlannedDriver(DriverPlan plan) : plan_(plan) {}
  std::string Name() const override;
  void Act(HeadlessRace& race) override;
  /// With Mistake::hold: seconds of game time the revs have stayed within the held gear's perfect
  /// band (bounds included), up to when they left it or to the last frame; none before they got there.
  std::optional<double> BandSeconds() const;
  bool BandLeft() const { return bandEnd_.has_value(); }

 private:
  DriverPlan plan_;
  bool promptBefore_ = true, lateBefore_ = true;
  bool armed_ = false;  ///< the revs of the slipping gear have been below the early prompt
  std::optional<double> due_, bandStart_, bandEnd_;
  double lastSeen_ = 0;
};

// ---------------------------------------------------------------- time slip

struct Split {
  std::string label;               ///< "60 ft", "330 ft", "1/8 mile", "1,000 ft", "1/4 mile"
  double distance = 0;             ///< m from the start line
  std::optional<double> time;      ///< s from the release; none when the car never got there
  std::optional<double> speedKmh;  ///< at the mark
};

struct RacerSlip {
  std::string name;
  int car = 0;                 ///< garage index of its car
  bool finished = false;       ///< reached the finish line
  std::optional<double> time;  ///< the race clock / recorder (results screen), s
  double topSpeedKmh = 0;      ///< the results screen's top speed, in km/h
  float topSpeedReadout = 0;   ///< the same in the results screen's own units
  std::vector<Split> splits;
  std::optional<double> Quarter() const { return splits.empty() ? std::nullopt : splits.back().time; }
};

struct ShiftRecord {
  int toGear = 0;         ///< forward gear number after the shift (2 = second)
  double time = 0;        ///< s from the release
  float pitch = 0;        ///< the engine's targetPitch the shift was judged on
  std::string judgement;  ///< "early", "perfect" or "late"
};

struct TimeSlip {
  int level = 0, car = 0;
  std::string driver;
  std::string outcome;          ///< "win" or "loss" (a player who never arrives loses)
  bool decided = false;         ///< the player reached the line and the race decided it
  bool handedOver = false;      ///< the interface was handed the result
  double simulatedSeconds = 0;  ///< game time from scene start to the hand-over (or the stop)
  std::optional<double> playerCrossing, rivalCrossing, handOver;  ///< scene time, s
  bool perfectLaunch = false;
  std::vector<ShiftRecord> shifts;
  int refusedShifts = 0;  ///< gear-up taps the race refused (gear limit, no car yet)
  int rivalSlot = 0;
  float rivalDriverSpeed = 0;
  float rivalPace = 1;  ///< the level's speed factor on the rival's route
  bool rivalJet = false;
  std::optional<double> takeOff;  ///< s from the release when the jet left the ground
  double rivalMaxHeight = 0;      ///< m above the road
  RacerSlip player, rival;

  /// Rival's 1/4 mile minus the player's (positive: the player was ahead); none when either
  /// never got there.
  std::optional<double> Margin() const;
};

std::string FormatTimeSlip(const TimeSlip& slip);
std::string TimeSlipJson(const TimeSlip& slip);

// ---------------------------------------------------------------- the headless race

struct RaceSetup {
  int level = 1;  ///< GameManager::CurrentLevelNo, 0..30
  int car = 0;    ///< GameManager::Car_Index, 0..9
  /// The persistent store the race writes to (coins); none: an in-memory one of its own.
  sl::Store* store = nullptr;
  /// Analytics clients; both or neither. They must outlive the race.
  sl::analytics::CustomEventClient* customEvents = nullptr;
  sl::analytics::ProgressionClient* progressionEvents = nullptr;
  /// Stops a race nobody finishes: game time from scene start.
  double limitSeconds = 120;
  /// Stop once the outcome is known and both cars are home (or the hand-over would come),
  /// instead of running on to the hand-over.
  bool stopAtOutcome = false;
  /// The scene raced on, by name: the gameplay scene when empty (the tutorial's is "10").
  std::string scene = {};
};

/// One race at a time: the race session's state is static, and each race resets it when it starts
/// and ends.
class HeadlessRace {
 public:
  HeadlessRace(std::shared_ptr<const GameplayContent> content, RaceSetup setup);
  ~HeadlessRace();
  HeadlessRace(const HeadlessRace&) = delete;
  HeadlessRace& operator=(const HeadlessRace&) = delete;

  /// Runs frames until the interface has been handed the result (or the limit); `afterFrame`
  /// sees every frame.
  TimeSlip Run(RaceDriver& driver, const std::function<void(HeadlessRace&)>& afterFrame = {});
  /// One frame: the driver acts, the frame runs, the recorders take their readings.
  void Frame(RaceDriver& driver);
  bool Done() const;
  TimeSlip Slip() const;

  // ---- what a player sees
  sl::Engine& GetEngine() { return engine_; }
  GameManager* Race() const;
  UIController* Interface() const;
  sl::GameObject* PlayerCar() const;
  sl::GameObject* RivalCar() const;
  /// Game time since the gameplay scene started, s.
  double SceneTime() const;
  /// The launch gauge is up (before the start).
  bool LaunchGaugeShown() const;
  /// The launch needle's angle as read off the dial (360 at rest, 285 at full revs).
  float LaunchNeedleReading() const;
  /// The green band of the launch dial, in the same reading.
  float LaunchBandMiddle() const;
  /// An interface object is on screen.
  static bool Shown(const sl::Ref<sl::GameObject>& object);

  // ---- what a player does (applied before the next frame)
  void HoldAccelerator(bool held);
  bool AcceleratorHeld() const { return holding_; }
  void TapGearUp();
  void TapGearDown();
  /// A tap on any button of the canvas, by its object's name.
  void TapButton(std::string name);

 private:
  class ShiftWatch;
  struct Sample {
    double time;
    double playerNose, playerSpeed;
    double rivalNose, rivalSpeed;
  };
  void FeedInput();
  void Observe();
  /// Where the button named `name` is on the screen (its centre), or nullopt when it has no rect.
  std::optional<sl::Vector2> ScreenPointOf(std::string_view name);
  static std::vector<Split> Splits(const std::vector<Sample>& samples, bool rival, double origin);

  std::shared_ptr<const GameplayContent> content_;
  RaceSetup setup_;
  std::unique_ptr<sl::Store> ownStore_;
  sl::HeadlessRuntime run_;
  sl::Engine& engine_;
  ShiftWatch* watch_ = nullptr;
  double sceneStart_ = -1;

  // Hands.
  bool holding_ = false, touchDown_ = false;
  std::deque<std::string> taps_;  ///< buttons still to tap, one a frame
  int gearUpTaps_ = 0;
  /// The buttons found by name so far: the engine's search walks every object, and the hands
  /// look for the same few again and again.
  std::vector<std::pair<std::string, sl::Ref<sl::GameObject>>> buttons_;

  // Readings.
  std::vector<Sample> samples_;
  std::optional<double> release_;  ///< engine time the race clock counts from
  double lastStep_ = -1;
  bool perfectLaunch_ = false;
  std::optional<double> playerCrossing_, rivalCrossing_, handOver_, takeOff_;
  bool won_ = false;
  double rivalMaxHeight_ = 0;
  float playerHalfLength_ = 0, rivalHalfLength_ = 0;
};

// ---------------------------------------------------------------- balance

struct BalanceRow {
  int level = 0;
  DriverKind driver = DriverKind::perfect;
  int coinsBefore = 0;  ///< coins of the wins before this level (200 a win)
  TimeSlip slip;        ///< raced with the best car those coins buy
};

/// Every level 1..30 for each driver, each with the best car the coins of that driver's earlier
/// wins can buy at garage prices. Each race stops once both cars are home. `progress` (optional)
/// hears each finished row.
std::vector<BalanceRow> RunBalance(const std::shared_ptr<const GameplayContent>& content,
                                   const std::vector<DriverKind>& drivers,
                                   const std::function<void(const BalanceRow&)>& progress = {});
/// What skill is worth in one car, each figure the difference of two runs on the same level.
/// Times are the 1/4 mile split, s.
struct CarBalance {
  int car = 0;
  int level = 0;     ///< the level of the perfect run and the mistakes (the first with boost 0.25)
  TimeSlip perfect;  ///< the perfect driver there
  /// Per gear from 1st to the last one shifted out of: how long the revs stay in the perfect band
  /// when the gear is held (the perfect driver up to it), s.
  std::vector<double> bandSeconds;
  /// Per upshift (into 2nd first): what that one shift costs made early or late, s.
  std::vector<double> earlyCost, lateCost;
  double launchCost = 0;  ///< no perfect launch, every shift perfect
  /// Boost 0.30 against 0.15 (the first level with each), the same perfect shifts.
  double boostValue = 0;
  int boostLowLevel = 0, boostHighLevel = 0;

  /// The last upshift's time as a share of the race time.
  double LastShiftShare() const;
  double MeanEarlyCost() const;
  double MeanLateCost() const;
};

/// Every car of the garage through CarBalance's runs. `progress` (optional) hears each car.
std::vector<CarBalance> RunCarBalance(const std::shared_ptr<const GameplayContent>& content,
                                      const std::function<void(const CarBalance&)>& progress = {});

/// The best car (highest garage index) whose price is within `coins`.
int BestAffordableCar(const GameplayContent& content, int coins);
/// The level table (with each chapter's margins) and, when given, the cars' table.
std::string FormatBalance(const std::vector<BalanceRow>& rows, const std::vector<CarBalance>& cars = {});
/// The balance run as one JSON object: "races" (each race's time slip, as TimeSlipJson, with its
/// "coins_before"), their total "simulated_seconds", "cars" (each CarBalance; absent when none
/// were given), and "wall_seconds", the run's wall time (the only field that differs between runs).
std::string BalanceJson(const std::vector<BalanceRow>& rows, double wallSeconds,
                        const std::vector<CarBalance>& cars = {});

}  // namespace game
