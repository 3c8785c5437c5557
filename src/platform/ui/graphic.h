#pragma once
// Things the interface draws. Their rect is the UIRect on the same object: a graphic without one
// is neither drawn nor hit. What is drawn, in which order and how transparent, comes from
// DrawList() (event_system.h).

#include <string>

#include "platform/core/component.h"
#include "platform/math/color.h"

namespace sl {

class Canvas;
class UIRect;

class Graphic : public Component {
 public:
  Color color = Color::White();
  /// Whether pointer hit tests can land on it.
  bool raycastTarget = true;

  UIRect* GetUIRect() const;
  /// Nearest Canvas at or above this object; nullptr outside any interface tree.
  Canvas* GetCanvas() const;
  /// color.a times the alphas of the canvas groups above.
  float EffectiveAlpha() const;
  Color EffectiveColor() const;
};

class Image : public Graphic {
 public:
  enum class FillMethod { None, Horizontal, Vertical, Radial360 };

  /// Name of a procedural picture; empty draws a plain rectangle in `color`.
  std::string sprite;
  FillMethod fillMethod = FillMethod::None;
  /// Where the fill grows from: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
  /// Radial360 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  /// Radial360: turns where the fill starts, from `fillOrigin`, by this many degrees (positive
  /// anticlockwise, like a z rotation), so that an arc can start anywhere without turning its
  /// rect. The picture's own shape turns with it: meant for round pictures (circle, ring).
  float fillTurn = 0;
  bool preserveAspect = false;

  float FillAmount() const { return fillAmount_; }
  /// Clamped to 0..1.
  void SetFillAmount(float amount);

 private:
  float fillAmount_ = 1;
};

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }  // labels should not steal clicks from their buttons

  std::string text;
  float fontSize = 24;  ///< canvas units
  TextAlignment alignment = TextAlignment::MiddleCenter;
};

}  // namespace sl
