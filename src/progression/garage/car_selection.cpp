/*
 * Turns stored progress into the lock and price display of one car at a time, slides the platform
 * between cars and handles choosing or paying for one. Awake loads the unlock count and tags
 * bought cars; Start relies on both when it steps to the opening car. Later moves go through
 * Browse, which updates CurretIndex, the arrows, the lock display and the bar endpoints, leaving
 * Update to animate the bars. ShowCar sets isLocked for the car in view, and Select_Car branches
 * on that flag.
 */
#include "progression/garage/car_selection.h"

#include <algorithm>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/math/mathf.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_rect.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "services/analytics.h"
#include "services/analytics_events.h"

namespace game {

namespace {

constexpr const char* kBoughtTag = "bought";
constexpr float kTransitionSeconds = 0.3f;
constexpr float kMoveSeconds = 0.25f;
constexpr float kQuickMoveSeconds = 0.01f;

// An index outside an authored list yields T's default instead of reading out of bounds: with
// eight prices, index 9 costs 0. Object results must therefore be tested for null.
template <class T>
T At(const std::vector<T>& values, int index) {
  return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : T{};
}

// The price label is the select button's first child.
sl::GameObject* PriceLabelOf(const sl::Button* button) {
  if (!button || button->transform.Children().empty()) return nullptr;
  return &button->transform.Children().front()->gameObject;
}

}  // namespace

// Unlocked_Index is a count, so 3 admits cars 0, 1 and 2; a later car needs the tag.
bool Car_Selection::IsAvailable(int index) const {
  if (index < Unlocked_Index) return true;
  const sl::GameObject* car = At(Cars, index).Get();
  return car && car->CompareTag(kBoughtTag);
}

void Car_Selection::Awake() {
  instance = this;
  sl::Store* store = GetEngine().GetStore();
  // Car 0 is always available, and no count unlocks more cars than the platform holds.
  Unlocked_Index = std::clamp(store ? SavedProgress(*store).CarsUnlocked() : 1, 1, std::max(1, CarCount()));
  // Holds one digit per bought car: "037" tags cars 0, 3 and 7.
  const std::string saved = store ? SavedProgress(*store).CarSaved("0") : std::string("0");
  for (const char c : saved) {
    sl::debug::Log(std::string(1, c));
    // A character that is no digit, or a digit with no car, marks nothing; the rest still count.
    if (c < '0' || c > '9') continue;
    if (sl::GameObject* car = At(Cars, c - '0').Get()) car->tag = kBoughtTag;
  }
  if (sl::Text* coins = totalCoins.Get()) coins->text = std::to_string(store ? SavedProgress(*store).Coins() : 0);
}

void Car_Selection::Start() {
  for (int i = 0; i < CarCount(); ++i)
    if (sl::GameObject* car = At(Cars, i).Get())
      car->transform.SetLocalPosition({Distance * static_cast<float>(i), 0, 0});
  SetArrows();
  _initialTopSpeedFillAmount = _initialHandlingFillAmount = _initialAccelerationFillAmount = 0;
  _finalTopSpeedFillAmount = At(topSpeed, CurretIndex);
  _finalHandlingFillAmount = At(handling, CurretIndex);
  _finalAccelerationHandlingFillAmount = At(acceleration, CurretIndex);
  currentTime = 0;
  isLerping = true;
  // Open on the last car unlocked by count, stepping there at once.
  for (int step = 1; step < Unlocked_Index && CurretIndex < CarCount() - 1; ++step) {
    // Written directly, not tweened, so the next pass reads a finished position. With
    // Unlocked_Index 4 and Distance 6, three passes move x by -18, which brings car 3 (at +18)
    // into view.
    sl::Vector3 p = transform.LocalPosition();
    p.x -= Distance;
    transform.SetLocalPosition(p);
    ++CurretIndex;
    SetArrows();
    ShowCar();
    // Each pass overwrites the last one's endpoints, so in that example the glide that plays runs
    // from car 2's values to car 3's.
    LerpBars(CurretIndex - 1, CurretIndex);
  }
}

void Car_Selection::Update() {
  if (!isLerping) return;
  currentTime += GetEngine().Time().deltaTime;
  // Seconds double as the fraction, which makes the glide last one second: from 0.4 to 0.8, a bar
  // stands at 0.5 after 0.25 s.
  const float t = sl::mathf::Clamp01(currentTime);
  if (sl::Image* bar = _topSpeed.Get())
    bar->SetFillAmount(sl::mathf::Lerp(_initialTopSpeedFillAmount, _finalTopSpeedFillAmount, t));
  if (sl::Image* bar = _handling.Get())
    bar->SetFillAmount(sl::mathf::Lerp(_initialHandlingFillAmount, _finalHandlingFillAmount, t));
  if (sl::Image* bar = _acceleration.Get())
    bar->SetFillAmount(sl::mathf::Lerp(_initialAccelerationFillAmount, _finalAccelerationHandlingFillAmount, t));
  // Tested after the bars are written, so the last frame, with t clamped to 1, lands them on their
  // final values.
  if (currentTime >= 1) isLerping = false;
}

void Car_Selection::Next_Car() { Browse(+1, kMoveSeconds, true); }
void Car_Selection::Previous_Car() { Browse(-1, kMoveSeconds, true); }
void Car_Selection::Next_Car_NN() { Browse(+1, kQuickMoveSeconds, false); }

// Does nothing once the count is past 9, browsing included. The count must be raised before
// Browse, since ShowCar compares the new car with it.
void Car_Selection::UnlockNextCar() {
  if (Unlocked_Index > 9) return;
  sl::Store* store = GetEngine().GetStore();
  if (store) {
    SavedProgress progress(*store);
    progress.SetCarsUnlocked(10);
    Unlocked_Index = progress.CarsUnlocked();
  } else {
    Unlocked_Index = 10;
  }
  Browse(+1, kMoveSeconds, false);
}

void Car_Selection::Browse(int step, float moveSeconds, bool logIndex) {
  if (inTransition) return;
  // The lock starts before the end test, so a press at either end still locks browsing.
  inTransition = true;
  CancelInvoke("EndTransition");
  Invoke("EndTransition", kTransitionSeconds, [this] { inTransition = false; });
  const int target = CurretIndex + step;
  if (target < 0 || target > CarCount() - 1) return;
  // The goal is worked out from the present position, so a move begun in mid-slide would stop
  // between cars; the 0.3 s lock outlasts the 0.25 s slide. Stepping right from x = -6 with
  // Distance 6 goes to -12.
  sl::tween::MoveLocalX(transform, transform.LocalPosition().x - Distance * static_cast<float>(step), moveSeconds)
      .SetEase(sl::Ease::Linear);
  // Changes at once, not when the slide ends, so a selection made during the slide applies to the
  // incoming car.
  CurretIndex = target;
  SetArrows();
  if (logIndex) sl::debug::Log("current Car index " + std::to_string(CurretIndex));
  ShowCar();
  LerpBars(CurretIndex - step, CurretIndex);
}

// Keeps the endpoints as they are, so the replay repeats the last glide.
void Car_Selection::StartLerp() {
  currentTime = 0;
  isLerping = true;
}

// Each end turns off just its own arrow, and the middle branch turns both back on. This relies on
// single steps: with three or more cars, leaving an end lands on a middle car.
void Car_Selection::SetArrows() {
  sl::Button* next = Next_Btn.Get();
  sl::Button* previous = Previous_Btn.Get();
  if (CurretIndex == 0) {
    if (previous) previous->interactable = false;
  } else if (CurretIndex == CarCount() - 1) {
    if (next) next->interactable = false;
  } else {
    if (previous) previous->interactable = true;
    if (next) next->interactable = true;
  }
}

void Car_Selection::ShowCar() {
  if (CurretIndex < Unlocked_Index) {
    ShowAvailable();
  } else {
    ShowStatus(1);
    isLocked = true;
    // On the 0-to-1 scale these components draw opaque white.
    if (sl::Image* overlay = SelectCar_Btn ? SelectCar_Btn->gameObject.GetComponent<sl::Image>() : nullptr)
      overlay->color = sl::Color(255, 255, 255, 171);
    SetPriceLabel(true);
  }
  if (sl::GameObject* label = PriceLabelOf(SelectCar_Btn.Get()))
    if (auto* text = label->GetComponent<sl::Text>())
      text->text = std::to_string(At(priceOfIndividualCar, CurretIndex));
  // Must come after the count test, because the tag overrides it: with Unlocked_Index 1, a bought
  // car 3 is first shown locked, then made available here.
  if (const sl::GameObject* car = At(Cars, CurretIndex).Get(); car && car->CompareTag(kBoughtTag)) ShowAvailable();
}

void Car_Selection::ShowAvailable() {
  if (sl::Image* overlay = SelectCar_Btn ? SelectCar_Btn->gameObject.GetComponent<sl::Image>() : nullptr)
    overlay->color = sl::Color(1, 1, 1, 0);
  ShowStatus(0);
  SetPriceLabel(false);
  isLocked = false;
}

void Car_Selection::ShowStatus(int picture) {
  sl::Image* status = BottomText.Get();
  if (!status) return;
  status->sprite = At(carCurrentStatus, picture);
  // A picture with no authored size leaves the rect as it was.
  if (auto* rect = status->gameObject.GetComponent<sl::UIRect>();
      rect && picture < static_cast<int>(carCurrentStatusSize.size()))
    rect->sizeDelta = carCurrentStatusSize[static_cast<std::size_t>(picture)];
}

void Car_Selection::SetPriceLabel(bool shown) {
  if (sl::GameObject* label = PriceLabelOf(SelectCar_Btn.Get())) label->SetActive(shown);
}

// Starts from the authored values of the car being left, not from what the bars show, and restarts
// the one-second clock.
void Car_Selection::LerpBars(int fromCar, int toCar) {
  _initialTopSpeedFillAmount = At(topSpeed, fromCar);
  _finalTopSpeedFillAmount = At(topSpeed, toCar);
  _initialHandlingFillAmount = At(handling, fromCar);
  _finalHandlingFillAmount = At(handling, toCar);
  _initialAccelerationFillAmount = At(acceleration, fromCar);
  _finalAccelerationHandlingFillAmount = At(acceleration, toCar);
  currentTime = 0;
  isLerping = true;
}

void Car_Selection::Select_Car() {
  sl::debug::Log("CurretIndex : " + std::to_string(CurretIndex));
  Analytics* analytics = Analytics::Of(GetEngine());
  if (!isLocked) {
    GameManager::Car_Index = CurretIndex;
    if (MenuNavigation* m = menu.Get()) m->CarSelectPanel_To_TrackSelection();
    if (analytics) analytics->SendCustom(analytics::kMainMenuCarSelected);
    return;
  }
  sl::Store* store = GetEngine().GetStore();
  const int coins = store ? SavedProgress(*store).Coins() : 0;
  // A balance equal to the price is enough: 500 coins open the panel for a 500-coin car.
  if (coins < At(priceOfIndividualCar, CurretIndex)) return;  // no word about missing coins
  if (sl::GameObject* panel = buyCarFromCoins.Get()) panel->SetActive(true);
  if (analytics) analytics->SendCustom(analytics::kMainMenuCoinsBuy);
}

void Car_Selection::yesBuyCarFromCoins() {
  if (sl::GameObject* car = At(Cars, CurretIndex).Get()) car->tag = kBoughtTag;
  std::string balance;
  if (sl::Store* store = GetEngine().GetStore()) {
    SavedProgress progress(*store);
    progress.SetCoins(progress.Coins() - At(priceOfIndividualCar, CurretIndex));
    // Awake reads this back one character at a time, so the index must stay a single digit. Buying
    // car 3 on a fresh save turns "0" into "03".
    progress.SetCarSaved(progress.CarSaved("0") + std::to_string(CurretIndex));
    balance = std::to_string(progress.Coins());
  } else {
    balance = "0";
  }
  SetPriceLabel(false);
  if (sl::Text* coins = totalCoins.Get()) coins->text = balance;
  sl::debug::Log("Total Coins: " + balance);
  if (MenuNavigation* m = menu.Get()) m->SetCoinTexts(balance);
  // Also clears isLocked, so the next Select_Car races this car instead of offering it again.
  ShowAvailable();
  if (sl::GameObject* panel = buyCarFromCoins.Get()) panel->SetActive(false);
}

void Car_Selection::noDontBuyFromCoin() {
  if (sl::GameObject* panel = buyCarFromCoins.Get()) panel->SetActive(false);
}

}  // namespace game
