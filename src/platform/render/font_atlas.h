#pragma once
// Glyphs for the interface: TrueType fonts rasterised into one distance-field atlas, baked on
// first use. A distance field stays sharp when a glyph is drawn at any size: texel value 128 is
// the outline, larger is inside, and kPadding pixels (at kBakePixels) of fall-off surround it.
//
// The renderer uploads the atlas region TakeDirty() reports before drawing. When the atlas is
// full it is cleared to make room and Generation() grows: glyphs fetched before that are stale.

#include <cstdint>
#include <memory>
#include <string>

namespace sl::render {

enum class FontStyle { Regular = 0, Bold = 1 };

struct Glyph {
  float advance = 0;                     ///< pen advance, px at kBakePixels
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< quad around the pen on the baseline, px at kBakePixels, y up
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  ///< atlas coordinates; (u0, v0) goes with (x0, y0)
  bool visible = false;                  ///< false for blanks
};

class FontAtlas {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr float kBakePixels = 42;
  static constexpr int kPadding = 6;

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  /// Reads a .ttf for a style. On failure returns false with the reason in `error`.
  bool Load(FontStyle style, const std::string& path, std::string& error);
  /// Whether any font is loaded (a missing bold face falls back to the regular one).
  bool HasFont() const;

  /// The glyph for a code point (a missing one draws the font's blank box).
  const Glyph& Get(FontStyle style, char32_t codepoint);
  /// Extra advance between two code points, px at kBakePixels.
  float Kerning(FontStyle style, char32_t left, char32_t right) const;
  /// Line metrics at kBakePixels: ascent above the baseline, descent below (negative), gap.
  float Ascent(FontStyle style) const;
  float Descent(FontStyle style) const;
  float LineGap(FontStyle style) const;

  /// kAtlasSize × kAtlasSize single-channel texels, row 0 at v = 0.
  const std::uint8_t* Pixels() const;
  /// The region changed since the last call; false when nothing changed.
  bool TakeDirty(int& x, int& y, int& width, int& height);
  int Generation() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl::render
