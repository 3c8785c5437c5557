#pragma once
// What the player sees when a race ends: the finish banner that wipes in and then reveals the win
// or loss panel (GameEndingAnim), the results read-out on the win panel (GameEndValues), and the
// coin count-ups (CoinMeter, CoinCounter). The race session decides the outcome, credits the coins
// and starts the banner; these components only show. All references are set per scene; every
// missing one is skipped. Waits are game time unless a comment says real time. Main thread only.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "race/game_manager.h"
#include "race/race_links.h"

namespace sl {
class AudioSource;
class GameObject;
class Image;
class Text;
}  // namespace sl

namespace game {

/// The finish banner on the race session's `levelFinishShashka`. The race session picks the
/// picture and the panel, then activates the object; the first time it runs: 0.5 s, `car`, 0.1 s,
/// the picture wipes in over about 1 / `speed` s, 2 s, `car2`, 0.1 s, the picture goes and the
/// panel shows.
class GameEndingAnim : public sl::Component, public links::FinishBanner {
 public:
  // ---- authored per scene
  sl::Ref<sl::Image> textImage;             ///< the banner picture, wiped in through its fill
  std::vector<std::string> imagesOfFinish;  ///< sprite names: 0 win, 1 loss
  float speed = 1;                          ///< fill per second
  sl::Ref<sl::GameObject> car, car2;        ///< shown at two moments of the animation
  sl::Ref<sl::GameObject> levelComplete;    ///< the panel revealed at the end (set by the race)

  // ---- run-time state
  float timeTaken = 0;  ///< fill progress
  bool isLerping = false;

  /// Sets the picture to imagesOfFinish[no]; an index outside the list is logged and ignored.
  void changePic(int no) override;
  void SetPanelToReveal(sl::GameObject* panel) override;

  void Start() override;
  void Update() override;

 private:
  sl::Sequence Animate();
};

/// The results read-out on the win panel. Each time the panel is enabled it fills the player's
/// line and the level's best time (the record of GameManager::CurrentLevelNo, storing a new one
/// when this race beat it); each frame it refreshes the opponent's time and top speed. The
/// opponent's name is not written here.
class GameEndValues : public sl::Component {
 public:
  // ---- authored per scene
  racerInfo playerInfo, opponentInfo;
  sl::Ref<sl::Text> best_Record;

  /// A missing record reads as this for the comparison, so the first race under it sets one.
  static constexpr float kNoRecordSeconds = 30;

  /// "SS : CC": whole seconds modulo 60 and hundredths, both with two digits (the race clock's
  /// text; minutes are not shown).
  static std::string FormatTime(float time);
  /// A top speed in read-out units as "NN KM/H" (rounded, at least two digits).
  static std::string SpeedText(float topSpeed);

  void OnEnable() override;
  void Update() override;
};

/// The coin count-up on the results screen: from `totalCoins` up by 200, one a step every
/// `delayCoinUpdate` s (at least a frame each), with its sound while it counts. Like the coin
/// balance it stops at the largest int rather than wrapping.
class CoinMeter : public sl::Component {
 public:
  /// Steps of every count-up, whatever the level paid.
  static constexpr int kCountSteps = 200;

  // ---- authored per scene
  sl::Ref<sl::Text> coinText;
  int totalCoins = 0;             ///< start value; the running count afterwards
  float delayCoinUpdate = 0.05f;  ///< s between two steps
  sl::Ref<sl::AudioSource> coinChangeSound;

  // ---- run-time state
  int finalNumber = 0;

  void Start() override;

 private:
  sl::Sequence Count();
};

/// A plainer counter: when enabled it hides `_oldText` and counts `_CoinText` from 1 to 201 over
/// and over, one value a frame, after 0.1 s of real time each round.
class CoinCounter : public sl::Component {
 public:
  static constexpr int kLastValue = 201;

  sl::Ref<sl::Text> _oldText;
  sl::Ref<sl::Text> _CoinText;
  int Val = 0;

  void OnEnable() override;

 private:
  sl::Sequence Cycle();
};

}  // namespace game
