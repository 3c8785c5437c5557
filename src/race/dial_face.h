#pragma once
// The face of a rev dial: its numbers (thousands of rpm), its ticks (every 500 rpm) and its
// redline (from the end of the perfect band, where the race starts calling over-revving, to the
// rev limit), laid out for the player's car so that each mark stands where the needle stands at
// those revs. The tachometer needle turns GameManager::TachometerAngle(targetPitch) and
// targetPitch is the engine speed over its rev limit, so n thousand rpm lie at
// TachometerAngle(n / maxRPM). The launch gauge hands its angle over to the tachometer at the start,
// so it wears the same face (without the redline), cut to its needle's reach.
//
// Angles are Euler z degrees about the dial's centre, like the needle's (negative clockwise).
// Each frame it looks up the player's car (the race's car once the race runs, the spawner's car
// before) and lays the face out again when the car, its rev limit or its band changed.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace sl {
class GameObject;
class Text;
}  // namespace sl

namespace game {

class Car_Inputs_Custom;
class GasMotor;
class ShiftBandMark;

class DialFace : public sl::Component {
 public:
  /// Where the needle stands at `rpmThousands` on an engine whose rev limit is `maxRPM` (thousands).
  static float Angle(float rpmThousands, float maxRPM);

  // ---- authored per scene
  std::vector<sl::Ref<sl::Text>> numbers;           ///< "0", "1", ...; placed at `numberRadius`
  std::vector<sl::Ref<sl::GameObject>> majorTicks;  ///< at each thousand; turned about the centre
  std::vector<sl::Ref<sl::GameObject>> minorTicks;  ///< at each thousand and a half
  sl::Ref<ShiftBandMark> redline;                   ///< optional: from the band's end to the rev limit
  float numberRadius = 62;                          ///< canvas units from the centre
  float reachDegrees = 80;                          ///< the needle's travel: marks beyond it are hidden

  // ---- computed
  sl::Ref<sl::GameObject> car;  ///< the car the face is laid out for
  sl::Ref<GasMotor> motor;      ///< its engine and controls, looked up once per car
  sl::Ref<Car_Inputs_Custom> inputs;
  float maxRPM = 0;   ///< its rev limit, thousands of rpm
  float redFrom = 0;  ///< targetPitch where the redline begins (the band's end)

  /// Lays the marks out for a rev limit of `limit` thousand rpm and a redline from `redStart`
  /// (targetPitch) to the limit. A limit of 0 hides every mark.
  void Lay(float limit, float redStart);

  /// Lays the face out for the player's car when it is not yet (also on being shown, so that its
  /// first frame on screen has its marks).
  void Refresh();

  void OnEnable() override { Refresh(); }
  void Update() override { Refresh(); }
};

}  // namespace game
