#pragma once
// The race's gauges on the gameplay canvas: the launch gauge before the start and the tachometer
// in its place after it, each with its face (numbers, ticks, bands), the tachometer's shift light
// and the speed, gear and boost read-outs. Built once by the gameplay scene's interface builder.

namespace sl {
class Engine;
class GameObject;
class Slider;
class Text;
}  // namespace sl

namespace game {

class UIController;

/// The read-outs the race session writes each frame.
struct GaugeReadouts {
  sl::Text* speed = nullptr;
  sl::Text* gear = nullptr;
  sl::Slider* boost = nullptr;
};

/// Builds the gauges under `canvas` (1024 × 576 units) and sets their fields on `ui` (Meter,
/// Acceleromter_Meter and its needle, Rpm_Meter, Rpm_Needle, PerfectPatch, the needle pictures).
GaugeReadouts BuildGauges(sl::Engine& e, sl::GameObject* canvas, UIController& ui);

}  // namespace game
