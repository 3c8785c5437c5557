// The garage as the menu scene builds it (BuildGarageView), headless over a memory store.

#include "progression/garage/car_selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/analytics/analytics_clients.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "platform/ui/ui.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "scenes/gameplay_scene.h"
#include "scenes/menu_views.h"
#include "scenes/scene_pictures.h"
#include "services/analytics.h"

namespace game {
namespace {

// The runtime steps by this value and Seconds() divides by it, so simulated time and frame counts
// agree: 0.3 seconds come to 18 frames.
constexpr float kFrame = 1.0f / 60.0f;

/// Both analytics clients, recording the names they get.
struct EventRecorder : sl::analytics::CustomEventClient, sl::analytics::ProgressionClient {
  // Both overloads append to this one list, so a test can compare the names and the order of
  // events across the two clients with a single vector.
  std::vector<std::string> events;
  void LogEvent(std::string_view name) override { events.emplace_back(name); }
  void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) override {
    // A call with a parameter is flattened to name/parameter=value, which keeps it distinct from a
    // plain event of the same name.
    events.push_back(std::string(name) + "/" + std::string(parameter) + "=" + std::string(value));
  }
};

/// The menu controller as the garage sees it: what was asked of it.
class RecordingMenu : public MenuNavigation {
 public:
  int toTrackSelection = 0;
  std::vector<std::string> coinTexts;
  void CarSelectPanel_To_TrackSelection() override { ++toTrackSelection; }
  void TrackSelection_To_GamePlay(int /*levelIndex*/) override {}
  void SetCoinTexts(const std::string& text) override { coinTexts.push_back(text); }
};

// The content is loaded on the first call and then shared by the tests in this program. It is
// const, so a test that needs fewer cars has to work on a copy, as Open() does.
const GameplayContent& Content() {
  static const GameplayContent content = GameplayContent::Load(SL_ASSET_DIR);
  return content;
}

/// A "Menu" scene holding only the garage, opened as the menu's transitions open it.
class Garage : public ::testing::Test {
 protected:
  // Car_Index is static and outlives the fixture, so it is reset here and again in TearDown;
  // otherwise a car picked in one test would show up in the next. The recorder is passed twice
  // because it plays both analytics clients.
  void SetUp() override {
    sl::debug::SetEchoToStderr(false);
    GameManager::Car_Index = 0;
    engine().SetStore(&store);
    engine().AddSystem<Analytics>(events, events);
    UseGamePictures(engine());
  }
  void TearDown() override {
    GameManager::Car_Index = 0;
    sl::debug::SetEchoToStderr(true);
  }

  sl::Engine& engine() { return run.GetEngine(); }
  // Builds a new SavedProgress over the same store on each call, so a test can set coins before
  // Open() and look at the balance again after a purchase.
  SavedProgress progress() { return SavedProgress(store); }

  /// Loads the scene (again) and runs until the garage has started.
  void Open(int carCount = GameplayContent::kCarCount) {
    // Copied so that the resize shortens only this test's list of cars. It has to be a member,
    // because the scene builder below reads it when the scene loads, not when it is registered.
    content = Content();
    content.cars.resize(static_cast<std::size_t>(carCount));
    // On a second call the scene is already registered, so it is only loaded again. The builder
    // then replaces view and menu, and garage must be fetched anew; pointers taken before the
    // reload belong to the old scene.
    if (engine().HasScene("Menu")) {
      engine().LoadScene("Menu");
      run.RunFrames(2);
      garage = view.garage;
      return;
    }
    // The builder captures this and runs at each load, so it may use fixture members only, not
    // locals of Open().
    engine().RegisterScene("Menu", 0, [this](sl::Engine& e) {
      sl::GameObject* canvas = e.CreateObject("Canvas");
      canvas->AddComponent<sl::Canvas>();
      menu = e.CreateObject("MainMenuController")->AddComponent<RecordingMenu>();
      view = BuildGarageView(e, canvas, content, menu);
      view.panel->SetActive(true);
      view.environment->SetActive(true);
    });
    engine().LoadScene("Menu");
    run.RunFrames(2);  // loaded at the end of the first frame, started in the second
    garage = view.garage;
  }

  // Adding 0.5 rounds to the nearest frame instead of truncating: 0.28 seconds are 16.8 frames and
  // run as 17, 0.32 are 19.2 and run as 19.
  void Seconds(float s) { run.RunFrames(static_cast<std::int64_t>(s / kFrame + 0.5f)); }

  // What the player sees of the car in view.
  bool OverlayHidden() const { return Overlay().color.a == 0; }
  // The overlay is the Image on the select button's own object, not a separate child.
  const sl::Image& Overlay() const { return *garage->SelectCar_Btn->gameObject.GetComponent<sl::Image>(); }
  // Relies on the price being the first child of the select button; putting another child before
  // it would make these checks read the wrong object.
  const sl::GameObject& PriceLabel() const { return garage->SelectCar_Btn->transform.Children().front()->gameObject; }
  // The status is shown as a picture, so this returns a sprite name and not a text.
  std::string Status() const { return garage->BottomText->sprite; }
  // The garage object itself slides to bring a car into view: car i is centred when x is -Distance
  // times i.
  float PlatformX() const { return garage->transform.LocalPosition().x; }
  /// 'A' for each car the garage lets the player race, 'L' for each locked one.
  std::string Availability() const {
    std::string out;
    for (int i = 0; i < static_cast<int>(garage->Cars.size()); ++i) out += garage->IsAvailable(i) ? 'A' : 'L';
    return out;
  }
  // Reads the full shared content rather than the shortened copy. Shortening removes cars from the
  // end, so the indices of the remaining ones still match.
  int Price(int car) const { return Content().cars[static_cast<std::size_t>(car)].price; }

  sl::HeadlessRuntime run{kFrame};
  sl::MemoryStore store;
  EventRecorder events;
  // Captures from the fixture's construction on, so lines logged while the scene opens are
  // included and stay visible for the rest of the test.
  sl::debug::LogCapture log;
  GameplayContent content;
  GarageView view;
  RecordingMenu* menu = nullptr;
  Car_Selection* garage = nullptr;
};

TEST_F(Garage, FreshInstallOpensOnCarZeroAndGrowsItsBarsInOneSecond) {
  Open();
  const CarSpec& car0 = Content().cars[0];
  // With a top speed of zero the halfway check would pass without any bar moving, so the test
  // stops here in that case.
  ASSERT_GT(car0.topSpeed, 0);
  EXPECT_EQ(garage->CurretIndex, 0);
  EXPECT_FALSE(garage->isLocked);
  EXPECT_EQ(Status(), "garage_available");
  EXPECT_TRUE(OverlayHidden());
  EXPECT_FALSE(PriceLabel().ActiveSelf());
  EXPECT_EQ(view.coins->text, "0");
  EXPECT_EQ(garage->totalCoins.Get(), view.coins);
  EXPECT_FALSE(garage->Previous_Btn->interactable);
  EXPECT_TRUE(garage->Next_Btn->interactable);

  // This runs 29 frames and the later call 31, together the 60 frames of one second. The tolerance
  // of 0.02 is slightly more than a full bar grows in one frame, about 0.017.
  Seconds(0.5f - kFrame);  // half a second after the first frame's step
  EXPECT_NEAR(garage->_topSpeed->FillAmount(), car0.topSpeed * 0.5f, 0.02f);
  EXPECT_NEAR(garage->_handling->FillAmount(), car0.handling * 0.5f, 0.02f);
  EXPECT_NEAR(garage->_acceleration->FillAmount(), car0.acceleration * 0.5f, 0.02f);
  Seconds(0.5f + kFrame);
  EXPECT_FLOAT_EQ(garage->_topSpeed->FillAmount(), car0.topSpeed);
  EXPECT_FLOAT_EQ(garage->_handling->FillAmount(), car0.handling);
  EXPECT_FLOAT_EQ(garage->_acceleration->FillAmount(), car0.acceleration);
  EXPECT_FALSE(garage->isLerping);

  // Car 1 is locked and wears its price.
  garage->Next_Car();
  // No frame has run since the press, so the line must be logged by the call itself and not at the
  // end of the slide.
  EXPECT_TRUE(log.Contains("current Car index 1"));
  Seconds(0.3f);
  EXPECT_EQ(garage->CurretIndex, 1);
  EXPECT_FLOAT_EQ(PlatformX(), -garage->Distance);
  EXPECT_TRUE(garage->isLocked);
  EXPECT_EQ(Status(), "garage_locked");
  EXPECT_EQ(Overlay().color.r, 255);
  EXPECT_EQ(Overlay().color.a, 171);
  EXPECT_TRUE(PriceLabel().ActiveSelf());
  EXPECT_EQ(PriceLabel().GetComponent<sl::Text>()->text, std::to_string(Price(1)));
  // The status widget is resized along with its picture; the locked picture uses entry 1 of the
  // size list.
  EXPECT_EQ(garage->BottomText->gameObject.GetComponent<sl::UIRect>()->sizeDelta.x, garage->carCurrentStatusSize[1].x);
  // The bars glide from car 0's values to car 1's.
  EXPECT_FLOAT_EQ(garage->_initialTopSpeedFillAmount, car0.topSpeed);
  EXPECT_FLOAT_EQ(garage->_finalTopSpeedFillAmount, Content().cars[1].topSpeed);
  // Browsing on its own neither reports an event nor touches the saved cars.
  EXPECT_TRUE(events.events.empty());
  EXPECT_FALSE(store.HasKey(keys::CarSaved));
}

struct OpeningCase {
  const char* name;
  int cars;           // "Cars"; -1: absent
  const char* saved;  // "carSaved"; nullptr: absent
  int carCount;       // cars on the platform
  int opensOn;
  // One letter per car on the platform, so the length must equal carCount.
  const char* availability;
  // GoogleTest calls this to print the parameter, so a failure shows the case name instead of raw
  // bytes.
  friend void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
};

class GarageOpening : public Garage, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(GarageOpening, ReadsOwnershipFromTheStore) {
  const OpeningCase& c = GetParam();
  // The keys are written only when the case has them, so an absent key stays distinct from a
  // stored zero or an empty string.
  if (c.cars >= 0) store.SetInt(keys::Cars, c.cars);
  if (c.saved) store.SetString(keys::CarSaved, c.saved);
  Open(c.carCount);
  EXPECT_EQ(garage->CurretIndex, c.opensOn);
  EXPECT_FLOAT_EQ(PlatformX(), -garage->Distance * static_cast<float>(c.opensOn));
  EXPECT_EQ(Availability(), c.availability);
  const bool openOnAvailable = c.availability[c.opensOn] == 'A';
  EXPECT_EQ(garage->isLocked, !openOnAvailable);
  // The lock flag and the overlay are compared with the letter of the opening car, so the three
  // views of ownership cannot drift apart.
  EXPECT_EQ(OverlayHidden(), openOnAvailable);
  // Every character of the saved string is logged, corrupt ones too, in order.
  const std::string saved = c.saved ? c.saved : "0";
  std::vector<std::string> logged;
  // Only lines of exactly one character are collected, which separates the logged characters of
  // the save from the other messages. An absent save counts as "0" and gives one line, an empty
  // one gives none.
  for (const std::string& line : log.Lines())
    if (line.size() == 1) logged.push_back(line);
  // Asserted rather than expected, because the loop below indexes logged by positions of saved.
  ASSERT_EQ(logged.size(), saved.size());
  for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(logged[i], std::string(1, saved[i]));
  // Opening the garage writes nothing.
  EXPECT_EQ(store.HasKey(keys::Cars), c.cars >= 0);
  EXPECT_EQ(store.HasKey(keys::CarSaved), c.saved != nullptr);
}

// Cars are available by count or by a digit in the saved string. With a count of 2 and "037", cars
// 0 and 1 come from the count and 3 and 7 from the digits. The opening car follows the count
// alone: 2 opens on index 1, and digits do not move it.
INSTANTIATE_TEST_SUITE_P(Saves, GarageOpening,
                         ::testing::Values(OpeningCase{"fresh_install", -1, nullptr, 10, 0, "ALLLLLLLLL"},
                                           OpeningCase{"all_cars_by_count", 10, nullptr, 10, 9, "AAAAAAAAAA"},
                                           OpeningCase{"three_by_count", 3, nullptr, 10, 2, "AAALLLLLLL"},
                                           OpeningCase{"bought_037", -1, "037", 10, 0, "ALLALLLALL"},
                                           OpeningCase{"bought_037_whatever_the_count", 2, "037", 10, 1, "AALALLLALL"},
                                           OpeningCase{"letter_between_digits", -1, "0x3", 10, 0, "ALLALLLLLL"},
                                           OpeningCase{"letter_at_the_end", -1, "09a", 10, 0, "ALLLLLLLLA"},
                                           OpeningCase{"digit_beyond_the_cars", -1, "072", 4, 0, "ALAL"},
                                           OpeningCase{"empty_string", -1, "", 10, 0, "ALLLLLLLLL"},
                                           // A count below 1 still leaves car 0 available; one above the platform
                                           // opens on its last car.
                                           OpeningCase{"count_zero", 0, nullptr, 10, 0, "ALLLLLLLLL"},
                                           OpeningCase{"count_beyond_the_cars", 50, nullptr, 10, 9, "AAAAAAAAAA"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Garage, ArrowsFollowTheEnds) {
  store.SetInt(keys::Cars, 10);
  Open();
  // Opened on the last car: the right arrow is off, the left one was turned on on the way.
  EXPECT_FALSE(garage->Next_Btn->interactable);
  EXPECT_TRUE(garage->Previous_Btn->interactable);
  garage->Previous_Car();
  Seconds(0.3f);
  EXPECT_EQ(garage->CurretIndex, 8);
  // Car 8 has a neighbour on both sides, so leaving the last car must turn the right arrow on
  // again.
  EXPECT_TRUE(garage->Next_Btn->interactable);
  EXPECT_TRUE(garage->Previous_Btn->interactable);
}

struct BrowseCase {
  const char* name;
  int cars;            // "Cars"
  const char* first;   // "next" or "previous"
  const char* second;  // "next" or "previous"
  float gap;           // seconds between the presses
  int endsOn;
  friend void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }
};

class GarageBrowsing : public Garage, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(GarageBrowsing, OnePressPerTransition) {
  const BrowseCase& c = GetParam();
  store.SetInt(keys::Cars, c.cars);
  Open();
  const int start = garage->CurretIndex;
  // Anything other than "next" is taken as previous, so a misspelt case would silently browse to
  // the left.
  const auto press = [&](const char* which) {
    if (std::string(which) == "next")
      garage->Next_Car();
    else
      garage->Previous_Car();
  };
  press(c.first);
  // The gaps of 0.28 and 0.32 seconds become 17 and 19 frames, which brackets the end of the lock
  // closely from both sides.
  Seconds(c.gap);
  press(c.second);
  Seconds(0.5f);
  EXPECT_EQ(garage->CurretIndex, c.endsOn) << "from " << start;
  EXPECT_FLOAT_EQ(PlatformX(), -garage->Distance * static_cast<float>(c.endsOn));
}

// In back_within_the_lock a count of 4 opens on car 3, the first press moves to 2 and the second
// is dropped, so browsing ends on 2 and not back on 3.
INSTANTIATE_TEST_SUITE_P(Presses, GarageBrowsing,
                         ::testing::Values(BrowseCase{"twice_within_the_lock", 1, "next", "next", 0.1f, 1},
                                           BrowseCase{"just_before_the_lock_ends", 1, "next", "next", 0.28f, 1},
                                           BrowseCase{"after_the_lock", 1, "next", "next", 0.32f, 2},
                                           BrowseCase{"back_within_the_lock", 4, "previous", "next", 0.1f, 2},
                                           // A press at either end moves nothing but still locks browsing.
                                           BrowseCase{"left_end_locks_too", 1, "previous", "next", 0.1f, 0},
                                           BrowseCase{"right_end_locks_too", 10, "next", "previous", 0.1f, 9}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Garage, ArrowKeysBrowseThroughTheButtons) {
  Open();
  // Key taps are scheduled for coming frames and take effect only once Seconds() runs them. The
  // second tap follows three frames after the first, well inside the lock.
  run.TapKey(run.Frame() + 1, sl::Key::RightArrow);
  run.TapKey(run.Frame() + 4, sl::Key::RightArrow);  // inside the lock: ignored
  Seconds(0.5f);
  EXPECT_EQ(garage->CurretIndex, 1);
  run.TapKey(run.Frame() + 1, sl::Key::LeftArrow);
  Seconds(0.5f);
  EXPECT_EQ(garage->CurretIndex, 0);
}

TEST_F(Garage, SelectingAnAvailableCarHandsItToTheRace) {
  store.SetInt(keys::Cars, 3);
  Open();
  ASSERT_EQ(garage->CurretIndex, 2);
  // Through the select button, as the player does.
  run.TapKey(run.Frame() + 1, sl::Key::Return);
  run.RunFrames(3);
  EXPECT_EQ(GameManager::Car_Index, 2);
  EXPECT_EQ(menu->toTrackSelection, 1);
  EXPECT_EQ(events.events, std::vector<std::string>{"MainMenu:CarSelected"});
  EXPECT_TRUE(log.Contains("CurretIndex : 2"));
  EXPECT_FALSE(store.HasKey(keys::CarSaved));
  // The true argument lets the search reach inactive children; the purchase dialog is expected to
  // be one here, since an owned car needs no purchase.
  EXPECT_FALSE(view.panel->GetComponentInChildren<sl::Modal>(true)->gameObject.ActiveSelf());
}

TEST_F(Garage, BuyingACarThatCostsTheWholeBalance) {
  // A balance equal to the price is the lowest one that can buy. It is stored before Open() so
  // that the coin label already shows it.
  progress().SetCoins(Price(1));
  Open();
  EXPECT_EQ(view.coins->text, std::to_string(Price(1)));
  garage->Next_Car();
  Seconds(0.3f);
  // For a locked car that the coins cover, selecting only opens the dialog; the race car and the
  // track selection stay untouched until the purchase is confirmed.
  garage->Select_Car();
  ASSERT_TRUE(garage->buyCarFromCoins->ActiveSelf());
  EXPECT_EQ(events.events, std::vector<std::string>{"MainMenu:Coins Buy"});
  EXPECT_EQ(menu->toTrackSelection, 0);
  EXPECT_EQ(GameManager::Car_Index, 0);

  garage->yesBuyCarFromCoins();
  EXPECT_EQ(progress().Coins(), 0);
  // No car was saved before, which counts as "0", so buying car 1 writes that default digit
  // together with the new one.
  EXPECT_EQ(store.GetString(keys::CarSaved), "01");
  EXPECT_FALSE(garage->buyCarFromCoins->ActiveSelf());
  EXPECT_FALSE(garage->isLocked);
  EXPECT_TRUE(OverlayHidden());
  EXPECT_FALSE(PriceLabel().ActiveSelf());
  EXPECT_EQ(Status(), "garage_available");
  EXPECT_TRUE(garage->Cars[1]->CompareTag("bought"));
  EXPECT_EQ(view.coins->text, "0");
  EXPECT_TRUE(log.Contains("Total Coins: 0"));
  // The menu is told the new balance once, so that coin texts outside the garage can follow.
  EXPECT_EQ(menu->coinTexts, std::vector<std::string>{"0"});

  // The bought car races, and stays bought when the menu scene loads again.
  garage->Select_Car();
  EXPECT_EQ(GameManager::Car_Index, 1);
  EXPECT_EQ(menu->toTrackSelection, 1);
  // Loads the scene a second time over the same store, so car 1 can be available only through what
  // the purchase saved.
  Open();
  EXPECT_EQ(Availability(), "AALLLLLLLL");
}

TEST_F(Garage, ASecondPurchaseAppendsItsDigit) {
  store.SetString(keys::CarSaved, "03");
  // Five coins over the price show that exactly the price is taken and not the whole balance.
  progress().SetCoins(Price(7) + 5);
  Open();
  // Each press needs its own wait, because one made inside the lock is dropped and the loop would
  // end short of car 7.
  for (int i = 0; i < 7; ++i) {
    garage->Next_Car();
    Seconds(0.3f);
  }
  ASSERT_EQ(garage->CurretIndex, 7);
  garage->Select_Car();
  garage->yesBuyCarFromCoins();
  EXPECT_EQ(store.GetString(keys::CarSaved), "037");
  EXPECT_EQ(progress().Coins(), 5);
}

TEST_F(Garage, DecliningThePurchaseStoresNothing) {
  // Three times the price rules out a lack of coins as the reason why the car stays locked.
  progress().SetCoins(Price(1) * 3);
  Open();
  garage->Next_Car();
  Seconds(0.3f);
  garage->Select_Car();
  ASSERT_TRUE(garage->buyCarFromCoins->ActiveSelf());
  garage->noDontBuyFromCoin();
  EXPECT_FALSE(garage->buyCarFromCoins->ActiveSelf());
  EXPECT_TRUE(garage->isLocked);
  EXPECT_EQ(progress().Coins(), Price(1) * 3);
  EXPECT_FALSE(store.HasKey(keys::CarSaved));
}

TEST_F(Garage, ALockedCarTheCoinsDoNotCoverStaysLocked) {
  // One coin short, the closest balance below the exact price that the purchase test accepts.
  progress().SetCoins(Price(1) - 1);
  Open();
  garage->Next_Car();
  Seconds(0.3f);
  garage->Select_Car();
  EXPECT_FALSE(garage->buyCarFromCoins->ActiveSelf());
  EXPECT_TRUE(garage->isLocked);
  EXPECT_TRUE(events.events.empty());
  EXPECT_EQ(menu->toTrackSelection, 0);
  EXPECT_EQ(GameManager::Car_Index, 0);
  EXPECT_EQ(progress().Coins(), Price(1) - 1);
  EXPECT_FALSE(store.HasKey(keys::CarSaved));
  // The index is logged even when the selection is refused, which proves that the call reached the
  // garage and was not lost.
  EXPECT_TRUE(log.Contains("CurretIndex : 1"));
}

TEST_F(Garage, UnlockNextCarUnlocksEveryCarByCount) {
  Open();
  garage->UnlockNextCar();
  // The unlock is stored as a count covering the ten cars, at once and before any frame runs; the
  // string of bought cars is not used for it.
  EXPECT_EQ(store.GetInt(keys::Cars), 10);
  Seconds(0.3f);
  EXPECT_EQ(garage->CurretIndex, 1);
  EXPECT_FALSE(garage->isLocked);
  EXPECT_EQ(Availability(), "AAAAAAAAAA");
  EXPECT_FALSE(log.Contains("current Car index 1"));
}

TEST_F(Garage, QuickBrowseMovesAtOnceWithoutALogLine) {
  Open();
  garage->Next_Car_NN();
  // Two frames are enough here, while the tests with the ordinary arrows wait 18 for the platform
  // to arrive.
  run.RunFrames(2);
  EXPECT_EQ(garage->CurretIndex, 1);
  EXPECT_FLOAT_EQ(PlatformX(), -garage->Distance);
  EXPECT_TRUE(garage->isLocked);
  // Matches part of a line, so a message with any index would be caught, not just the one for car
  // 1.
  EXPECT_FALSE(log.ContainsFragment("current Car index"));
  garage->Next_Car_NN();  // still inside the lock
  Seconds(0.3f);
  EXPECT_EQ(garage->CurretIndex, 1);
}

TEST_F(Garage, EveryPictureItNamesDraws) {
  Open();
  EXPECT_EQ(UnknownPictures(engine()), std::vector<std::string>{});
  const sl::PictureCatalogue& pictures = sl::PictureCatalogue::Of(engine());
  // Only one status picture is shown at a time, so the names in the list are also looked up
  // directly, including those not on screen.
  for (const std::string& name : garage->carCurrentStatus) EXPECT_TRUE(pictures.Knows(name)) << name;
}

}  // namespace
}  // namespace game
