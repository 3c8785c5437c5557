// The strip on the real gameplay scene: the staging tree through a race start, the timing boards
// before and after the finish, the look of each chapter, and props that stay pictures (no physics,
// few objects).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "race/game_manager.h"
#include "race/presentation/car_light_pool.h"
#include "race/presentation/staging_tree.h"
#include "race/presentation/timing_board.h"
#include "race/trigger_system.h"
#include "race/vehicle_menu.h"
#include "scenario/scenario_support.h"
#include "scenes/strip_view.h"
#include "vehicle/vehicle_parent.h"

namespace game {
namespace {

using testing::ShippedContent;

// Fetches the one T in the scene. A wrong count is recorded as a failure but does not stop here:
// with several the first is used, and with none at(0) throws, which ends the test.
template <typename T>
T& Only(sl::Engine& e) {
  const std::vector<T*> all = e.FindObjectsOfType<T>();
  EXPECT_EQ(all.size(), 1u);
  return *all.at(0);
}

// The name alone does not decide: the object must also carry a UIRect, so that a namesake outside
// the interface is passed over. Null when nothing matches, which the caller has to check before
// reading the text.
const sl::Text* CountdownText(sl::Engine& e) {
  for (const sl::GameObject* o : e.Objects())
    if (o->name == "Countdown" && o->GetComponent<sl::UIRect>()) return o->GetComponentInChildren<sl::Text>(true);
  return nullptr;
}

// A null reference counts as zero, so a mesh that is absent and one that holds no instances read
// the same: nothing lit.
std::size_t Lit(const sl::Ref<sl::MeshInstances>& m) { return m ? m->instances.size() : 0; }

// Works out the phase anew on each frame from the countdown text, the race clock and the player's
// position, then compares the tree with that phase's row. Frames that fit no row are skipped, so
// the last loop checks that no phase was missed altogether.
TEST(StagingTree, LightsFollowTheCountdownAndGreenComesOnlyAtTheStart) {
  HeadlessRace race(ShippedContent(), {.level = 2});
  auto driver = MakeDriver(DriverKind::perfect);
  race.Frame(*driver);
  const StagingTree& tree = Only<StagingTree>(race.GetEngine());
  const sl::Text* countdown = CountdownText(race.GetEngine());
  ASSERT_NE(countdown, nullptr);

  // What the tree must show in each phase of the start, as the countdown's digits and the race
  // clock tell the phases apart.
  struct Phase {
    const char* name;
    bool preStage, stage, amber0, amber1, amber2, green;
    bool seen = false;
  };
  // The order matters: the loop below picks rows by index, and the names of rows 1 to 3 are also
  // the digits the countdown text is compared with.
  Phase phases[] = {{"before the countdown", true, false, false, false, false, false},
                    {"3", true, true, true, false, false, false},
                    {"2", true, true, false, true, false, false},
                    {"1", true, true, false, false, true, false},
                    {"started, still at the line", true, true, false, false, false, true},
                    {"started, gone from the line", false, false, false, false, false, true}};
  // Ends once the car has been seen clear of the line. The cap of 900 frames keeps a race that
  // never starts from looping forever; the phases it missed are then reported at the end.
  for (int frame = 0; frame < 900 && !phases[5].seen; ++frame) {
    race.Frame(*driver);
    Phase* p = nullptr;
    if (!TriggerSystem::Timer) {
      // Checked before a phase is chosen, so that it also holds on the frames that the continue
      // below skips.
      ASSERT_FALSE(tree.Lane(0).green || tree.Lane(1).green) << "green before the start, frame " << frame;
      ASSERT_EQ(Lit(tree.litGreen), 0u);
      const std::string& digit = countdown->text;
      for (int i = 1; i <= 3; ++i)
        if (digit == phases[i].name) p = &phases[i];
      // An empty text means "before the countdown" only until the 3 has been seen. After that it
      // fits no row and the frame is skipped.
      if (digit.empty() && !phases[1].seen) p = &phases[0];
      if (!p) continue;  // the frame GO is shown, before the race has consumed the start request
    } else {
      // The player's position splits the started race in two: up to kStartZ the car is still at
      // the line, beyond kStartZ + 1 it is gone. The unit in between is not judged.
      const float z = race.PlayerCar()->transform.Position().z;
      if (z <= strip::kStartZ) {
        p = &phases[4];
      } else if (z > strip::kStartZ + 1) {
        p = &phases[5];
      } else {
        continue;
      }
    }
    p->seen = true;
    const TreeLights& player = tree.Lane(0);
    // Built in the shape the tree reports for a lane, so that one comparison covers all six lights
    // and a failure names the phase and frame.
    const TreeLights want{p->preStage, p->stage, {p->amber0, p->amber1, p->amber2}, p->green};
    ASSERT_EQ(player, want) << p->name << " at frame " << frame;
    if (p != &phases[5]) {  // the rival leaves the line at its own pace
      const TreeLights& rival = tree.Lane(1);
      ASSERT_EQ(rival, want) << "rival lane, " << p->name << " at frame " << frame;
    }
    // The picture: each lit bulb shows on both faces of the tree.
    const std::size_t ambers = (p->amber0 || p->amber1 || p->amber2) ? 2 * StagingTree::kLanes : 0;
    // No row has more than one amber on, so a lit amber means one bulb per lane on each of two
    // faces: with two lanes, 2 * 2 = 4 instances.
    ASSERT_EQ(Lit(tree.litAmber), ambers) << p->name;
    ASSERT_EQ(Lit(tree.litGreen), p->green ? 2u * StagingTree::kLanes : 0u) << p->name;
  }
  for (const Phase& p : phases) EXPECT_TRUE(p.seen) << "never saw: " << p.name;
}

/// "SS.CC" back to seconds.
double Seconds(const std::string& text) { return std::stod(text); }

// Watches both boards through a whole race, then compares their final texts with the time slip.
// While a lane is unfinished, its texts must be empty and none of its segments drawn.
TEST(TimingBoard, BlankUntilTheLaneFinishesThenShowsItsTimeAndSpeed) {
  HeadlessRace race(ShippedContent(), {.level = 3, .car = 4});
  auto driver = MakeDriver(DriverKind::perfect);
  race.Frame(*driver);
  std::vector<TimingBoard*> boards = race.GetEngine().FindObjectsOfType<TimingBoard>();
  ASSERT_EQ(boards.size(), 2u);
  // The search promises no order by lane, so the boards are swapped if needed; from here on the
  // index is the lane.
  if (boards[0]->lane != 0) std::swap(boards[0], boards[1]);
  ASSERT_EQ(boards[0]->lane, 0);
  ASSERT_EQ(boards[1]->lane, 1);

  // These count board checks, not frames: each call below adds two in all, one per board. They
  // prove that both the blank and the finished branch were really reached.
  int blankFrames = 0, laneFrames = 0;
  bool rivalFirstShown = false;
  const TimeSlip slip = race.Run(*driver, [&](HeadlessRace& r) {
    const GameManager* gm = r.Race();
    for (const TimingBoard* b : boards) {
      // The two lanes finish on different flags: GameOver for the player's lane 0, AI_Won for the
      // rival's lane 1.
      const bool finished = b->lane == 0 ? GameManager::GameOver : gm->AI_Won;
      if (!finished) {
        ++blankFrames;
        EXPECT_EQ(b->TimeText(), "");
        EXPECT_EQ(b->SpeedText(), "");
        EXPECT_EQ(Lit(b->segments), 0u);
      } else {
        ++laneFrames;
      }
    }
    // Stays true once set: the rival's board had a time while the player was still racing.
    if (!GameManager::GameOver && !boards[1]->TimeText().empty()) rivalFirstShown = true;
  });
  ASSERT_TRUE(slip.player.finished);
  ASSERT_TRUE(slip.rival.finished) << "the rival should be home before the hand-over";
  EXPECT_GT(blankFrames, 100);
  EXPECT_GT(laneFrames, 0);

  // Each lane's board shows its own racer's results as the race recorded them.
  struct Lane {
    const TimingBoard* board;
    const RacerSlip& racer;
  };
  // Lane keeps a reference to the racer, which is sound because slip outlives the loop.
  for (const Lane& lane : {Lane{boards[0], slip.player}, Lane{boards[1], slip.rival}}) {
    SCOPED_TRACE(lane.board->lane);
    ASSERT_TRUE(lane.racer.time.has_value());
    // The board shows hundredths, so rounding may shift a time by up to 0.005, as when 11.474
    // reads "11.47". The extra 0.0001 allows for floating point; cutting 11.479 down to "11.47"
    // would fail.
    EXPECT_NEAR(Seconds(lane.board->TimeText()), *lane.racer.time, 0.0051);
    EXPECT_EQ(std::stol(lane.board->SpeedText()), std::lround(lane.racer.topSpeedReadout));
    EXPECT_EQ(Lit(lane.board->segments), static_cast<std::size_t>(TimingBoard::SegmentCount(lane.board->TimeText()) +
                                                                  TimingBoard::SegmentCount(lane.board->SpeedText())));
  }
  EXPECT_NE(boards[0]->TimeText(), boards[1]->TimeText()) << "the two lanes' times are not the same race";
  // Compares two truths, so it fails both ways: a loss where the rival's board was not first, and
  // an early rival's board without a loss.
  EXPECT_EQ(slip.outcome == "loss", rivalFirstShown) << "the rival's board lights first exactly when the rival wins";
}

// Runs a race to its end, then overwrites the values the board reads and steps single frames, to
// show that the board does not freeze the figures it first displayed.
TEST(TimingBoard, FollowsItsLanesFiguresChangedAfterTheFinish) {
  HeadlessRace race(ShippedContent(), {.level = 3, .car = 4});
  auto driver = MakeDriver(DriverKind::perfect);
  ASSERT_TRUE(race.Run(*driver).player.finished);
  TimingBoard* board = nullptr;
  for (TimingBoard* b : race.GetEngine().FindObjectsOfType<TimingBoard>())
    if (b->lane == 0) board = b;
  ASSERT_NE(board, nullptr);
  GameManager* gm = race.Race();
  ASSERT_NE(gm, nullptr);
  VehicleMenu* spawner = gm->VM.Get();
  ASSERT_NE(spawner, nullptr);
  ASSERT_FALSE(board->TimeText().empty());

  // Each figure on its own, then the lane no longer finished: the board shows what it is now. The
  // spawner hands the race its top speed every frame; these are above anything the car reached.
  struct Step {
    float time, speed;
    bool finished;
  };
  // After the first, each step changes one field: speed, then time, then the finish flag off and
  // on again. The fourth must blank the board although both figures remain, and the fifth must
  // bring the same figures back.
  for (const Step s : {Step{12.34f, 400, true}, Step{12.34f, 512.6f, true}, Step{9.5f, 512.6f, true},
                       Step{9.5f, 512.6f, false}, Step{9.5f, 512.6f, true}}) {
    // All three values are set before the frame runs, because the board takes them up during a
    // frame.
    gm->playerValues.race_Time = s.time;
    spawner->topSpeed = s.speed;
    GameManager::GameOver = s.finished;
    race.Frame(*driver);
    // The expected texts come from the board's own formatting functions, so this loop tests that
    // the figures are current, not how they are written.
    const std::string time = s.finished ? TimingBoard::ElapsedText(s.time) : "";
    const std::string speed = s.finished ? TimingBoard::SpeedReadout(s.speed) : "";
    EXPECT_EQ(board->TimeText(), time) << s.time;
    EXPECT_EQ(board->SpeedText(), speed) << s.speed;
    EXPECT_EQ(Lit(board->segments),
              static_cast<std::size_t>(TimingBoard::SegmentCount(time) + TimingBoard::SegmentCount(speed)));
  }
}

TEST(TimingBoard, DigitsHaveTheirSevenSegmentShapes) {
  struct Case {
    std::string text;
    int segments;
  };
  // Segments add up over the characters: "10.47" is 2 for the 1, 6 for the 0, 1 for the point, 4
  // for the 4 and 3 for the 7, 16 in all. A space adds none, so "7 " stays at 3.
  const Case cases[] = {{"8", 7}, {"1", 2}, {"10.47", 2 + 6 + 1 + 4 + 3}, {"", 0}, {"7 ", 3}};
  sl::HeadlessRuntime run;
  // Makes a new object on each call, so every text starts from an empty mesh and its count is not
  // mixed with the one before.
  const auto instances = [&run] { return run.GetEngine().CreateObject("Digits")->AddComponent<sl::MeshInstances>(); };
  for (const Case& c : cases) {
    EXPECT_EQ(TimingBoard::SegmentCount(c.text), c.segments) << c.text;
    sl::MeshInstances& m = *instances();
    TimingBoard::AddText(m, c.text, {0, 0, 0}, 1);
    EXPECT_EQ(static_cast<int>(m.instances.size()), c.segments) << c.text;
  }
  // An 8 fills its cell: its segments reach from the bottom to the top and across the width.
  sl::MeshInstances& eight = *instances();
  // The position is the lower left corner of the text and the last argument its height. From (1,
  // 2) at height 1 the digit must span 2 to 3 upwards and 1 to 1.55 across.
  TimingBoard::AddText(eight, "8", {1, 2, 0}, 1);
  float low = 1e9f, high = -1e9f, left = 1e9f, right = -1e9f;
  for (const auto& i : eight.instances) {
    // An instance's position is its centre, so its edges lie half its scale to either side.
    low = std::min(low, i.position.y - i.scale.y * 0.5f);
    high = std::max(high, i.position.y + i.scale.y * 0.5f);
    left = std::min(left, i.position.x - i.scale.x * 0.5f);
    right = std::max(right, i.position.x + i.scale.x * 0.5f);
  }
  EXPECT_NEAR(low, 2, 1e-4);
  EXPECT_NEAR(high, 3, 1e-4);
  EXPECT_NEAR(left, 1, 1e-4);
  EXPECT_NEAR(right, 1.55, 1e-4);

  // Whole seconds are padded to two digits and the fraction kept to two: 9.5 gives "09.50", and
  // 7.004 gives "07.00".
  const std::pair<float, const char*> times[] = {{11.47f, "11.47"}, {9.5f, "09.50"}, {7.004f, "07.00"}};
  for (auto [t, text] : times) EXPECT_EQ(TimingBoard::ElapsedText(t), text) << t;
}

TEST(StripLook, EachChapterHasItsLookAndAnUnknownOneThePlainDay) {
  struct Case {
    int level;  // 0: outside the level table
    StripLook look;
  };
  // Levels 10 and 11 sit on either side of a change of chapter. The sky comparisons after the loop
  // use positions in this list, so a case added in the middle would shift them.
  const Case cases[] = {{1, StripLook::BackStreets}, {10, StripLook::BackStreets}, {11, StripLook::NightHighway},
                        {21, StripLook::Airfield},   {30, StripLook::Airfield},    {0, StripLook::Plain}};
  std::vector<sl::Color> horizons;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const LevelInfo* level = ShippedContent()->levels->Level(c.level);
    // A level outside the table gives null, which is turned into an empty chapter name and so into
    // the plain look.
    EXPECT_EQ(StripLookForChapter(level ? level->chapter : ""), c.look);
    HeadlessRace race(ShippedContent(), {.level = c.level});
    testing::IdleHands hands;
    race.Frame(hands);
    // Must come before the expected look is created: that adds a second SceneLook to the same
    // engine, and Only would then report two.
    const sl::SceneLook& inScene = Only<sl::SceneLook>(race.GetEngine());
    sl::SceneLook& want = *race.GetEngine().CreateObject("Expected Look")->AddComponent<sl::SceneLook>();
    ApplyStripLook(c.look, want);
    EXPECT_EQ(inScene.skyHorizon, want.skyHorizon);
    EXPECT_EQ(inScene.skyZenith, want.skyZenith);
    EXPECT_EQ(inScene.sunColor, want.sunColor);
    EXPECT_EQ(inScene.fogStart, want.fogStart);
    horizons.push_back(inScene.skyHorizon);
  }
  // Dusk, night and day are not the same sky.
  EXPECT_NE(horizons[0], horizons[2]);
  // Positions 0, 2, 3 and 5 are levels 1, 11, 21 and 0, one for each look.
  EXPECT_NE(horizons[2], horizons[3]);
  EXPECT_NE(horizons[0], horizons[3]);
  EXPECT_NE(horizons[0], horizons[5]);

  // Two of these contain a real chapter name with words before or after it, so only a match on the
  // whole name passes.
  for (const char* unknown : {"", "Chapter 4: The Moon", "Back Streets at night", "Chapter 1 Back Streets"})
    EXPECT_EQ(StripLookForChapter(unknown), StripLook::Plain) << unknown;
  EXPECT_EQ(StripLookForChapter("Back Streets"), StripLook::BackStreets);
}

// Drives the same race watched and unwatched. Watched, each car must have a pool of light ahead of
// it; unwatched, the pool object exists but holds no instances.
TEST(CarLightPool, AtNightEachCarLightsTheRoadAheadOfItWhileWatched) {
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched);
    HeadlessRace race(ShippedContent(), {.level = 12});
    auto driver = MakeDriver(DriverKind::perfect);
    race.Frame(*driver);
    race.GetEngine().SetWatched(watched);
    const CarLightPool& pool = Only<CarLightPool>(race.GetEngine());
    // Gives the cars time to get well down the strip, with a cap of 900 frames; the check after it
    // tells a car that never got there from a fault in the lights.
    for (int i = 0; i < 900 && race.PlayerCar()->transform.Position().z < 60; ++i) race.Frame(*driver);
    ASSERT_GE(race.PlayerCar()->transform.Position().z, 60) << "the race is under way";
    if (!watched) {
      EXPECT_EQ(Lit(pool.pools), 0u) << "nobody looks: nothing to place";
      continue;
    }
    ASSERT_EQ(Lit(pool.pools), 2u);
    for (const sl::GameObject* car : {race.PlayerCar(), race.RivalCar()}) {
      const sl::Vector3 c = car->transform.Position();
      bool ahead = false;
      // One matching pool is enough: within 0.5 of the car sideways, within 0.5 of the point
      // pool.ahead in front of it, and below 0.05 in height, so flat on the road. A car at z 60
      // needs one near 60 + pool.ahead.
      for (const auto& p : pool.pools->instances)
        ahead = ahead || (std::fabs(p.position.x - c.x) < 0.5f && std::fabs(p.position.z - (c.z + pool.ahead)) < 0.5f &&
                          p.position.y < 0.05f);
      EXPECT_TRUE(ahead) << car->name << " at z " << c.z;
    }
  }
  // Only the night has headlamp pools.
  for (int level : {2, 22}) {
    // In the other looks the component itself must be absent, not merely empty.
    HeadlessRace race(ShippedContent(), {.level = level});
    testing::IdleHands hands;
    race.Frame(hands);
    EXPECT_TRUE(race.GetEngine().FindObjectsOfType<CarLightPool>().empty()) << level;
  }
}

// Searches up through the parents, so a collider or body on a part deep inside a car counts as the
// car's.
bool InCar(const sl::GameObject& o) { return o.GetComponentInParent<VehicleParent>() != nullptr; }

TEST(StripProps, AddNoPhysicsAndFewObjectsInEveryLook) {
  // The strip's colliders, exactly as the race's results were measured on.
  struct Body {
    const char* name;
    sl::Vector3 position;
  };
  // The two side walls share a name, so a body is identified by name and position together.
  const Body expected[] = {{"Road", {0, -0.5f, 330}},
                           {"Side Wall", {-7.5f, 0.5f, 330}},
                           {"Side Wall", {7.5f, 0.5f, 330}},
                           {"Barrier", {0, 1.5f, strip::kBarrierZ + 0.5f}},
                           {"Finish Line", {0, 15, strip::kFinishZ + 0.5f}},
                           {"Jet Take-off Zone", {strip::kRivalLaneX, 1.5f, strip::kTakeOffZ}}};
  // One level for each look, with 0 outside the level table for the plain one.
  for (int level : {1, 11, 21, 0}) {
    SCOPED_TRACE(level);
    HeadlessRace race(ShippedContent(), {.level = level});
    testing::IdleHands hands;
    race.Frame(hands);
    sl::Engine& e = race.GetEngine();
    std::vector<const sl::Collider*> colliders;
    for (const sl::Collider* c : e.FindObjectsOfType<sl::Collider>())
      if (!InCar(c->gameObject)) colliders.push_back(c);
    // The count closes the list: the loop below finds each expected body, but only the count would
    // show an extra collider brought in by a prop.
    ASSERT_EQ(colliders.size(), std::size(expected));
    for (const Body& b : expected) {
      bool found = false;
      for (const sl::Collider* c : colliders)
        found = found || (c->gameObject.name == b.name && (c->transform.Position() - b.position).Magnitude() < 1e-4f);
      EXPECT_TRUE(found) << b.name;
    }
    for (const sl::Rigidbody* rb : e.FindObjectsOfType<sl::Rigidbody>())
      EXPECT_TRUE(InCar(rb->gameObject)) << rb->gameObject.name;

    // The props are many copies in few objects: under 80 objects however many copies they hold.
    const sl::GameObject* props = e.Find("Strip Props");
    ASSERT_NE(props, nullptr);
    std::size_t objects = 0, copies = 0;
    for (const sl::GameObject* o : e.Objects())
      if (o->transform.IsChildOf(props->transform)) {
        ++objects;
        // Objects without instances still count as objects but add no copies, so plain grouping
        // nodes make the ratio below harder to meet.
        if (const auto* m = o->GetComponent<sl::MeshInstances>()) copies += m->instances.size();
        EXPECT_EQ(o->GetComponent<sl::Collider>(), nullptr) << o->name;
      }
    EXPECT_LT(objects, 80u);
    // Asks for more than four copies per object on average: 50 objects would need over 200 copies.
    EXPECT_GT(copies, 4 * objects) << "repeated props are instances, not objects";
  }
}

}  // namespace
}  // namespace game
