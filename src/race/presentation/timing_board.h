#pragma once
// The timing board at the finish: one lane's elapsed time and speed in lit seven-segment digits.
//
// Blank until the lane's car has crossed the finish line: the player's lane once the finish has
// decided the race (GameManager::GameOver), the rival's once the rival has arrived
// (GameManager::AI_Won). From then on it shows what the results screen shows for that racer
// (GameManager::playerValues / opponentValues): the race time as "SS.CC" (the race clock's
// seconds and hundredths) and the top speed rounded to a whole read-out unit. The board reads
// the race; the race never reads the board.
//
// The digits are boxes in `segments` (one MeshInstances: one draw call for the whole board),
// laid out on the board's local x/y plane at z = `faceZ`, reading left to right along +x for a
// viewer looking down +z. The texts are checked every frame after its updates (also headless, so
// tests read them); the segments are rebuilt only when a text changes.

#include <string>

#include "platform/core/component.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/vector.h"

namespace game {

class TimingBoard : public sl::Component {
 public:
  // ---- authored by the scene
  int lane = 0;  ///< 0 the player's, 1 the rival's
  sl::Ref<sl::MeshInstances> segments;
  sl::Vector3 timeOrigin;   ///< local bottom-left corner of the time's first character
  sl::Vector3 speedOrigin;  ///< local bottom-left corner of the speed's first character
  float digitHeight = 1;    ///< m

  // ---- run-time state
  const std::string& TimeText() const { return time_; }    ///< "" before the lane's finish
  const std::string& SpeedText() const { return speed_; }  ///< "" before the lane's finish

  /// "SS.CC" for `seconds` of racing, as the race clock shows them.
  static std::string ElapsedText(float seconds);
  /// The speed read-out rounded to a whole unit, as the results screen shows it.
  static std::string SpeedReadout(float readout);
  /// Adds the segments of `text` (digits, '.', ' ') to `into`, its first character's bottom-left
  /// corner at `origin`, `height` m tall. Other characters take a blank place.
  static void AddText(sl::MeshInstances& into, const std::string& text, sl::Vector3 origin, float height);
  /// The number of lit segments `text` takes (a '.' counts as one).
  static int SegmentCount(const std::string& text);

  void LateUpdate() override;

 private:
  std::string time_, speed_;
  // What the texts were made from: unchanged, they are not made again.
  float shownTime_ = 0, shownSpeed_ = 0;
  bool shownFinished_ = false;
  bool drawn_ = false;
};

}  // namespace game
