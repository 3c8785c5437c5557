#pragma once
// Easing curves: closed-form maps of progress t in 0..1 with f(0) = 0 and f(1) = 1 exactly.
// Back and Elastic overshoot in between; everything else stays within 0..1.

namespace sl {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
};

namespace tween {
/// The eased value of t (clamped to 0..1).
float Evaluate(Ease ease, float t);
}  // namespace tween

}  // namespace sl
