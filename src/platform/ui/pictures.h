#pragma once
// The pictures an Image's `sprite` can name. Every picture is drawn procedurally by the render
// layer from a shape, a tint and an optional label; this catalogue is what the game asks, without
// a GPU, whether a name draws anything (`Knows`). Names match ignoring case, spaces, '-' and '_';
// the empty name is the plain rectangle.
//
// Built in (tint white, no label):
//   rect, square, white                      plain rectangle
//   circle, disc, dot, knob, ball            filled ellipse inside the rect
//   ring                                     outline of that ellipse
//   roundedrect, roundrect, panel, button,
//   background                               rectangle with rounded corners
//   pill                                     rectangle with fully round ends
//   gaugedial, gauge, dial                   270° gauge arc with ticks, open at the bottom
//   needle, pointer                          tapered bar from the bottom edge up
//   arrow / arrowright, arrowleft, arrowup, arrowdown
//   triangle, diamond, checkmark, glow (soft round spot), gradient (clear at the bottom)
// A game adds its own pictures (coloured variants, labelled badges) with Add before it builds the
// scenes that use them. An engine without a catalogue system draws the built-in set.

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/math/color.h"

namespace sl {

enum class PictureShape : int {
  Rect = 0,
  Circle,
  Ring,
  RoundedRect,
  Pill,
  Dial,
  Needle,
  Arrow,
  Triangle,
  Diamond,
  Glow,
  Checkmark,
  Gradient
};

struct Picture {
  PictureShape shape = PictureShape::Rect;
  int direction = 0;            ///< arrows: 0 right, 1 up, 2 left, 3 down
  Color tint = Color::White();  ///< multiplies the image's colour
  std::string label;            ///< drawn centred on the picture, "" for none
  Color labelColor = Color::Black();
};

class PictureCatalogue : public EngineSystem {
 public:
  /// The built-in pictures.
  PictureCatalogue();

  /// Adds or replaces the picture `name`.
  void Add(std::string_view name, Picture picture);
  /// The picture a sprite name draws; nullptr when no picture has that name ("" is the rectangle).
  const Picture* Find(std::string_view name) const;
  bool Knows(std::string_view name) const { return Find(name) != nullptr; }

  /// The catalogue `engine` draws with: its system, or the built-in set when it has none.
  static const PictureCatalogue& Of(const Engine& engine);
  /// The built-in set alone.
  static const PictureCatalogue& Builtin();
  /// A name as matched: lower-case letters and digits only.
  static std::string Key(std::string_view name);

 private:
  std::unordered_map<std::string, Picture> pictures_;
};

}  // namespace sl
