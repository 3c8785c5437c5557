/*
 * Turns the engine's draw list into screen-pixel quads that carry colour, shape and fill data,
 * grouped into runs that share a clip rectangle. BuildUiBatch runs Build, which takes each graphic
 * through tint, screen corners, pixel scale and clip, then hands it to the text path, the image
 * path or a plain quad. Text is first parsed into styled characters, then broken into lines and
 * placed as glyph boxes; image labels go through the same layout. Everything ends in Writer, which
 * needs a clip set before its first quad. The font atlas is shared by all text and can change
 * during a build, so the result depends on its generation staying the same.
 */
#include "platform/render/ui_batch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/math/mathf.h"
#include "platform/ui/pictures.h"
#include "platform/ui/ui.h"

namespace sl::render {

// ---------------------------------------------------------------- sprites
SpriteShape ShapeForSprite(std::string_view spriteName) {
  const Picture* picture = PictureCatalogue::Builtin().Find(spriteName);
  return picture ? SpriteShape{picture->shape, picture->direction} : SpriteShape{Shape::Rect};
}

// ---------------------------------------------------------------- widgets
Color WidgetTint(const Graphic& graphic) {
  // A widget that is not interactable gets the grey look even if it is also pressed. Pure red (1,
  // 0, 0, 1) has grey 0.3, so red becomes (1 to 0.3 by 0.6 = 0.58) * 0.85 = 0.493, green and blue
  // 0.18 * 0.85 = 0.153, and alpha 0.55.
  Color c = graphic.EffectiveColor();
  const Selectable* s = graphic.gameObject.GetComponent<Selectable>();
  if (!s) return c;
  if (!s->IsInteractable()) {
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    c = {mathf::Lerp(c.r, grey, 0.6f) * 0.85f, mathf::Lerp(c.g, grey, 0.6f) * 0.85f,
         mathf::Lerp(c.b, grey, 0.6f) * 0.85f, c.a * 0.55f};
  } else if (s->IsPressed()) {
    c = {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
  }
  return c;
}

// ---------------------------------------------------------------- text
namespace {

// One visible character after the tags are gone. `em` is already in pixels, so differently sized
// spans can share a line.
struct StyledChar {
  char32_t cp;
  FontStyle style;
  Color color;
  float em;
};

// Decodes one UTF-8 sequence at text[i]; malformed bytes come out as U+FFFD.
char32_t NextCodepoint(std::string_view text, std::size_t& i) {
  // Needs i < text.size(). The lead byte is consumed before any check, so even a malformed byte
  // moves the caller's loop forward.
  const auto b0 = static_cast<unsigned char>(text[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC. A byte
  // that does not continue the sequence is left unread and decoded next on its own, so E2 41 gives
  // U+FFFD and then 'A'.
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return cp;
}

std::optional<Color> ParseColor(std::string_view v) {
  // A lone quote leaves an empty view, which matches no name and ends as nullopt.
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() >= 2 ? v.size() - 2 : 0);
  if (!v.empty() && v.front() == '#') {
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return std::nullopt;
    // Alpha starts at 1 so the six-digit form is opaque: #FF8000 gives 1, 128 / 255 = 0.502, 0 and
    // alpha 1.
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t k = 0; k < v.size() / 2; ++k) {
      int value = 0;
      for (char hex : v.substr(k * 2, 2)) {
        const int d = std::isdigit(static_cast<unsigned char>(hex)) ? hex - '0'
                      : (std::tolower(static_cast<unsigned char>(hex)) >= 'a' &&
                         std::tolower(static_cast<unsigned char>(hex)) <= 'f')
                          ? std::tolower(static_cast<unsigned char>(hex)) - 'a' + 10
                          : -1;
        if (d < 0) return std::nullopt;
        value = value * 16 + d;
      }
      ch[k] = static_cast<float>(value) / 255.0f;
    }
    return Color(ch[0], ch[1], ch[2], ch[3]);
  }
  struct Named {
    const char* name;
    Color c;
  };
  static const Named kNamed[] = {{"white", Color::White()}, {"black", Color::Black()}, {"red", Color::Red()},
                                 {"green", Color::Green()}, {"blue", Color::Blue()},   {"yellow", Color::Yellow()},
                                 {"grey", Color::Gray()},   {"gray", Color::Gray()},   {"orange", {1, 0.65f, 0, 1}},
                                 {"cyan", {0, 1, 1, 1}},    {"magenta", {1, 0, 1, 1}}};
  // The comparison is exact, so names match in lower case only.
  for (const auto& n : kNamed)
    if (v == n.name) return n.c;
  return std::nullopt;
}

std::vector<StyledChar> ParseRichText(std::string_view text, Color base, float em, float unitsToPixels) {
  std::vector<StyledChar> out;
  // Both stacks start with the base value and the closing tags never pop it, so back() is valid
  // even after stray closing tags.
  std::vector<Color> colors{base};
  std::vector<float> sizes{em};
  int bold = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i);
      // A '>' 40 or more characters away does not make a tag. In that case, and for unknown tags
      // or bad values, the '<' falls through and is drawn as ordinary text.
      if (close != std::string_view::npos && close - i < 40) {
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        bool known = true;
        if (tag == "b") {
          ++bold;
        } else if (tag == "/b") {
          // Stopping at zero keeps a stray closing tag from cancelling a later <b>.
          bold = std::max(0, bold - 1);
        } else if (tag == "i" || tag == "/i") {
        } else if (tag.substr(0, 6) == "color=") {
          // The tag replaces the base colour's red, green and blue but multiplies by its alpha, so
          // a faded text fades its coloured spans too: #FF000080 on a base alpha of 0.5 draws at
          // about 0.25.
          if (auto c = ParseColor(tag.substr(6)))
            colors.emplace_back(c->r, c->g, c->b, c->a * base.a);
          else
            known = false;
        } else if (tag == "/color") {
          if (colors.size() > 1) colors.pop_back();
        } else if (tag.substr(0, 5) == "size=") {
          // strtof needs a terminated string, which a view into the text is not. With 1.5 pixels
          // per unit, <size=20> gives an em of 30 pixels.
          const std::string value(tag.substr(5));
          char* end = nullptr;
          const float units = std::strtof(value.c_str(), &end);
          if (end != value.c_str() && units > 0)
            sizes.push_back(units * unitsToPixels);
          else
            known = false;
        } else if (tag == "/size") {
          if (sizes.size() > 1) sizes.pop_back();
        } else {
          known = false;
        }
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    const char32_t cp = NextCodepoint(text, i);
    // Dropping '\r' makes "\r\n" a single break. The '\n' itself stays in the list for LayoutText
    // to break at, and a tab becomes a blank where lines may wrap.
    if (cp == '\r') continue;
    out.push_back(
        {cp == '\t' ? U' ' : cp, bold > 0 ? FontStyle::Bold : FontStyle::Regular, colors.back(), sizes.back()});
  }
  return out;
}

struct Line {
  std::size_t begin, end;  // [begin, end) of the chars, trailing blanks left out
  float width = 0;
  // Pixels at the line's largest em. The line height is ascent - descent + gap, so descent counts
  // as negative below the baseline.
  float ascent = 0, descent = 0, gap = 0;
};

}  // namespace

std::vector<GlyphQuad> LayoutText(FontAtlas& atlas, std::string_view text, float emPixels, float unitsToPixels,
                                  float width, float height, TextAlignment alignment, Color color) {
  std::vector<GlyphQuad> quads;
  if (!atlas.HasFont() || emPixels <= 0) return quads;
  const std::vector<StyledChar> chars = ParseRichText(text, color, emPixels, unitsToPixels);
  // Atlas metrics are in pixels at the bake size; an em twice kBakePixels doubles them.
  const auto scaleOf = [](const StyledChar& c) { return c.em / FontAtlas::kBakePixels; };
  // Kerning applies only between neighbours of the same style and size, since a pair value belongs
  // to one font at one scale.
  const auto advance = [&](std::size_t k) {
    const StyledChar& c = chars[k];
    float a = atlas.Get(c.style, c.cp).advance * scaleOf(c);
    if (k > 0 && chars[k - 1].style == c.style && chars[k - 1].em == c.em)
      a += atlas.Kerning(c.style, chars[k - 1].cp, c.cp) * scaleOf(c);
    return a;
  };
  // Returns the end without trailing blanks, and the width up to there, so that blanks at a break
  // do not push centred or right-aligned lines sideways.
  const auto measure = [&](std::size_t begin, std::size_t end) {
    while (end > begin && chars[end - 1].cp == U' ') --end;
    float w = 0;
    for (std::size_t k = begin; k < end; ++k) w += advance(k);
    return std::make_pair(end, w);
  };

  // Break into lines: at '\n', and at the last blank before a word that would cross the width.
  std::vector<Line> lines;
  const auto push = [&](std::size_t begin, std::size_t end) {
    auto [trimmed, w] = measure(begin, end);
    Line line{begin, trimmed, w};
    // Starting from the base size gives an empty line its height and keeps a line of smaller text
    // from shrinking below it. Among equally large characters the last one decides the style.
    float em = emPixels;
    FontStyle style = FontStyle::Regular;
    for (std::size_t k = begin; k < end; ++k)
      if (chars[k].em >= em) em = chars[k].em, style = chars[k].style;
    const float s = em / FontAtlas::kBakePixels;
    line.ascent = atlas.Ascent(style) * s;
    line.descent = atlas.Descent(style) * s;
    line.gap = atlas.LineGap(style) * s;
    lines.push_back(line);
  };
  // `start` opens the current line, `lastBlank` is its latest possible break (npos for none) and
  // `x` is the width used since `start`.
  std::size_t start = 0, lastBlank = std::string_view::npos;
  float x = 0;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    if (chars[k].cp == U'\n') {
      push(start, k);
      start = k + 1;
      lastBlank = std::string_view::npos;
      x = 0;
      continue;
    }
    if (chars[k].cp == U' ') lastBlank = k;
    const float a = advance(k);
    // Blanks never force a break, and a word with no blank before it on its line runs past the
    // edge. A width of zero or less turns wrapping off. With width 50 and 10 pixels per character,
    // "abc def" overflows at 'e' (50 + 10), so "abc" is pushed and the next line starts at 'd'.
    if (width > 0 && x + a > width && chars[k].cp != U' ' && lastBlank != std::string_view::npos &&
        lastBlank >= start) {
      push(start, lastBlank);
      start = lastBlank + 1;
      lastBlank = std::string_view::npos;
      x = 0;
      // The part of the word already passed moves to the new line, so its width is counted again;
      // in the example above x becomes 10 for 'd' before 'e' is added.
      for (std::size_t j = start; j < k; ++j) x += advance(j);
    }
    x += a;
  }
  // Runs for empty text too, so there is at least one line, and a closing '\n' leaves an empty
  // last line that counts towards the height.
  push(start, chars.size());

  float total = 0;
  for (const auto& l : lines) total += l.ascent - l.descent + l.gap;
  const int column = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(alignment) / 3;     // 0 upper, 1 middle, 2 lower
  // The upper edge of the text block, with y going up. For height 100 and total 40 it is 100, 70
  // or 40 for upper, middle and lower.
  float top = row == 0 ? height : (row == 1 ? (height + total) * 0.5f : total);
  for (const auto& l : lines) {
    const float baseline = top - l.ascent;
    top -= l.ascent - l.descent + l.gap;
    // A line wider than the box gives a negative pen: centred text then spills over both sides
    // equally, right-aligned text over the left.
    float pen = column == 0 ? 0 : (column == 1 ? (width - l.width) * 0.5f : width - l.width);
    for (std::size_t k = l.begin; k < l.end; ++k) {
      const float a = advance(k);
      const StyledChar& c = chars[k];
      const Glyph g = atlas.Get(c.style, c.cp);  // a copy: baking more glyphs may move the map
      // Glyphs without an image, such as blanks, still move the pen below.
      if (g.visible) {
        const float s = scaleOf(c);
        quads.push_back({{pen + g.x0 * s, baseline + g.y0 * s},
                         {pen + g.x1 * s, baseline + g.y1 * s},
                         g.u0,
                         g.v0,
                         g.u1,
                         g.v1,
                         c.color});
      }
      pen += a;
    }
  }
  return quads;
}

// ---------------------------------------------------------------- batch
namespace {

struct Box {
  Vector2 origin, ex, ey;  // pixel corner and the unit axes along its width and height
  float width, height;     // pixels
  // Takes pixels along the box's own axes, not fractions, so a turned element keeps its turn.
  Vector2 At(float x, float y) const { return origin + ex * x + ey * y; }
};

// Expects bottom-left, top-left, top-right, bottom-right: 0 to 3 is the width and 0 to 1 the
// height. A side of zero length gets a default axis, which avoids dividing by zero.
Box BoxFromCorners(const std::array<Vector2, 4>& px) {
  Box b;
  b.origin = px[0];
  const Vector2 w = px[3] - px[0], h = px[1] - px[0];
  b.width = w.Magnitude();
  b.height = h.Magnitude();
  b.ex = b.width > 0 ? w / b.width : Vector2(1, 0);
  b.ey = b.height > 0 ? h / b.height : Vector2(0, 1);
  return b;
}

// Bounds in screen pixels, ignored while `on` is false. Masks that do not overlap leave x1 <= x0
// or y1 <= y0, which Build tests for.
struct Clip {
  bool on = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Clip ClipFor(const Engine& engine, const Graphic& g) {
  Clip clip;
  // Starts at the parent, so a mask does not clip a graphic on its own object.
  for (const Transform* t = g.transform.Parent(); t; t = t->Parent()) {
    const RectMask* mask = t->gameObject.GetComponent<RectMask>();
    if (!mask || !mask->IsEnabled()) continue;
    const UIRect* r = t->gameObject.GetComponent<UIRect>();
    if (!r) continue;
    // The infinities let the first corner set all four bounds. A turned mask clips to the upright
    // rectangle around it.
    float x0 = mathf::kInfinity, y0 = mathf::kInfinity, x1 = -mathf::kInfinity, y1 = -mathf::kInfinity;
    for (Vector2 c : r->WorldCorners()) {
      const Vector2 p = Canvas::CanvasToScreen(engine, c);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    if (!clip.on) {
      clip = {true, x0, y0, x1, y1};
    } else {
      // Nested masks intersect: 0..100 with 60..150 leaves 60..100.
      clip.x0 = std::max(clip.x0, x0);
      clip.y0 = std::max(clip.y0, y0);
      clip.x1 = std::min(clip.x1, x1);
      clip.y1 = std::min(clip.y1, y1);
    }
  }
  return clip;
}

class Writer {
 public:
  Writer(UiBatch& batch) : b_(batch) {}

  // Must come before the first Quad, which counts into the last range. A range can stay at zero
  // quads when the graphic then draws nothing.
  void SetClip(const Clip& c) {
    UiRange r;
    r.firstQuad = b_.QuadCount();
    r.clipped = c.on;
    if (c.on) {
      // Rounds outwards so partly covered edge pixels stay in: 10.4 to 20.2 gives clipX 10 and
      // width 21 - 10 = 11.
      r.clipX = static_cast<int>(std::floor(c.x0));
      r.clipY = static_cast<int>(std::floor(c.y0));
      r.clipWidth = std::max(0, static_cast<int>(std::ceil(c.x1)) - r.clipX);
      r.clipHeight = std::max(0, static_cast<int>(std::ceil(c.y1)) - r.clipY);
    }
    // Only the latest range is compared, because joining an earlier one would change the draw
    // order.
    if (!b_.ranges.empty()) {
      const UiRange& last = b_.ranges.back();
      if (last.clipped == r.clipped &&
          (!r.clipped || (last.clipX == r.clipX && last.clipY == r.clipY && last.clipWidth == r.clipWidth &&
                          last.clipHeight == r.clipHeight)))
        return;
    }
    b_.ranges.push_back(r);
  }

  // A quad covering [ua, ub] × [va, vb] of the picture box, with texture coordinates `uv`
  // (u0, v0, u1, v1) spread over it, turned about the picture's centre by `uvTurnDegrees`
  // (what the picture shows turns the other way).
  void Quad(const Box& box, float ua, float va, float ub, float vb, const float uv[4], Color c, const float shape[4],
            const float fill[4], float uvTurnDegrees = 0) {
    const Vector2 corners[4] = {box.At(ua * box.width, va * box.height), box.At(ua * box.width, vb * box.height),
                                box.At(ub * box.width, vb * box.height), box.At(ub * box.width, va * box.height)};
    float us[4] = {uv[0], uv[0], uv[2], uv[2]};
    float vs[4] = {uv[1], uv[3], uv[3], uv[1]};
    // Only the texture coordinates turn; the corners stay put. At 90 degrees the corner (0, 0)
    // reads from (1, 0).
    if (uvTurnDegrees != 0) {
      const float a = uvTurnDegrees * mathf::kDeg2Rad;
      const float cs = std::cos(a), sn = std::sin(a);
      for (int k = 0; k < 4; ++k) {
        const float du = us[k] - 0.5f, dv = vs[k] - 0.5f;
        us[k] = 0.5f + du * cs - dv * sn;
        vs[k] = 0.5f + du * sn + dv * cs;
      }
    }
    // Colour, shape and fill are the same on all four vertices. Four per quad is what QuadCount
    // divides by.
    for (int k = 0; k < 4; ++k)
      b_.vertices.push_back({corners[k].x, corners[k].y, us[k], vs[k], c.r, c.g, c.b, c.a, shape[0], shape[1], shape[2],
                             shape[3], fill[0], fill[1], fill[2], fill[3]});
    b_.ranges.back().quadCount += 1;
  }

 private:
  UiBatch& b_;
};

bool RoundPicture(Shape s) {
  // A shape not listed here counts as round, so a new stretchable shape has to be added or
  // preserveAspect will square it.
  return s != Shape::Rect && s != Shape::RoundedRect && s != Shape::Pill && s != Shape::Gradient;
}

// A name the catalogue does not know still draws (as a rectangle) but says so once: the game checks
// its names at start-up, so this is a name set later that slipped past that check.
const Picture& PictureOrPlain(const PictureCatalogue& catalogue, const std::string& name) {
  if (const Picture* p = catalogue.Find(name)) return *p;
  static std::set<std::string> told;
  if (told.insert(name).second) debug::Log("interface: no picture named '" + name + "'; drawn as a plain rectangle");
  // Static because the function returns a reference that must outlive the call.
  static const Picture plain;
  return plain;
}

void AddGlyphs(Writer& w, const std::vector<GlyphQuad>& glyphs, const Box& box) {
  const float shape[4] = {static_cast<float>(kTextShape), 0, 0, 0};
  const float fill[4] = {0, 1, 0, 1};
  for (const auto& g : glyphs) {
    // Glyph boxes are in the text box's pixels: map them through a unit box of the same frame.
    Box unit = box;
    // Quad multiplies positions by the box size; at size 1, glyph pixels pass through unchanged.
    unit.width = unit.height = 1;
    const float uv[4] = {g.u0, g.v0, g.u1, g.v1};
    w.Quad(unit, g.min.x, g.min.y, g.max.x, g.max.y, uv, g.color, shape, fill);
  }
}

void AddImage(Writer& w, FontAtlas& atlas, const PictureCatalogue& catalogue, const Image& img, Box box, Color color,
              float pxPerUnit) {
  const Picture& picture = PictureOrPlain(catalogue, img.sprite);
  const SpriteShape sprite{static_cast<Shape>(picture.shape), picture.direction};
  color = {color.r * picture.tint.r, color.g * picture.tint.g, color.b * picture.tint.b, color.a * picture.tint.a};
  // `box` is a copy, so it can shrink here. A box of 100 × 60 becomes 60 × 60 with its origin
  // moved 20 along the width.
  if (img.preserveAspect && RoundPicture(sprite.shape) && box.width != box.height) {
    const float side = std::min(box.width, box.height);
    box.origin = box.At((box.width - side) * 0.5f, (box.height - side) * 0.5f);
    box.width = box.height = side;
  }
  if (box.width <= 0 || box.height <= 0) return;
  float param = static_cast<float>(sprite.direction);
  // The radius is 10 canvas units, capped at half the shorter side: at 2 pixels per unit, a 100 ×
  // 30 box gets min(20, 15) = 15.
  if (sprite.shape == Shape::RoundedRect) param = std::min(10.0f * pxPerUnit, 0.5f * std::min(box.width, box.height));
  if (sprite.shape == Shape::Pill) param = 0.5f * std::min(box.width, box.height);
  // Half extents of the whole box, even when a fill crops the quad below.
  const float shape[4] = {static_cast<float>(sprite.shape), box.width * 0.5f, box.height * 0.5f, param};
  float ua = 0, va = 0, ub = 1, vb = 1;
  float fill[4] = {0, 1, 0, 1};
  const float amount = img.FillAmount();
  switch (img.fillMethod) {
    case Image::FillMethod::None:
      break;
    case Image::FillMethod::Horizontal:
      // An empty fill returns before the label, so that is not drawn either.
      if (amount <= 0) return;
      // Origin 1 keeps the far end: an amount of 0.25 covers 0.75 to 1 instead of 0 to 0.25.
      if (img.fillOrigin == 1)
        ua = 1 - amount;
      else
        ub = amount;
      break;
    case Image::FillMethod::Vertical:
      if (amount <= 0) return;
      if (img.fillOrigin == 1)
        va = 1 - amount;
      else
        vb = amount;
      break;
    case Image::FillMethod::Radial360:
      if (amount <= 0) return;
      // A radial fill keeps the full quad and leaves the sweep to the shader through these four
      // values.
      fill[0] = 3;
      fill[1] = amount;
      fill[2] = static_cast<float>(std::clamp(img.fillOrigin, 0, 3));
      fill[3] = img.fillClockwise ? 1 : 0;
      break;
  }
  // Same numbers as the covered part of the box, so a partial fill crops the picture instead of
  // squeezing it.
  const float uv[4] = {ua, va, ub, vb};
  // Texture space turned back by the fill's turn: the sweep, measured there, starts turned forward.
  const bool turned = img.fillMethod == Image::FillMethod::Radial360 && img.fillTurn != 0;
  w.Quad(box, ua, va, ub, vb, uv, color, shape, fill, turned ? -img.fillTurn : 0);
  if (!picture.label.empty()) {
    // The label keeps its own colour but takes the image's final alpha, so both fade together. It
    // is laid out in the whole box, which means a partial fill does not crop it.
    const Color ink{picture.labelColor.r, picture.labelColor.g, picture.labelColor.b, picture.labelColor.a * color.a};
    AddGlyphs(w,
              LayoutText(atlas, picture.label, box.height * 0.68f, pxPerUnit, box.width, box.height,
                         TextAlignment::MiddleCenter, ink),
              box);
  }
}

void AddText(Writer& w, FontAtlas& atlas, const Text& text, const Box& box, Color color, float pxPerUnit) {
  if (text.text.empty()) return;
  const std::vector<GlyphQuad> glyphs =
      LayoutText(atlas, text.text, text.fontSize * pxPerUnit, pxPerUnit, box.width, box.height, text.alignment, color);
  AddGlyphs(w, glyphs, box);
}

void Build(const Engine& engine, FontAtlas& atlas, UiBatch& out) {
  // Starting from empty lets BuildUiBatch call this twice on the same batch.
  out.vertices.clear();
  out.ranges.clear();
  Writer w(out);
  const float canvasScale = Canvas::ScaleFactor(engine);
  const PictureCatalogue& pictures = PictureCatalogue::Of(engine);
  for (const Graphic* g : DrawList(engine)) {
    const UIRect* rect = g->GetUIRect();
    if (!rect) continue;
    const Color color = WidgetTint(*g);
    // Practically transparent graphics are left out before any layout work.
    if (color.a <= 0.002f) continue;
    std::array<Vector2, 4> px = rect->WorldCorners();
    for (auto& p : px) p = Canvas::CanvasToScreen(engine, p);
    const Box box = BoxFromCorners(px);
    // Pixels per canvas unit along the element, its own and its parents' scale included.
    const float localWidth = rect->Size().x;
    // A 200-unit rect covering 300 pixels gives 1.5. A rect with almost no width cannot be divided
    // by, so it uses the canvas scale.
    const float pxPerUnit = localWidth > 1e-4f ? box.width / localWidth : canvasScale;
    const Clip clip = ClipFor(engine, *g);
    // Skipped before SetClip, so a fully masked graphic adds no range.
    if (clip.on && (clip.x1 <= clip.x0 || clip.y1 <= clip.y0)) continue;
    w.SetClip(clip);
    if (const auto* text = dynamic_cast<const Text*>(g)) {
      AddText(w, atlas, *text, box, color, pxPerUnit);
    } else if (const auto* img = dynamic_cast<const Image*>(g)) {
      AddImage(w, atlas, pictures, *img, box, color, pxPerUnit);
    } else {
      // Any other graphic becomes a full rectangle in its tint, with no fill.
      const float shape[4] = {0, box.width * 0.5f, box.height * 0.5f, 0};
      const float fill[4] = {0, 1, 0, 1};
      const float uv[4] = {0, 0, 1, 1};
      w.Quad(box, 0, 0, 1, 1, uv, color, shape, fill);
    }
  }
}

}  // namespace

void BuildUiBatch(const Engine& engine, FontAtlas& atlas, UiBatch& out) {
  // Read before the build so that a clear of the atlas during it shows up as a different number.
  const int generation = atlas.Generation();
  Build(engine, atlas, out);
  // Glyphs baked before a clear of the atlas point at texels that are gone: lay out once more.
  if (atlas.Generation() != generation) Build(engine, atlas, out);
}

}  // namespace sl::render
