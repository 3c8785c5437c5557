#pragma once
// The interface as the GPU draws it: every graphic of DrawList() becomes quads in screen pixels
// (origin bottom-left) with its colour and a shape the interface shader cuts out.
//
// Images: `sprite` names a picture of the engine's PictureCatalogue (platform/ui/pictures.h): its
// shape cut out of the rect, its tint times the image's colour, its label centred on top. A name
// the catalogue does not know draws a plain rectangle and is logged once.
// Horizontal and vertical fills crop the picture; radial fills sweep around its centre. With
// preserveAspect, round pictures keep a square shape centred in the rect.
//
// Texts: the text is laid out in its rect (words wrap at its width, '\n' breaks lines; lines
// that do not fit still show) with the rich-text tags <b>, <i> (drawn upright), <color=#RRGGBB>,
// <color=#RRGGBBAA> or a colour name, and <size=N> (canvas units).
//
// Widgets: a graphic on the same object as a Selectable draws darker while it is pressed and
// greyed out while it is not interactable. A RectMask above a graphic clips it to the mask.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"
#include "platform/render/font_atlas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pictures.h"

namespace sl::render {

/// The shapes the interface shader draws: the picture catalogue's, by the same numbers.
using Shape = PictureShape;
/// The shader's shape number for glyphs of text.
inline constexpr int kTextShape = 100;

struct SpriteShape {
  Shape shape = Shape::Rect;
  int direction = 0;  ///< arrows: 0 right, 1 up, 2 left, 3 down
  friend bool operator==(const SpriteShape&, const SpriteShape&) = default;
};
/// The shape a built-in picture name draws (unknown names: the rectangle).
SpriteShape ShapeForSprite(std::string_view spriteName);

/// One corner of a quad. (u, v) is the corner's place in the picture (0..1) or, for text, in
/// the glyph atlas. halfSize is the picture's half extent in pixels; `param` the corner radius
/// (rounded shapes) or the arrow direction.
struct UiVertex {
  float x, y;
  float u, v;
  float r, g, b, a;
  float shape, halfWidth, halfHeight, param;
  float fillMethod, fillAmount, fillOrigin, fillClockwise;
};

/// A run of quads drawn with one clip rectangle.
struct UiRange {
  std::size_t firstQuad = 0;
  std::size_t quadCount = 0;
  bool clipped = false;
  int clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;  ///< pixels, origin bottom-left
};

struct UiBatch {
  std::vector<UiVertex> vertices;  ///< four per quad: bottom-left, top-left, top-right, bottom-right
  std::vector<UiRange> ranges;
  std::size_t QuadCount() const { return vertices.size() / 4; }
};

/// Colour a graphic draws with: its effective colour, darker while pressed, greyed while its
/// widget is not interactable.
Color WidgetTint(const Graphic& graphic);

/// A laid-out glyph in the text box's own pixels (origin bottom-left of the box, y up).
struct GlyphQuad {
  Vector2 min, max;
  float u0, v0, u1, v1;
  Color color;
};
/// Lays out rich text in a box `width` × `height` pixels at `emPixels` per em.
/// `unitsToPixels` converts <size=N> values.
std::vector<GlyphQuad> LayoutText(FontAtlas& atlas, std::string_view text, float emPixels, float unitsToPixels,
                                  float width, float height, TextAlignment alignment, Color color);

/// Builds the quads of every graphic in draw order.
void BuildUiBatch(const Engine& engine, FontAtlas& atlas, UiBatch& out);

}  // namespace sl::render
