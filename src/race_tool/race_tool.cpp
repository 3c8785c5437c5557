/*
 * Plays the real gameplay scene frame by frame under a scripted driver and measures the result. In
 * each frame a RaceDriver reads gauges and prompts and asks for GAS or a tap, FeedInput() turns
 * that into touches and clicks on the interface's own buttons, the engine runs, and Observe()
 * notes what happened. Slip() condenses the notes into a TimeSlip; the balance functions run many
 * such races and compare the slips as text or JSON. The race state lives in statics that
 * HeadlessRace resets when it is built and destroyed, so two races must not be alive at once.
 */
#include "race_tool/race_tool.h"

#include "race_ui/session_statics.h"

// Sections: drivers · the headless race · time slip · balance · sub-commands.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <numeric>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game_data/level_table.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/store/memory_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "progression/saved_progress.h"
#include "race/car_inputs_custom.h"
#include "race/game_manager.h"
#include "race/gauges.h"
#include "race/opponent/fly_jet.h"
#include "race/race_links.h"
#include "race/trigger_system.h"
#include "race_ui/retry_timer.h"
#include "race_ui/ui_controller.h"
#include "scenes/scenes.h"
#include "services/analytics.h"
#include "vehicle/vehicle_parent.h"

namespace game {

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
// Must equal the factor VehicleMenu applies to its speed read-out, because the recorded top speeds
// are in those units.
constexpr double kReadoutPerMetrePerSecond = 2.23694 * 1.5;
constexpr double kKmhPerMetrePerSecond = 3.6;

// Goes back to m/s first: a read-out of 67.1 is 20 m/s, which gives 72 km/h.
double ReadoutToKmh(double readout) { return readout / kReadoutPerMetrePerSecond * kKmhPerMetrePerSecond; }

}  // namespace

// ---------------------------------------------------------------- drivers

std::string_view DriverName(DriverKind kind) {
  // Without a default case a compiler can warn when a new kind has no name here. The return after
  // the switch covers values outside the enum.
  switch (kind) {
    case DriverKind::perfect:
      return "perfect";
    case DriverKind::sloppy:
      return "sloppy";
    case DriverKind::idle:
      return "idle";
  }
  return "?";
}

// Compares with DriverName(), so each spelling exists once. The match is exact, including case,
// and a new kind must be added to this list to be found.
std::optional<DriverKind> DriverFromName(std::string_view name) {
  for (DriverKind k : {DriverKind::perfect, DriverKind::sloppy, DriverKind::idle})
    if (DriverName(k) == name) return k;
  return std::nullopt;
}

namespace {

/// Feathers GAS to keep the launch needle in the middle of its green band until GO, then holds
/// GAS and taps SHIFT UP as soon as "SHIFT NOW!" shows.
class PerfectDriver : public RaceDriver {
 public:
  std::string Name() const override { return "perfect"; }
  void Act(HeadlessRace& race) override {
    if (race.LaunchGaugeShown()) {
      // The needle's angle falls as the revs rise, starting from 360. A reading above the middle
      // of the band therefore means too few revs, and GAS goes down; below it GAS is let go.
      race.HoldAccelerator(race.LaunchNeedleReading() > race.LaunchBandMiddle());
      return;
    }
    race.HoldAccelerator(true);
    // One tap each time the prompt comes up. At GO it may still be up from the launch gauge's
    // green band, which means "launch", not "shift".
    const UIController* ui = race.Interface();
    const bool prompt = ui && HeadlessRace::Shown(ui->Shift_Perfect_Prompt);
    if (prompt && !promptBefore_) race.TapGearUp();
    promptBefore_ = prompt;
  }

 private:
  // Starts true so that a prompt already up in the first frame after the gauge is no rising edge.
  // It has to be seen down once before a tap can follow.
  bool promptBefore_ = true;
};

/// Floors GAS from the moment the lights come on, so the launch needle is pinned past the green
/// band at GO, and taps SHIFT UP 0.25 s after the revs have left the perfect band (after the
/// over-revving prompt comes up): every shift late.
class SloppyDriver : public RaceDriver {
 public:
  // Also the delay of PlannedDriver's late shift, so both drivers are late by the same amount.
  static constexpr double kDelay = 0.25;

  std::string Name() const override { return "sloppy"; }

  void Act(HeadlessRace& race) override {
    race.HoldAccelerator(true);
    if (race.LaunchGaugeShown()) return;
    const UIController* ui = race.Interface();
    const double now = race.SceneTime();
    const bool prompt = ui && HeadlessRace::Shown(ui->Shift_Late_Prompt);
    // A tap is scheduled on the frame the prompt appears, and not while another is still due, so a
    // flickering prompt cannot push the tap back.
    if (prompt && !promptBefore_ && !due_) due_ = now + kDelay;
    promptBefore_ = prompt;
    // At 60 frames a second the delay is 15 frames. The small tolerance absorbs rounding in the
    // summed frame times, which could otherwise put the tap one frame later.
    if (due_ && now >= *due_ - 1e-6) {
      race.TapGearUp();
      due_.reset();
    }
  }

 private:
  bool promptBefore_ = true;
  std::optional<double> due_;
};

// Leaves all controls alone. Its race ends through the limits in Done() or a hand-over, since the
// player's car gets no GAS.
class IdleDriver : public RaceDriver {
 public:
  std::string Name() const override { return "idle"; }
  void Act(HeadlessRace& /*race*/) override {}
};

}  // namespace

std::unique_ptr<RaceDriver> MakeDriver(DriverKind kind) {
  switch (kind) {
    case DriverKind::perfect:
      return std::make_unique<PerfectDriver>();
    case DriverKind::sloppy:
      return std::make_unique<SloppyDriver>();
    case DriverKind::idle:
      return std::make_unique<IdleDriver>();
  }
  // Reached just by a value outside the enum; callers get a driver in that case too, not null.
  return std::make_unique<IdleDriver>();
}

// Builds the label from the plan, for example "perfect but the launch, late out of gear 2".
std::string PlannedDriver::Name() const {
  std::string name = plan_.perfectLaunch ? "perfect" : "perfect but the launch";
  switch (plan_.mistake) {
    case DriverPlan::Mistake::none:
      break;
    case DriverPlan::Mistake::early:
      name += fmt::format(", early out of gear {}", plan_.fromGear);
      break;
    case DriverPlan::Mistake::late:
      name += fmt::format(", late out of gear {}", plan_.fromGear);
      break;
    case DriverPlan::Mistake::hold:
      name += fmt::format(", holding gear {}", plan_.fromGear);
      break;
  }
  return name;
}

// Time the revs spent in the perfect band while the planned gear was held. Empty until the band is
// entered. If the revs never left it, the time runs to lastSeen_, which stops moving once the race
// is over.
std::optional<double> PlannedDriver::BandSeconds() const {
  if (!bandStart_) return std::nullopt;
  return bandEnd_.value_or(lastSeen_) - *bandStart_;
}

// Shifts like the perfect driver in each gear but plan_.fromGear, where it makes the planned
// mistake instead. That way a run differs from the perfect one by a single slip, and the
// difference in time is the cost of that slip.
void PlannedDriver::Act(HeadlessRace& race) {
  using Mistake = DriverPlan::Mistake;
  if (race.LaunchGaugeShown()) {
    // Without a perfect launch GAS stays down during the whole gauge, which drives the needle past
    // the green band.
    race.HoldAccelerator(!plan_.perfectLaunch || race.LaunchNeedleReading() > race.LaunchBandMiddle());
    return;
  }
  race.HoldAccelerator(true);
  const UIController* ui = race.Interface();
  const GameManager* gm = race.Race();
  const Car_Inputs_Custom* inputs = gm ? gm->_Inputs.Get() : nullptr;
  const bool prompt = ui && HeadlessRace::Shown(ui->Shift_Perfect_Prompt);
  const bool early = ui && HeadlessRace::Shown(ui->Shift_Early_Prompt);
  const bool late = ui && HeadlessRace::Shown(ui->Shift_Late_Prompt);
  const double now = race.SceneTime();
  if (!GameManager::GameOver) lastSeen_ = now;  // the band is measured to the finish line at most
  // Judged by the race's own gear, so the slip is over as soon as a shift out of fromGear is
  // accepted and normal shifting resumes.
  const bool slipping = plan_.mistake != Mistake::none && gm && gm->CurrentGear == plan_.fromGear;

  if (!slipping) {
    // Taps on the rising edge of the prompt, so a prompt that stays up for many frames gives one
    // tap.
    if (prompt && !promptBefore_) race.TapGearUp();
  } else if (inputs) {
    // Right after the shift into this gear the falling revs cross the prompts too: the slip
    // waits for them to climb from below.
    const float pitch = inputs->Curren_Shift_Value;
    if (pitch < inputs->Early_Shift_Value - 0.05f) armed_ = true;
    if (armed_) switch (plan_.mistake) {
        case Mistake::early:
          // Taps in the first armed frame that shows the early prompt. Disarming stops a second
          // tap in the following frames; a tap the race refused is tried again only after the revs
          // have dropped and armed it anew.
          if (early) {
            race.TapGearUp();
            armed_ = false;
          }
          break;
        case Mistake::late:
          // Needs the late prompt to appear while armed, then waits the same delay as the sloppy
          // driver.
          if (late && !lateBefore_ && !due_) due_ = now + SloppyDriver::kDelay;
          if (due_ && now >= *due_ - 1e-6) {
            race.TapGearUp();
            due_.reset();
            armed_ = false;
          }
          break;
        case Mistake::hold:
          // Never taps, so the gear is held to the end of the run. The band is timed by the revs
          // themselves: it starts when they first reach the early value and ends when they first
          // exceed the late one. Each time is set once, so later dips do not change it.
          if (!bandStart_ && pitch >= inputs->Early_Shift_Value) bandStart_ = now;
          if (bandStart_ && !bandEnd_ && pitch > inputs->Late_Shift_Value) bandEnd_ = now;
          break;
        case Mistake::none:
          break;
      }
  }
  // Both are stored in each frame after the launch gauge, whatever the gear, because the edges
  // above compare with the frame just before.
  promptBefore_ = prompt;
  lateBefore_ = late;
}

// ---------------------------------------------------------------- the headless race

/// Reads each accepted gear-up with the judgement the race gave it. It runs after the interface
/// events in the frame (a tap lands there) and before the race session consumes the judgement.
class HeadlessRace::ShiftWatch : public sl::EngineSystem {
 public:
  // `engineTime` is on the engine's clock; Slip() later subtracts the release time to get race
  // time. `gear` is the gear shifted into.
  struct Shift {
    double engineTime;
    int gear;
    float pitch;
    std::string judgement;
  };

  explicit ShiftWatch(const sl::Engine& engine) : engine_(engine) {}

  void BeforeFrame() override {
    const GameManager* gm = GameManager::GM.Get();
    if (!gm) return;
    // A rise since the last frame is an accepted gear-up. A gear-down just lowers lastGear_, so
    // shifting up again is recorded once more.
    if (gm->CurrentGear > lastGear_) {
      const Car_Inputs_Custom* inputs = gm->_Inputs.Get();
      // The session's flags are read in this order and the first one set wins; "?" means that none
      // was set.
      const char* judgement = GameManager::Early_Shift     ? "early"
                              : GameManager::Perfect_Shift ? "perfect"
                              : GameManager::Late_Shift    ? "late"
                                                           : "?";
      shifts.push_back({engine_.Time().time, gm->CurrentGear, inputs ? inputs->Curren_Shift_Value : 0, judgement});
    }
    lastGear_ = gm->CurrentGear;
  }

  std::vector<Shift> shifts;

 private:
  const sl::Engine& engine_;
  // Starts at first gear, so standing in it at the start is not taken for a shift.
  int lastGear_ = 1;
};

HeadlessRace::HeadlessRace(std::shared_ptr<const GameplayContent> content, RaceSetup setup)
    : content_(std::move(content)), setup_(std::move(setup)), run_(kFrameSeconds), engine_(run_.GetEngine()) {
  sl::Engine& e = engine_;
  // Without a store from the caller the race saves to memory of its own, so it neither reads nor
  // changes progress kept elsewhere. A caller's store is used as it is and has to outlive the
  // race.
  if (!setup_.store) {
    ownStore_ = std::make_unique<sl::MemoryStore>();
    setup_.store = ownStore_.get();
  }
  e.SetStore(setup_.store);
  e.SetWatched(false);  // only the time slip is read
  // Comes before the level and car are written, so nothing from an earlier race carries over and
  // the choices below stay in place.
  ResetRaceSessionStatics();
  GameManager::CurrentLevelNo = setup_.level;
  GameManager::Enemy_Index = setup_.level;
  GameManager::Car_Index = setup_.car;

  // The scene would add these itself; added here first so the shift reader runs after the
  // interface events.
  e.AddSystem<sl::PhysicsWorld>(e);
  e.AddSystem<sl::UIEventSystem>(e);
  e.AddSystem<sl::TweenSystem>(e);
  // Analytics joins only when the caller passes both event lists.
  if (setup_.customEvents && setup_.progressionEvents)
    e.AddSystem<Analytics>(*setup_.customEvents, *setup_.progressionEvents);
  // The engine keeps the system; this pointer is for Slip() to read the recorded shifts.
  watch_ = &e.AddSystem<ShiftWatch>(e);

  const auto cars = static_cast<int>(content_->cars.size());
  // The distance from the car's origin to its nose: a body 4.4 m long gives 2.2. For a car index
  // outside the garage it is 0, and the origin itself is then timed.
  playerHalfLength_ =
      setup_.car >= 0 && setup_.car < cars ? content_->cars[static_cast<std::size_t>(setup_.car)].bodySize.z * 0.5f : 0;
  if (const OpponentSlotInfo* slot = content_->levels->Slot(LevelTable::OpponentSlot(setup_.level)))
    rivalHalfLength_ = content_->OpponentCar(slot->slot).bodySize.z * 0.5f;

  RegisterScenes(e, content_);
  if (setup_.scene.empty()) setup_.scene = kGameplayScene;
  // The scene is not up yet when this returns. Until Observe() notices it, sceneStart_ is negative
  // and Race() and Interface() give null.
  e.LoadScene(setup_.scene);
}

// Runs while the engine and its scene still exist, as members are destroyed after this body. The
// next race in the process then starts from clean statics.
HeadlessRace::~HeadlessRace() { ResetRaceSessionStatics(); }

// Held back until the scene has started, so a session left by another scene or one still loading
// is not handed to a driver.
GameManager* HeadlessRace::Race() const { return sceneStart_ >= 0 ? GameManager::GM.Get() : nullptr; }
UIController* HeadlessRace::Interface() const { return sceneStart_ >= 0 ? UIController::Loaded() : nullptr; }
sl::GameObject* HeadlessRace::PlayerCar() const {
  const GameManager* gm = Race();
  return gm ? gm->Current_Car.Get() : nullptr;
}
sl::GameObject* HeadlessRace::RivalCar() const {
  const GameManager* gm = Race();
  return gm ? gm->Enemy_Car.Get() : nullptr;
}

// Seconds since the scene came up, 0 before that. This includes the time before GO, so it is
// larger than the race clock.
double HeadlessRace::SceneTime() const { return sceneStart_ < 0 ? 0 : engine_.Time().time - sceneStart_; }

// A missing object counts as hidden, and so does one whose parent is switched off.
bool HeadlessRace::Shown(const sl::Ref<sl::GameObject>& object) {
  const sl::GameObject* o = object.Get();
  return o && o->ActiveInHierarchy();
}

bool HeadlessRace::LaunchGaugeShown() const {
  const UIController* ui = Interface();
  return ui && Shown(ui->Acceleromter_Meter);
}

float HeadlessRace::LaunchNeedleReading() const {
  const UIController* ui = Interface();
  const sl::GameObject* needle = ui ? ui->Acceleromter_Needle.Get() : nullptr;
  if (!needle) return 360;
  const float z = needle->transform.LocalEulerAngles().z;
  // An angle of 0 is the same direction as 360. Left at 0, a resting needle would look far past
  // the band, and the driver would never press GAS. A missing needle also reads 360.
  return z < 1e-3f ? 360 : z;
}

float HeadlessRace::LaunchBandMiddle() const {
  const UIController* ui = Interface();
  const sl::GameObject* needle = ui ? ui->Acceleromter_Needle.Get() : nullptr;
  const Needle_Rotate* gauge = needle ? needle->GetComponent<Needle_Rotate>() : nullptr;
  if (!gauge) return 0;
  // Limits of 200 and 240 give 220. Without a gauge the middle is 0, so any reading lies above it
  // and GAS is held.
  return 0.5f * static_cast<float>(gauge->Accelerate_Lower_Limit + gauge->Accelerate_Higher_Limit);
}

// Only notes the wish; FeedInput() makes the touch from it later in the same frame.
void HeadlessRace::HoldAccelerator(bool held) { holding_ = held; }

void HeadlessRace::TapGearUp() {
  TapButton(kGearUpButton);
  // Counts what was asked for. Slip() subtracts the accepted shifts to get the refused ones, which
  // is why gear-downs are not counted.
  ++gearUpTaps_;
}

void HeadlessRace::TapGearDown() { TapButton(kGearDownButton); }

// Taps wait in line and go out at most one per frame, in the order they were asked for.
void HeadlessRace::TapButton(std::string name) { taps_.push_back(std::move(name)); }

// Finds the middle of a button on the screen, remembering the object by name to avoid a search of
// the whole scene in each frame. A failed search is stored as null, so the next call searches
// again. Gives nothing when the object is missing or has no UIRect.
std::optional<sl::Vector2> HeadlessRace::ScreenPointOf(std::string_view name) {
  // Objects are only ever appended to the engine's list, so the first one of a name stays the
  // first while it lives, is not being destroyed and keeps its name.
  auto known = std::find_if(buttons_.begin(), buttons_.end(), [name](const auto& b) { return b.first == name; });
  const sl::GameObject* o = known != buttons_.end() ? known->second.Get() : nullptr;
  if (!o || o->IsDestroyPending() || o->name != name) {
    sl::GameObject* found = engine_.FindIncludingInactive(name);
    if (known != buttons_.end())
      known->second = found;
    else
      buttons_.emplace_back(std::string(name), found);
    o = found;
  }
  const sl::UIRect* r = o ? o->GetComponent<sl::UIRect>() : nullptr;
  if (!r) return std::nullopt;
  const auto corners = r->WorldCorners();
  // Corners 0 and 2 lie opposite each other, so their mean is the centre.
  const sl::Vector2 centre = (corners[0] + corners[2]) * 0.5f;
  return sl::Canvas::CanvasToScreen(engine_, centre);
}

void HeadlessRace::FeedInput() {
  sl::Engine& e = engine_;
  sl::Input& in = e.GetInput();
  // A finger on GAS for as long as it is held; taps with the mouse, which the interface ignores on
  // a frame where a finger lands, so a tap then waits a frame.
  bool landed = false;
  // Acts on a change only. If the GAS button cannot be found, touchDown_ stays as it was and the
  // same change is tried again in the next frame.
  if (holding_ != touchDown_) {
    if (auto at = ScreenPointOf(kAcceleratorButton)) {
      std::vector<sl::Touch> touches = in.Touches();
      if (holding_) {
        touches.push_back({0, *at, {}, sl::TouchPhase::Began});
        landed = true;
      } else {
        // Finger 0 is the one on GAS; other touches in the list keep their phase.
        for (sl::Touch& t : touches)
          if (t.fingerId == 0) t.phase = sl::TouchPhase::Ended;
      }
      touchDown_ = holding_;
      in.SetTouches(std::move(touches));
    }
  }
  // Pressing and releasing in one frame makes a complete click. A tap whose button is not found is
  // dropped, not retried, and shows up among the refused shifts if it was a gear-up.
  if (!taps_.empty() && !landed) {
    if (auto at = ScreenPointOf(taps_.front())) {
      in.SetMousePosition(*at);
      in.PressMouse(0);
      in.ReleaseMouse(0);
    }
    taps_.pop_front();
  }
}

// The order matters: the driver decides on the state the last frame left, its input is in place
// before the engine runs, and Observe() sees the finished frame. Before the session exists the
// driver is not asked, but frames still run so that the scene can load.
void HeadlessRace::Frame(RaceDriver& driver) {
  if (Race()) driver.Act(*this);
  FeedInput();
  run_.RunFrames(1);
  Observe();
}

// Collects the facts of the race after each frame. Each event is stored the first time it is seen
// and its time is not overwritten, so a flag that stays set does no harm.
void HeadlessRace::Observe() {
  sl::Engine& e = engine_;
  const GameManager* gm = GameManager::GM.Get();
  if (sceneStart_ < 0) {
    if (!gm || e.ActiveSceneName() != setup_.scene) return;
    sceneStart_ = e.Time().time;  // the load happened at the end of this frame
    return;
  }
  if (!gm) return;

  // The race clock starting marks the release. With a frame of 1/60 s ending at 5.000 s, the
  // release is put at 4.983 s.
  if (!release_ && TriggerSystem::Timer) {
    // The race clock counts this frame's time: it runs from the end of the previous frame.
    release_ = e.Time().time - e.Time().deltaTime;
    // A perfect launch boosts in the release frame itself: the car's boost button is held.
    if (const sl::GameObject* car = PlayerCar())
      if (const auto* vp = car->GetComponent<VehicleParent>()) perfectLaunch_ = vp->boostButton;
  }

  const sl::GameObject* player = PlayerCar();
  const sl::GameObject* rival = RivalCar();
  const double step = e.Time().fixedTime;
  // Physics time stands still in a frame without a physics step, and such a frame adds no sample.
  // Sample times therefore rise strictly, which Splits() relies on.
  if (step > lastStep_) {
    lastStep_ = step;
    // NaN marks a car that is not there; Splits() skips those entries.
    Sample s{step, std::numeric_limits<double>::quiet_NaN(), 0, std::numeric_limits<double>::quiet_NaN(), 0};
    if (player) {
      // The nose as a point in the world, so the car's turn and pitch are taken into account.
      // Distance down the strip is world z.
      s.playerNose = player->transform.TransformPoint({0, 0, playerHalfLength_}).z;
      if (const auto* rb = player->GetComponent<sl::Rigidbody>()) s.playerSpeed = rb->Velocity().Magnitude();
    }
    if (rival) {
      s.rivalNose = rival->transform.TransformPoint({0, 0, rivalHalfLength_}).z;
      if (const auto* rb = rival->GetComponent<sl::Rigidbody>()) s.rivalSpeed = rb->Velocity().Magnitude();
      rivalMaxHeight_ = std::max(rivalMaxHeight_, static_cast<double>(rival->transform.Position().y));
    }
    samples_.push_back(s);
  }

  if (!playerCrossing_ && GameManager::GameOver) {
    playerCrossing_ = SceneTime();
    // At the line the outcome shows only in whether the win sequence is running. The hand-over
    // below replaces this with the session's own result when it comes.
    won_ = gm->RunningSequences("LevelComplete_Co") > 0;
  }
  if (!rivalCrossing_ && gm->AI_Won) rivalCrossing_ = SceneTime();
  // An enabled FlyJet is the sign of take-off. Its time counts from the release, unlike the
  // crossings, which count from the scene start.
  if (rival && release_ && !takeOff_)
    if (const auto* fly = rival->GetComponent<FlyJet>(); fly && fly->IsEnabled()) takeOff_ = e.Time().time - *release_;
  if (!handOver_ && gm->handedOver != GameManager::Outcome::None) {
    handOver_ = SceneTime();
    won_ = gm->handedOver == GameManager::Outcome::Win;
  }
}

// Decides when a race needs no more frames. The limits guarantee an end even when a car never
// arrives, which Run() depends on, as it has no other way out.
bool HeadlessRace::Done() const {
  if (handOver_) return true;
  const double now = SceneTime();
  if (now >= setup_.limitSeconds) return true;
  // Once the player is through, the rival gets 12 more seconds: a player crossing at 20 s ends the
  // race just after 32 s at the latest. Both times are wanted for the margin.
  if (setup_.stopAtOutcome && playerCrossing_ && (rivalCrossing_ || now > *playerCrossing_ + 12)) return true;
  // Nobody is coming: the rival has long finished and the player never set off.
  return rivalCrossing_ && !playerCrossing_ && now > *rivalCrossing_ + 30;
}

// Runs to the end and adds the driver's name, which Slip() cannot know. The callback sees each
// frame after it has been observed.
TimeSlip HeadlessRace::Run(RaceDriver& driver, const std::function<void(HeadlessRace&)>& afterFrame) {
  while (!Done()) {
    Frame(driver);
    if (afterFrame) afterFrame(*this);
  }
  TimeSlip slip = Slip();
  slip.driver = driver.Name();
  return slip;
}

// Finds when a nose passed each mark by drawing a straight line between the two samples around it.
// With noses at 18.0 m at 2.00 s and 18.6 m at 2.02 s, the 18.288 m mark lies at k = 0.48, so at
// 2.0096 s, less `origin`. The speed is mixed with the same k.
std::vector<Split> HeadlessRace::Splits(const std::vector<Sample>& samples, bool rival, double origin) {
  struct Mark {
    const char* label;
    double distance;
  };
  // Metres from the start. FormatTimeSlip() picks the marks with a speed by these labels, and
  // FormatBalance() takes the first as 60 ft and the last as the finish, so labels and order must
  // stay in step with them.
  static constexpr Mark kMarks[] = {{"60 ft", 18.288},
                                    {"330 ft", 100.584},
                                    {"1/8 mile", 201.168},
                                    {"1,000 ft", 304.8},
                                    {"1/4 mile", strip::kFinishZ}};
  std::vector<Split> out;
  for (const Mark& m : kMarks) {
    // A mark that is never reached stays in the list without a time, which keeps both cars' lists
    // the same length.
    Split split{m.label, m.distance, std::nullopt, std::nullopt};
    const Sample* before = nullptr;
    for (const Sample& s : samples) {
      const double z = rival ? s.rivalNose : s.playerNose;
      if (!std::isfinite(z)) continue;
      // Samples from before the release cannot time a mark, but the last of them is kept as the
      // left end of the first interval.
      if (s.time + 1e-9 < origin) {
        before = &s;
        continue;
      }
      if (z >= m.distance) {
        const double z0 = before ? (rival ? before->rivalNose : before->playerNose) : z;
        const double v0 = before ? (rival ? before->rivalSpeed : before->playerSpeed) : 0;
        const double t0 = before ? before->time : s.time;
        const double v1 = rival ? s.rivalSpeed : s.playerSpeed;
        // Without an earlier sample, or without forward movement, the sample itself is taken; this
        // also avoids a division by zero.
        const double k = z > z0 ? (m.distance - z0) / (z - z0) : 1;
        split.time = t0 + k * (s.time - t0) - origin;
        split.speedKmh = (v0 + k * (v1 - v0)) * kKmhPerMetrePerSecond;
        break;
      }
      before = &s;
    }
    out.push_back(split);
  }
  return out;
}

// Builds a slip from what has been observed so far. It changes nothing, so it also works on a race
// that was stopped early.
TimeSlip HeadlessRace::Slip() const {
  TimeSlip slip;
  slip.level = setup_.level;
  slip.car = setup_.car;
  slip.handedOver = handOver_.has_value();
  slip.decided = playerCrossing_.has_value();
  // A race the player never finished reads "loss" too; `decided` tells the two apart.
  slip.outcome = won_ ? "win" : "loss";
  slip.simulatedSeconds = handOver_ ? *handOver_ : SceneTime();
  slip.playerCrossing = playerCrossing_;
  slip.rivalCrossing = rivalCrossing_;
  slip.handOver = handOver_;
  slip.perfectLaunch = perfectLaunch_;
  slip.rivalSlot = LevelTable::OpponentSlot(setup_.level);
  if (const LevelInfo* level = content_->levels->Level(setup_.level)) slip.rivalPace = level->rivalPace;
  if (const OpponentSlotInfo* slot = content_->levels->Slot(slip.rivalSlot)) {
    slip.rivalDriverSpeed = slot->speed;
    slip.rivalJet = slot->jet;
    slip.rival.car = slot->car;
  }
  slip.takeOff = takeOff_;
  slip.rivalMaxHeight = rivalMaxHeight_;

  const double origin = release_.value_or(std::numeric_limits<double>::infinity());
  for (const ShiftWatch::Shift& s : watch_->shifts)
    slip.shifts.push_back({s.gear, s.engineTime - origin, s.pitch, s.judgement});
  // Includes taps that never reached a button, as well as those the race turned down.
  slip.refusedShifts = gearUpTaps_ - static_cast<int>(watch_->shifts.size());

  const GameManager* gm = GameManager::GM.Get();
  slip.player.car = setup_.car;
  slip.player.finished = playerCrossing_.has_value();
  slip.rival.finished = rivalCrossing_.has_value();
  if (gm) {
    slip.player.name = gm->playerValues.player_Name;
    slip.rival.name = gm->opponentValues.player_Name;
    // The session's clock values are copied only for a car that has crossed; otherwise the time
    // stays empty and prints as "-" or null.
    if (slip.player.finished) slip.player.time = gm->playerValues.race_Time;
    if (slip.rival.finished) slip.rival.time = gm->opponentValues.race_Time;
    slip.player.topSpeedReadout = gm->playerValues.top_Speed;
    slip.rival.topSpeedReadout = gm->opponentValues.top_Speed;
  }
  if (slip.rival.name.empty()) slip.rival.name = "Rival";
  slip.player.topSpeedKmh = ReadoutToKmh(slip.player.topSpeedReadout);
  slip.rival.topSpeedKmh = ReadoutToKmh(slip.rival.topSpeedReadout);
  if (release_) {
    // Without a release there is no origin to measure from, and both split lists stay empty.
    slip.player.splits = Splits(samples_, false, origin);
    slip.rival.splits = Splits(samples_, true, origin);
  }
  return slip;
}

// ---------------------------------------------------------------- time slip

std::optional<double> TimeSlip::Margin() const {
  // Positive when the player was ahead: 12.50 s for the rival against 12.20 s gives +0.30. Empty
  // if either car did not reach the mark.
  const auto p = player.Quarter(), r = rival.Quarter();
  if (!p || !r) return std::nullopt;
  return *r - *p;
}

namespace {

std::string Seconds(const std::optional<double>& t, int decimals = 3) {
  // The second value fills the nested precision field, so 12.3456 prints as "12.346 s" with three
  // decimals.
  return t ? fmt::format("{:.{}f} s", *t, decimals) : std::string("-");
}

std::string SplitText(const Split& s, bool withSpeed) {
  if (!s.time) return "-";
  std::string text = fmt::format("{:.3f} s", *s.time);
  if (withSpeed && s.speedKmh) text += fmt::format(" @ {:.1f} km/h", *s.speedKmh);
  return text;
}

std::string Ordinal(int n) {
  const char* suffix = n == 1 ? "st" : n == 2 ? "nd" : n == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

// Writes null for a missing value, so the key is there in any case.
nlohmann::json OptionalNumber(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }

// `top_speed` is in km/h and `top_speed_readout` in the game's own units; `time` is the session's
// race clock, while the splits come from the samples.
nlohmann::json RacerJson(const RacerSlip& r) {
  nlohmann::json splits = nlohmann::json::array();
  for (const Split& s : r.splits)
    splits.push_back({{"label", s.label},
                      {"distance_m", s.distance},
                      {"time", OptionalNumber(s.time)},
                      {"speed_kmh", OptionalNumber(s.speedKmh)}});
  return {{"name", r.name},
          {"car", r.car},
          {"finished", r.finished},
          {"time", OptionalNumber(r.time)},
          {"top_speed", r.topSpeedKmh},
          {"top_speed_readout", r.topSpeedReadout},
          {"splits", std::move(splits)}};
}

// Used for single slips and for the balance output alike, so a race has the same fields in both.
nlohmann::json SlipJson(const TimeSlip& s) {
  nlohmann::json shifts = nlohmann::json::array();
  for (const ShiftRecord& r : s.shifts)
    shifts.push_back({{"gear", r.toGear}, {"time", r.time}, {"pitch", r.pitch}, {"judgement", r.judgement}});
  nlohmann::json rival = RacerJson(s.rival);
  rival["slot"] = s.rivalSlot;
  rival["driver_speed"] = s.rivalDriverSpeed;
  rival["pace"] = s.rivalPace;
  rival["jet"] = s.rivalJet;
  // The key exists for a jet only, and is null when the jet never took off.
  if (s.rivalJet) rival["take_off"] = OptionalNumber(s.takeOff);
  return {{"outcome", s.outcome},
          {"decided", s.decided},
          {"level", s.level},
          {"car", s.car},
          {"driver", s.driver},
          {"simulated_seconds", s.simulatedSeconds},
          {"handed_over", s.handedOver},
          {"margin", OptionalNumber(s.Margin())},
          {"launch", {{"perfect", s.perfectLaunch}}},
          {"shifts", std::move(shifts)},
          {"refused_shifts", s.refusedShifts},
          {"player", RacerJson(s.player)},
          {"rival", std::move(rival)}};
}

}  // namespace

std::string TimeSlipJson(const TimeSlip& slip) { return SlipJson(slip).dump(); }

std::string FormatTimeSlip(const TimeSlip& s) {
  std::ostringstream out;
  out << fmt::format("SHIFTLIGHT TIME SLIP  level {}  ({} m strip)\n", s.level, strip::kFinishZ);
  out << fmt::format("  {}: car {}, driver {}\n", s.player.name, s.player.car, s.driver);
  out << fmt::format("  {}: car {}, slot {}, driver speed {:.2f}{}\n", s.rival.name, s.rival.car, s.rivalSlot,
                     s.rivalDriverSpeed, s.rivalJet ? ", jet" : "");
  const auto margin = s.Margin();
  // The verdict comes from the race session and the margin from the nose times. The margin is
  // printed without its sign because the verdict already names the winner.
  std::string verdict = s.outcome == "win" ? "WIN" : "LOSS";
  if (!s.decided) verdict += " (never reached the line)";
  if (margin) verdict += fmt::format(" by {:.3f} s", std::fabs(*margin));
  out << "  Outcome: " << verdict << "\n\n";

  out << fmt::format("  {:<12}{:<30}{}\n", "", s.player.name, s.rival.name);
  // Rows are paired by index, which works because both lists follow the same marks.
  for (std::size_t i = 0; i < s.player.splits.size(); ++i) {
    const Split& p = s.player.splits[i];
    const Split* r = i < s.rival.splits.size() ? &s.rival.splits[i] : nullptr;
    // Speeds appear at two marks only, which keeps the other rows short.
    const bool speed = p.label == "1/8 mile" || p.label == "1/4 mile";
    out << fmt::format("  {:<12}{:<30}{}\n", p.label, SplitText(p, speed), r ? SplitText(*r, speed) : "-");
  }
  out << fmt::format("  {:<12}{:<30}{}\n", "race time", Seconds(s.player.time, 2), Seconds(s.rival.time, 2));
  out << fmt::format("  {:<12}{:<30}{}\n", "top speed", fmt::format("{:.1f} km/h", s.player.topSpeedKmh),
                     fmt::format("{:.1f} km/h", s.rival.topSpeedKmh));
  if (s.rivalJet)
    out << "  The rival is a jet: "
        << (s.takeOff ? fmt::format("took off at {:.2f} s and climbed {:.1f} m; its race time is its time at take-off",
                                    *s.takeOff, s.rivalMaxHeight)
                      : std::string("it never took off"))
        << "\n";
  out << "\n  Launch: " << (s.perfectLaunch ? "perfect" : "not perfect") << "\n";
  out << "  Shifts:";
  if (s.shifts.empty()) out << " none";
  for (const ShiftRecord& r : s.shifts)
    out << fmt::format("\n    into {} at {:.2f} s, revs {:.3f}: {}", Ordinal(r.toGear), r.time, r.pitch, r.judgement);
  if (s.refusedShifts > 0) out << fmt::format("\n    ({} more taps refused)", s.refusedShifts);
  out << fmt::format("\n\n  Simulated {:.2f} s of game time ({}).\n", s.simulatedSeconds,
                     s.handedOver ? "scene start to the hand-over" : "stopped before any hand-over");
  return out.str();
}

// ---------------------------------------------------------------- balance

int BestAffordableCar(const GameplayContent& content, int coins) {
  // Takes the highest affordable index, not the highest price. With prices 0, 500 and 900 and 600
  // coins it gives 1. Car 0 is the answer even when no price fits.
  int best = 0;
  for (std::size_t i = 0; i < content.cars.size(); ++i)
    if (content.cars[i].price <= coins) best = static_cast<int>(i);
  return best;
}

std::vector<BalanceRow> RunBalance(const std::shared_ptr<const GameplayContent>& content,
                                   const std::vector<DriverKind>& drivers,
                                   const std::function<void(const BalanceRow&)>& progress) {
  // Levels run in order, because the coins won in one race decide the car of the next. Coins are
  // compared with the price but not spent here, so each car is weighed against all coins won so
  // far.
  std::vector<BalanceRow> rows;
  for (DriverKind kind : drivers) {
    // One save per driver: the race itself credits the prize of each win.
    sl::MemoryStore store;
    for (int level = 1; level <= LevelTable::kLevelCount; ++level) {
      BalanceRow row;
      row.level = level;
      row.driver = kind;
      row.coinsBefore = SavedProgress(store).Coins();
      const int car = BestAffordableCar(*content, row.coinsBefore);
      HeadlessRace race(content, {.level = level, .car = car, .store = &store, .stopAtOutcome = true});
      auto driver = MakeDriver(kind);
      row.slip = race.Run(*driver);
      // Must come before the row is moved into the list, as the row is empty of its slip
      // afterwards.
      if (progress) progress(row);
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// How late in the race the last upshift falls: at 9 s of a 12 s run the share is 0.75. Returns 0
// when there was no shift or no finish.
double CarBalance::LastShiftShare() const {
  const auto quarter = perfect.player.Quarter();
  if (perfect.shifts.empty() || !quarter || *quarter <= 0) return 0;
  return perfect.shifts.back().time / *quarter;
}

namespace {

// Gives 0 for an empty list; a NaN among the values makes the mean NaN.
double Mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

/// The first level whose boost is `boost`, or 0.
int FirstLevelWithBoost(const GameplayContent& content, float boost) {
  // The tolerance allows for float values that were not stored as exactly the same number.
  for (const LevelInfo& l : content.levels->Levels())
    if (std::fabs(l.difficulty.Boost_Value - boost) < 1e-4f) return l.level;
  return 0;
}

// `band` is filled by runs that hold a gear and stays empty for the others.
struct PlannedRun {
  TimeSlip slip;
  std::optional<double> band;
};

// Steps the race itself instead of calling Run(), so that a run holding a gear can stop as soon as
// the revs have left the band. Such a slip normally has no finish, and only its band is of use.
// With no store given, each run starts from a fresh save.
PlannedRun RunPlanned(const std::shared_ptr<const GameplayContent>& content, int level, int car, DriverPlan plan) {
  HeadlessRace race(content, {.level = level, .car = car, .stopAtOutcome = true});
  PlannedDriver driver(plan);
  while (!race.Done() && !(plan.mistake == DriverPlan::Mistake::hold && driver.BandLeft())) race.Frame(driver);
  PlannedRun run{race.Slip(), driver.BandSeconds()};
  run.slip.driver = driver.Name();
  return run;
}

/// Seconds `slower` lost against `faster` over the 1/4 mile (NaN when either never got there).
double Lost(const TimeSlip& slower, const TimeSlip& faster) {
  // NaN, not 0, keeps a run that never finished from looking like a mistake that cost nothing.
  const auto a = slower.player.Quarter(), b = faster.player.Quarter();
  return a && b ? *a - *b : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

double CarBalance::MeanEarlyCost() const { return Mean(earlyCost); }
double CarBalance::MeanLateCost() const { return Mean(lateCost); }

// Measures each car by changing one thing at a time against its own perfect run. A car with three
// upshifts takes 13 races: one perfect, three for each gear, one bad launch and two for the boost.
std::vector<CarBalance> RunCarBalance(const std::shared_ptr<const GameplayContent>& content,
                                      const std::function<void(const CarBalance&)>& progress) {
  using Mistake = DriverPlan::Mistake;
  // All runs but the boost pair use this one level, so the same boost applies and the differences
  // come from the driving.
  const int level = FirstLevelWithBoost(*content, 0.25f);
  const int low = FirstLevelWithBoost(*content, 0.15f), high = FirstLevelWithBoost(*content, 0.30f);
  // Gear-ups the race accepts: the perfect driver shifts out of gears 1 to this.
  int upshifts = 0;
  std::vector<CarBalance> out;
  for (int car = 0; car < static_cast<int>(content->cars.size()); ++car) {
    CarBalance b;
    b.car = car;
    b.level = level;
    b.perfect = RunPlanned(content, level, car, {}).slip;
    // Counted from this car's perfect run, so the loop covers just the gears it really shifted out
    // of.
    upshifts = static_cast<int>(b.perfect.shifts.size());
    for (int gear = 1; gear <= upshifts; ++gear) {
      const PlannedRun held = RunPlanned(content, level, car, {.fromGear = gear, .mistake = Mistake::hold});
      b.bandSeconds.push_back(held.band.value_or(0));
      b.earlyCost.push_back(
          Lost(RunPlanned(content, level, car, {.fromGear = gear, .mistake = Mistake::early}).slip, b.perfect));
      b.lateCost.push_back(
          Lost(RunPlanned(content, level, car, {.fromGear = gear, .mistake = Mistake::late}).slip, b.perfect));
    }
    b.launchCost = Lost(RunPlanned(content, level, car, {.perfectLaunch = false}).slip, b.perfect);
    b.boostLowLevel = low;
    b.boostHighLevel = high;
    // The low-boost time minus the high-boost time, positive when more boost is faster. The rivals
    // of the two levels may differ, but only the player's times are compared.
    b.boostValue = Lost(RunPlanned(content, low, car, {}).slip, RunPlanned(content, high, car, {}).slip);
    if (progress) progress(b);
    out.push_back(std::move(b));
  }
  return out;
}

// Writes three parts: a table with a row per level, a summary per driver and per chapter, and,
// when car runs are given, the skill table.
std::string FormatBalance(const std::vector<BalanceRow>& rows, const std::vector<CarBalance>& cars) {
  // Drivers are listed in the order they first appear in the rows, which also fixes the order of
  // the columns.
  std::vector<DriverKind> drivers;
  for (const BalanceRow& r : rows)
    if (std::find(drivers.begin(), drivers.end(), r.driver) == drivers.end()) drivers.push_back(r.driver);
  // Null for a race that was not run, so a partial set of rows can be printed as well.
  const auto find = [&](int level, DriverKind d) -> const BalanceRow* {
    for (const BalanceRow& r : rows)
      if (r.level == level && r.driver == d) return &r;
    return nullptr;
  };

  std::ostringstream out;
  out << "Balance: every level with the best car the coins of the earlier wins buy (200 a win, garage prices).\n"
         "margin = the rival's 1/4 mile minus yours (positive: you were ahead); time = your race clock.\n\n";
  out << fmt::format("{:>5} {:<16} {:>4} {:>3} {:>5} {:>4} {:>3}", "level", "rival", "slot", "car", "speed", "pace",
                     "jet");
  for (DriverKind d : drivers)
    out << fmt::format(" | {:<7} {:>3} {:>4} {:>8} {:>6}", DriverName(d), "car", "won", "margin", "time");
  out << "\n";
  for (int level = 1; level <= LevelTable::kLevelCount; ++level) {
    // The rival's columns come from the first driver who raced this level; they depend on the
    // level, not on the driver.
    const BalanceRow* first = nullptr;
    for (DriverKind d : drivers)
      if ((first = find(level, d))) break;
    if (!first) continue;
    const TimeSlip& s = first->slip;
    out << fmt::format("{:>5} {:<16} {:>4} {:>3} {:>5.2f} {:>4.2f} {:>3}", level, s.rival.name.substr(0, 16),
                       s.rivalSlot, s.rival.car, s.rivalDriverSpeed, s.rivalPace, s.rivalJet ? "jet" : "");
    for (DriverKind d : drivers) {
      const BalanceRow* r = find(level, d);
      if (!r) continue;
      const auto m = r->slip.Margin();
      out << fmt::format(" | {:<7} {:>3} {:>4} {:>8} {:>6}", "", r->slip.car, r->slip.outcome == "win" ? "yes" : "no",
                         m ? fmt::format("{:+.2f}", *m) : std::string("-"),
                         r->slip.player.time ? fmt::format("{:.2f}", *r->slip.player.time) : std::string("-"));
    }
    out << "\n";
  }
  out << "\n";
  for (DriverKind d : drivers) {
    // A level from 20 upwards counts in both ranges, so the losses from level 5 include those from
    // level 20.
    int wins = 0, lossesFrom5 = 0, from5 = 0, lossesFrom20 = 0, from20 = 0;
    double longest = 0;
    for (const BalanceRow& r : rows) {
      if (r.driver != d) continue;
      const bool won = r.slip.outcome == "win";
      wins += won ? 1 : 0;
      if (r.level >= 5) {
        ++from5;
        lossesFrom5 += won ? 0 : 1;
      }
      if (r.level >= 20) {
        ++from20;
        lossesFrom20 += won ? 0 : 1;
      }
      if (r.slip.player.time) longest = std::max(longest, *r.slip.player.time);
    }
    out << fmt::format(
        "{}: {} of 30 won; lost {} of {} from level 5 and {} of {} from level 20; longest race {:.2f} s\n",
        DriverName(d), wins, lossesFrom5, from5, lossesFrom20, from20, longest);
  }
  // How the perfect driver's margin runs through each chapter.
  for (int chapter = 0; chapter * 10 < LevelTable::kLevelCount; ++chapter) {
    // Chapter index 1 covers levels 11 to 20. A chapter is left out below unless its first and
    // last level both have a margin.
    const int first = chapter * 10 + 1, last = first + 9;
    const BalanceRow* a = find(first, DriverKind::perfect);
    const BalanceRow* z = find(last, DriverKind::perfect);
    if (!a || !z || !a->slip.Margin() || !z->slip.Margin()) continue;
    // Starting below any number lets a chapter whose margin falls throughout report its smallest
    // fall as a negative rise.
    double growth = -std::numeric_limits<double>::infinity();
    for (int level = first + 1; level <= last; ++level) {
      const BalanceRow* p = find(level - 1, DriverKind::perfect);
      const BalanceRow* q = find(level, DriverKind::perfect);
      if (p && q && p->slip.Margin() && q->slip.Margin())
        growth = std::max(growth, *q->slip.Margin() - *p->slip.Margin());
    }
    out << fmt::format(
        "chapter {} (perfect): margin {:+.2f} s at level {}, {:+.2f} s at level {}; largest rise {:+.2f} s\n",
        chapter + 1, *a->slip.Margin(), first, *z->slip.Margin(), last, growth);
  }
  if (cars.empty()) return out.str();

  // Joins the figures with their signs, for example "+0.12 +0.08", one for each gear shifted out
  // of.
  const auto costs = [](const std::vector<double>& v) {
    std::string text;
    for (double c : v) text += fmt::format("{}{:+.2f}", text.empty() ? "" : " ", c);
    return text;
  };
  out << "\nSkill by car, each figure the difference of two runs (1/4 mile, s): perfect run on level "
      << cars.front().level << "; one shift early or late, per upshift into 2nd, 3rd, ...; no perfect launch; "
      << "boost 0.30 (level " << cars.front().boostHighLevel << ") against 0.15 (level " << cars.front().boostLowLevel
      << "). band = seconds the revs stay in the perfect band of each gear held.\n";
  out << fmt::format("{:>3} {:>7} {:>7} {:>6} {:>6} {:>6}  {:<24} {:<24} {:<24} {:>7} {:>6}\n", "car", "1/4", "trap",
                     "60 ft", "last", "min", "band", "early", "late", "launch", "boost");
  for (const CarBalance& c : cars) {
    const RacerSlip& p = c.perfect.player;
    const Split* sixty = p.splits.empty() ? nullptr : &p.splits.front();
    // The test for an empty list is needed because min_element would then return the end, which
    // must not be read.
    const double minBand = c.bandSeconds.empty() ? 0 : *std::min_element(c.bandSeconds.begin(), c.bandSeconds.end());
    out << fmt::format(
        "{:>3} {:>7} {:>7} {:>6} {:>5.0f}% {:>6.2f}  {:<24} {:<24} {:<24} {:>+7.2f} {:>+6.2f}\n", c.car,
        p.Quarter() ? fmt::format("{:.2f}", *p.Quarter()) : "-",
        p.splits.empty() || !p.splits.back().speedKmh ? "-" : fmt::format("{:.0f}", *p.splits.back().speedKmh),
        sixty && sixty->time ? fmt::format("{:.2f}", *sixty->time) : "-", 100 * c.LastShiftShare(), minBand,
        costs(c.bandSeconds), costs(c.earlyCost), costs(c.lateCost), c.launchCost, c.boostValue);
  }
  out << "last = the last upshift as a share of the race; trap speed in km/h.\n";
  return out.str();
}

// The same data as the text tables, for programs to read, with each race given as a full slip.
std::string BalanceJson(const std::vector<BalanceRow>& rows, double wallSeconds, const std::vector<CarBalance>& cars) {
  nlohmann::json races = nlohmann::json::array();
  double simulated = 0;
  for (const BalanceRow& r : rows) {
    nlohmann::json j = SlipJson(r.slip);
    j["coins_before"] = r.coinsBefore;
    races.push_back(std::move(j));
    simulated += r.slip.simulatedSeconds;
  }
  // The wall time is the one field that differs between runs; it stays out of the races.
  nlohmann::json out{{"races", std::move(races)}, {"simulated_seconds", simulated}, {"wall_seconds", wallSeconds}};
  // The "cars" key is present only when car runs were made.
  if (!cars.empty()) {
    nlohmann::json list = nlohmann::json::array();
    for (const CarBalance& c : cars)
      list.push_back({{"car", c.car},
                      {"level", c.level},
                      {"perfect", SlipJson(c.perfect)},
                      {"last_shift_share", c.LastShiftShare()},
                      {"band_seconds", c.bandSeconds},
                      {"early_shift_cost", c.earlyCost},
                      {"late_shift_cost", c.lateCost},
                      {"mean_early_shift_cost", c.MeanEarlyCost()},
                      {"mean_late_shift_cost", c.MeanLateCost()},
                      {"launch_cost", c.launchCost},
                      {"boost_value", c.boostValue},
                      {"boost_levels", {c.boostLowLevel, c.boostHighLevel}}});
    out["cars"] = std::move(list);
  }
  // The library writes NaN as null, so a cost that could not be measured arrives as null.
  return out.dump();
}

}  // namespace game
