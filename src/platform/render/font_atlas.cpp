/*
 * Bakes glyphs on demand, as signed distance fields, into one square single-channel atlas shared
 * by two font faces. Load parses a font and sets its scale; Get answers from the face's glyph map
 * and, on a miss, has Bake render the glyph and Place find room for it on a shelf. When the atlas
 * is full, both faces' maps and all pixels are cleared and the generation goes up, which makes
 * texture coordinates handed out earlier stale. The renderer is expected to copy changed pixels by
 * TakeDirty and to watch Generation.
 */
#include "platform/render/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/data_file.h"

namespace sl::render {

namespace {

constexpr std::size_t kFontFileLimit = 32u << 20;  // DejaVu Sans is 0.7 MiB; CJK fonts reach 20 MiB

// `info` points into `data`, so the bytes must stay unchanged for as long as the face is in use.
// The vertical metrics are kept in font units and scaled when read.
struct Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 0;  // font units → px at kBakePixels
  int ascent = 0, descent = 0, lineGap = 0;
  std::unordered_map<char32_t, Glyph> glyphs;
};

}  // namespace

struct FontAtlas::Impl {
  Face faces[2];
  bool loaded[2] = {false, false};
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
  int penX = 1, penY = 1, rowHeight = 0;  // shelf packing
  // An empty rectangle is stored inside out, so the first min and max against a block give exactly
  // that block's bounds.
  int dirtyX0 = kAtlasSize, dirtyY0 = kAtlasSize, dirtyX1 = 0, dirtyY1 = 0;
  int generation = 0;
  Glyph blank;

  // The face for a style: a missing one falls back to whichever is loaded.
  int FaceIndex(FontStyle style) const {
    // With neither face loaded this gives 1, so callers check for a font first.
    const int i = static_cast<int>(style);
    if (loaded[i]) return i;
    return loaded[0] ? 0 : 1;
  }
  const Face* Pick(FontStyle style) const { return loaded[0] || loaded[1] ? &faces[FaceIndex(style)] : nullptr; }

  void Clear() {
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
    for (auto& f : faces) f.glyphs.clear();
    penX = penY = 1;
    rowHeight = 0;
    // The whole atlas counts as changed, so that old glyphs are wiped from the uploaded copy too.
    dirtyX0 = dirtyY0 = 0;
    dirtyX1 = dirtyY1 = kAtlasSize;
    ++generation;
    debug::Log("render: glyph atlas full, cleared");
  }

  // Finds room for a w × h block; clears the atlas once when it is full.
  bool Place(int w, int h, int& x, int& y) {
    // The second attempt runs on an empty atlas, so false means the block is too big for any atlas
    // state.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (penX + w + 1 > kAtlasSize) {
        penX = 1;
        // One empty pixel stays between shelves, as between blocks: a shelf at 1 with height 20
        // fills rows 1 to 20, and the next starts at 22.
        penY += rowHeight + 1;
        rowHeight = 0;
      }
      if (penY + h + 1 <= kAtlasSize && w + 2 <= kAtlasSize) {
        x = penX;
        y = penY;
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
        return true;
      }
      Clear();
    }
    return false;
  }

  Glyph Bake(Face& face, char32_t cp) {
    Glyph g;
    // A code point the font lacks gives index 0, the font's missing-glyph shape.
    const int index = stbtt_FindGlyphIndex(&face.info, static_cast<int>(cp));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * face.scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The outline has the value 128, and values fall by 128 over kPadding pixels: half the padding
    // outside gives 64, the full padding 0. The returned size includes the padding on every side.
    unsigned char* sdf = stbtt_GetGlyphSDF(&face.info, face.scale, index, kPadding, 128,
                                           128.0f / static_cast<float>(kPadding), &w, &h, &xoff, &yoff);
    if (!sdf) return g;  // a blank (space): advance only
    int ax = 0, ay = 0;
    if (Place(w, h, ax, ay)) {
      for (int row = 0; row < h; ++row)
        std::copy_n(sdf + row * w, w, pixels.begin() + static_cast<std::ptrdiff_t>((ay + row) * kAtlasSize + ax));
      dirtyX0 = std::min(dirtyX0, ax);
      dirtyY0 = std::min(dirtyY0, ay);
      dirtyX1 = std::max(dirtyX1, ax + w);
      dirtyY1 = std::max(dirtyY1, ay + h);
      // Bitmap rows run downwards from yoff below the baseline; the pen space runs upwards.
      g.x0 = static_cast<float>(xoff);
      g.x1 = static_cast<float>(xoff + w);
      // For example, yoff = −30 and h = 40 give y1 = 30 and y0 = −10, a block reaching 10 px below
      // the baseline. The v coordinates follow the same flip, so v0 belongs to the bitmap's last
      // row.
      g.y1 = static_cast<float>(-yoff);
      g.y0 = static_cast<float>(-yoff - h);
      const float s = 1.0f / kAtlasSize;
      g.u0 = static_cast<float>(ax) * s;
      g.u1 = static_cast<float>(ax + w) * s;
      g.v0 = static_cast<float>(ay + h) * s;
      g.v1 = static_cast<float>(ay) * s;
      g.visible = true;
    }
    stbtt_FreeSDF(sdf, nullptr);
    return g;
  }
};

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()) {}
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(FontStyle style, const std::string& path, std::string& error) {
  std::string bytes;
  try {
    bytes = sl::data::ReadDataFile(path, kFontFileLimit);
  } catch (const sl::data::FileError& e) {
    error = std::string("cannot read font ") + e.what();
    return false;
  }
  // A failed read has returned by now with the old face intact. From here on the old bytes are
  // gone, so a parse failure must also mark the style as not loaded.
  Face& face = impl_->faces[static_cast<int>(style)];
  face.data.assign(bytes.begin(), bytes.end());
  face.glyphs.clear();
  // The empty test comes first because the offset lookup reads the header. Index 0 picks the first
  // font of a collection.
  if (face.data.empty() ||
      !stbtt_InitFont(&face.info, face.data.data(), stbtt_GetFontOffsetForIndex(face.data.data(), 0))) {
    error = "not a TrueType font: " + path;
    impl_->loaded[static_cast<int>(style)] = false;
    return false;
  }
  // Maps the em square, not the span from ascent to descent, to kBakePixels.
  face.scale = stbtt_ScaleForMappingEmToPixels(&face.info, kBakePixels);
  stbtt_GetFontVMetrics(&face.info, &face.ascent, &face.descent, &face.lineGap);
  impl_->loaded[static_cast<int>(style)] = true;
  return true;
}

bool FontAtlas::HasFont() const { return impl_->loaded[0] || impl_->loaded[1]; }

// The reference stays good while other glyphs are inserted, but not past a clear, which any later
// miss may cause, or a reload of the face. Blank glyphs are cached as well.
const Glyph& FontAtlas::Get(FontStyle style, char32_t codepoint) {
  if (!HasFont()) return impl_->blank;
  Face& face = impl_->faces[impl_->FaceIndex(style)];
  auto it = face.glyphs.find(codepoint);
  if (it != face.glyphs.end()) return it->second;
  Glyph g = impl_->Bake(face, codepoint);
  return face.glyphs[codepoint] = g;  // Bake may have cleared the map; insert afterwards
}

float FontAtlas::Kerning(FontStyle style, char32_t left, char32_t right) const {
  if (!HasFont()) return 0;
  const Face& face = impl_->faces[impl_->FaceIndex(style)];
  return static_cast<float>(
             stbtt_GetCodepointKernAdvance(&face.info, static_cast<int>(left), static_cast<int>(right))) *
         face.scale;
}

float FontAtlas::Ascent(FontStyle style) const {
  const Face* f = impl_->Pick(style);
  // Without a font, ascent and descent fall back to 0.8 and −0.2 of the bake size, together one
  // em, so layout still gets usable lines.
  return f ? static_cast<float>(f->ascent) * f->scale : kBakePixels * 0.8f;
}
float FontAtlas::Descent(FontStyle style) const {
  const Face* f = impl_->Pick(style);
  return f ? static_cast<float>(f->descent) * f->scale : -kBakePixels * 0.2f;
}
float FontAtlas::LineGap(FontStyle style) const {
  const Face* f = impl_->Pick(style);
  return f ? static_cast<float>(f->lineGap) * f->scale : 0;
}

const std::uint8_t* FontAtlas::Pixels() const { return impl_->pixels.data(); }

// Hands over the union of the changes and forgets it, so the caller must upload it now. Blocks of
// 10 × 10 at (1, 1) and 20 × 15 at (50, 1) give one area of 69 × 15 at (1, 1). On false the
// outputs are untouched.
bool FontAtlas::TakeDirty(int& x, int& y, int& width, int& height) {
  Impl& s = *impl_;
  if (s.dirtyX1 <= s.dirtyX0 || s.dirtyY1 <= s.dirtyY0) return false;
  x = s.dirtyX0;
  y = s.dirtyY0;
  width = s.dirtyX1 - s.dirtyX0;
  height = s.dirtyY1 - s.dirtyY0;
  s.dirtyX0 = s.dirtyY0 = kAtlasSize;
  s.dirtyX1 = s.dirtyY1 = 0;
  return true;
}

int FontAtlas::Generation() const { return impl_->generation; }

}  // namespace sl::render
