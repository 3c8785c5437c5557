#pragma once
// The tachometer's shift light: a row of lamps that fill as the player's engine revs rise towards
// the perfect band, flash while it is in the band and stay red past it. It reads the same
// `targetPitch` and band the shift judgement reads (Car_Inputs_Custom), so "the lamps flash" and
// "a shift now is perfect" are one rule.
//
// Pitches are the engine's targetPitch (0 idle, 1 at the rev limit). Runs each frame while the race
// meter runs (GameManager::Update_Meter); it lives on the tachometer, which is shown from the race
// start on.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"

namespace sl {
class Image;
}

namespace game {

class ShiftLight : public sl::Component {
 public:
  enum class Stage { Below, Approaching, InBand, Past };
  struct Reading {
    Stage stage = Stage::Below;
    float fill = 0;  ///< share of the lamps lit, 0..1
  };
  /// Where `pitch` stands against the band [early, late] (bounds included, as the shift judgement
  /// counts them): below `early − approach` nothing is lit; from there to the band the lamps fill
  /// in proportion; in the band and past it every lamp is lit.
  static Reading Read(float pitch, float early, float late, float approach);
  /// Lamps lit for a fill: the first lamp comes on as soon as the fill starts.
  static int LampsLit(float fill, int lampCount);

  // ---- authored per scene
  std::vector<sl::Ref<sl::Image>> lamps;  ///< left to right
  float approach = 0.2f;                  ///< targetPitch below the band where the lamps begin to fill
  float flashHz = 6;                      ///< in the band: on for the first half of each period
  sl::Color offColor{0.2f, 0.22f, 0.26f, 0.9f};
  sl::Color approachColor{0.45f, 0.75f, 1.0f};
  sl::Color bandColor{0.3f, 0.9f, 0.4f};
  sl::Color pastColor{1.0f, 0.3f, 0.25f};

  // ---- computed
  Reading reading;
  int lit = 0;          ///< lamps showing their colour this frame (0 while a flash is off)
  bool flashOn = true;  ///< in the band: the flash's phase

  void Update() override;

 private:
  void Show(int count, sl::Color color);
};

}  // namespace game
