#pragma once
// The garage (Car_Selection): the ten cars on a sliding platform, each car's three performance
// bars and lock state, buying a locked car with coins, and choosing the car to race. Ownership is
// read from the store ("Cars", "carSaved", "CoinsGame") each time the menu scene loads; the chosen
// car goes to the race session's GameManager::Car_Index and is never stored. The component sits
// on the platform object itself: the cars are its children. References are set per scene; a
// missing one is skipped. Waits are game time. Main thread only.

#include <string>
#include <vector>

#include "menu/links/menu_links.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "platform/math/vector.h"

namespace sl {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace sl

namespace game {

class Car_Selection : public sl::Component {
 public:
  /// The garage of the loaded menu scene; set when the component is created.
  static inline sl::Ref<Car_Selection> instance;

  // ---- authored per scene
  float Distance = 6;                                      ///< spacing of the cars on the platform's local x
  std::vector<sl::Ref<sl::GameObject>> Cars;               ///< the catalogue, index 0..9; tag "bought" = bought
  std::vector<int> priceOfIndividualCar;                   ///< coins per car index
  std::vector<float> topSpeed, handling, acceleration;     ///< 0..1 per car index: the bars' fills
  sl::Ref<sl::Image> _topSpeed, _handling, _acceleration;  ///< the three performance bars
  sl::Ref<sl::Button> Next_Btn, Previous_Btn;              ///< browse right and left
  sl::Ref<sl::Button> SelectCar_Btn;          ///< its image is the lock overlay; first child the price text
  sl::Ref<sl::Image> BottomText;              ///< status picture under the car
  std::vector<std::string> carCurrentStatus;  ///< pictures: 0 available, 1 locked
  /// Each status picture's natural size in canvas units (pictures are drawn, so the scene says it).
  std::vector<sl::Vector2> carCurrentStatusSize;
  sl::Ref<sl::Text> totalCoins;             ///< the garage's coin read-out
  sl::Ref<sl::GameObject> buyCarFromCoins;  ///< the purchase confirmation panel
  sl::Ref<MenuNavigation> menu;             ///< the menu controller of the scene

  // ---- run-time state
  int CurretIndex = 0;  ///< the car in view
  int Unlocked_Index = 1;
  bool isLocked = false;
  bool inTransition = false;
  bool isLerping = false;
  float currentTime = 0;
  float _initialTopSpeedFillAmount = 0, _finalTopSpeedFillAmount = 0;
  float _initialHandlingFillAmount = 0, _finalHandlingFillAmount = 0;
  float _initialAccelerationFillAmount = 0, _finalAccelerationHandlingFillAmount = 0;

  /// Browse one car to the right / left: 0.25 s platform move, bars glide to the new car's
  /// values in 1 s. Presses within 0.3 s of game time of the last one are ignored.
  void Next_Car();
  void Previous_Car();
  /// As Next_Car with a 0.01 s platform move and no log line.
  void Next_Car_NN();
  /// Unlocks every car by count ("Cars" = 10), then browses one car to the right.
  void UnlockNextCar();
  /// Replays the bar animation of the car in view.
  void StartLerp();
  /// Races the car in view (available), or opens the confirmation panel (locked, coins cover it).
  void Select_Car();
  /// Confirms the purchase of the car in view: pays its price from "CoinsGame", appends its digit
  /// to "carSaved" and shows it as available. The balance was checked when the panel opened.
  void yesBuyCarFromCoins();
  void noDontBuyFromCoin();

  /// Whether car `index` may be raced: below Unlocked_Index, or tagged "bought".
  bool IsAvailable(int index) const;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  int CarCount() const { return static_cast<int>(Cars.size()); }
  void Browse(int step, float moveSeconds, bool logIndex);
  void SetArrows();
  void ShowCar();
  void ShowAvailable();
  void LerpBars(int fromCar, int toCar);
  void SetPriceLabel(bool shown);
  void ShowStatus(int picture);
};

}  // namespace game
