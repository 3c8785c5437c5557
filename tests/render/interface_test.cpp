// The interface as quads: sprite names, fills, widget looks, masks, and text laid out with the
// real font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/render/font_atlas.h"
#include "platform/render/ui_batch.h"
#include "platform/ui/pictures.h"
#include "platform/ui/ui.h"

namespace sl::render {
namespace {

// Checks the interface as lists of quads, before any drawing. Elements placed on a canvas in a
// headless engine go through BuildUiBatch, and the tests read back the vertices, four to a quad,
// and the ranges that carry the clipping. Text is also checked one step lower, by giving strings
// straight to LayoutText, and lower still by reading the atlas pixels a glyph was baked into. An
// atlas needs a font loaded before it yields text, so tests that expect letters load one of these
// faces first.
const std::string kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(Sprites, NamesMatchIgnoringCaseAndSeparatorsAndUnknownOnesArePlain) {
  struct Case {
    const char* name;
    SpriteShape shape;
  };
  // An arrow's second value is its direction: up 1, left 2 and down 3 follow one another
  // anticlockwise from the plain arrow's 0.
  const Case cases[] = {
      {"", {Shape::Rect}},
      {"Circle", {Shape::Circle}},
      {"knob", {Shape::Circle}},
      {"rounded_rect", {Shape::RoundedRect}},
      {"Rounded Rect", {Shape::RoundedRect}},
      {"Panel", {Shape::RoundedRect}},
      {"gauge-dial", {Shape::Dial}},
      {"needle", {Shape::Needle}},
      {"arrow", {Shape::Arrow, 0}},
      {"ArrowUp", {Shape::Arrow, 1}},
      {"arrow_left", {Shape::Arrow, 2}},
      {"arrowDown", {Shape::Arrow, 3}},
      {"checkmark", {Shape::Checkmark}},
      {"ring", {Shape::Ring}},
      {"speedometer", {Shape::Rect}},
  };
  for (const auto& c : cases) EXPECT_EQ(ShapeForSprite(c.name), c.shape) << "'" << c.name << "'";
}

class Batch : public ::testing::Test {
 protected:
  HeadlessRuntime run;
  // Members are built in the order they are declared, so the runtime has to come before the
  // reference into it.
  Engine& engine = run.GetEngine();
  FontAtlas atlas;
  GameObject* canvas = nullptr;

  void SetUp() override {
    canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // An element of `size` with its bottom-left corner at `corner` (canvas units).
  template <class G>
  G* Make(Vector2 corner, Vector2 size, GameObject* parent = nullptr) {
    GameObject* o = engine.CreateObject("g", parent ? parent : canvas);
    auto* r = o->AddComponent<UIRect>();
    // With both anchors and the pivot at the bottom-left, sizeDelta is the whole size and the
    // anchored position is the corner itself, so expected bounds can be read off the arguments.
    r->anchorMin = r->anchorMax = {0, 0};
    r->pivot = {0, 0};
    r->sizeDelta = size;
    r->SetAnchoredPosition(corner);
    return o->AddComponent<G>();
  }
  UiBatch Build() {
    UiBatch b;
    BuildUiBatch(engine, atlas, b);
    return b;
  }
  // Pixel bounds of quad q.
  static std::array<float, 4> Bounds(const UiBatch& b, std::size_t q) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (std::size_t k = 0; k < 4; ++k) {
      // Quad q owns vertices 4q to 4q + 3. Taking extremes makes the order of the corners
      // irrelevant, and a turned quad gives the box around it.
      const UiVertex& v = b.vertices[q * 4 + k];
      x0 = std::min(x0, v.x);
      y0 = std::min(y0, v.y);
      x1 = std::max(x1, v.x);
      y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1, y1};
  }
};

TEST_F(Batch, FillsCropTheQuadOrSweepInTheShader) {
  struct Case {
    Image::FillMethod method;
    int origin;
    float amount;
    std::array<float, 4> bounds;  // expected x0, y0, x1, y1 at 1024 × 576 (one unit, one pixel)
    float shaderFill;             // 3 for a radial sweep, else 0
  };
  // A straight fill keeps its share of the 200 by 100 picture starting from the origin's side: a
  // quarter of the width is 50 pixels, so origin 0 leaves x from 100 to 150 and origin 1 leaves
  // 250 to 300. Method None ignores its amount of 0.3.
  const Case cases[] = {
      {Image::FillMethod::None, 0, 0.3f, {100, 100, 300, 200}, 0},
      {Image::FillMethod::Horizontal, 0, 0.25f, {100, 100, 150, 200}, 0},
      {Image::FillMethod::Horizontal, 1, 0.25f, {250, 100, 300, 200}, 0},
      {Image::FillMethod::Vertical, 0, 0.5f, {100, 100, 300, 150}, 0},
      {Image::FillMethod::Vertical, 1, 0.5f, {100, 150, 300, 200}, 0},
      {Image::FillMethod::Radial360, 2, 0.4f, {100, 100, 300, 200}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.origin);
    // Images of earlier cases stay on the canvas, so they are switched off to leave just one quad
    // to measure.
    for (GameObject* o : engine.Objects())
      if (o != canvas) o->SetActive(false);
    auto* img = Make<Image>({100, 100}, {200, 100});
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->SetFillAmount(c.amount);
    const UiBatch b = Build();
    ASSERT_EQ(b.QuadCount(), 1u);
    const auto got = Bounds(b, 0);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(got[static_cast<std::size_t>(k)], c.bounds[static_cast<std::size_t>(k)], 1e-3f);
    EXPECT_EQ(b.vertices[0].fillMethod, c.shaderFill);
    if (c.shaderFill > 0) {
      EXPECT_FLOAT_EQ(b.vertices[0].fillAmount, c.amount);
      EXPECT_FLOAT_EQ(b.vertices[0].fillOrigin, 2);
    }
    // The picture keeps its full size for the shape, however much is cropped.
    EXPECT_FLOAT_EQ(b.vertices[0].halfWidth, 100);
    EXPECT_FLOAT_EQ(b.vertices[0].halfHeight, 50);
    // At amount 0 nothing is left to draw and the quad disappears altogether, except without a
    // fill method, where the amount has no effect.
    img->SetFillAmount(0);
    EXPECT_EQ(Build().QuadCount(), c.method == Image::FillMethod::None ? 1u : 0u);
  }
}

// A catalogue picture draws its shape in the image's colour times its tint, with its label on
// top; a name nobody knows draws a rectangle and says so once.
TEST_F(Batch, CataloguePicturesDrawTintedWithTheirLabelAndUnknownNamesAreLoggedOnce) {
  std::string error;
  ASSERT_TRUE(atlas.Load(FontStyle::Regular, kRegular, error)) << error;
  Picture badge;
  badge.shape = PictureShape::Pill;
  badge.tint = {0.5f, 1, 0.25f, 1};
  badge.label = "GO";
  badge.labelColor = Color::Black();
  auto& catalogue = engine.AddSystem<PictureCatalogue>();
  catalogue.Add("Go_Badge", badge);
  ASSERT_TRUE(catalogue.Knows("go badge")) << "matched like the built-in names";
  EXPECT_TRUE(catalogue.Knows("needle"));
  EXPECT_FALSE(catalogue.Knows("needle_green"));

  auto* img = Make<Image>({100, 100}, {200, 50});
  img->sprite = "go_badge";
  img->color = {0.8f, 0.8f, 0.8f, 1};
  UiBatch b = Build();
  ASSERT_EQ(b.QuadCount(), 3u) << "the pill and two glyphs";
  EXPECT_FLOAT_EQ(b.vertices[0].shape, static_cast<float>(Shape::Pill));
  // The image's 0.8 in each channel times the tint gives 0.8 × 0.5 = 0.4, 0.8 × 1 = 0.8 and 0.8 ×
  // 0.25 = 0.2.
  EXPECT_FLOAT_EQ(b.vertices[0].r, 0.4f);
  EXPECT_FLOAT_EQ(b.vertices[0].g, 0.8f);
  EXPECT_FLOAT_EQ(b.vertices[0].b, 0.2f);
  // Glyph quads follow the pill, so they lie over it. Their red is 0 because the label has its own
  // black, and each box must stay within the image, x from 100 to 300 and y from 100 to 150.
  for (std::size_t q = 1; q < 3; ++q) {
    EXPECT_FLOAT_EQ(b.vertices[q * 4].shape, static_cast<float>(sl::render::kTextShape));
    EXPECT_FLOAT_EQ(b.vertices[q * 4].r, 0);
    const auto box = Bounds(b, q);
    EXPECT_GT(box[0], 100);
    EXPECT_LT(box[2], 300);
    EXPECT_GT(box[1], 100);
    EXPECT_LT(box[3], 150);
  }

  // The capture starts before the unknown name is first built, or the line it logs would be
  // missed. The second build below shows that it is not logged again.
  debug::LogCapture log;
  img->sprite = "no_such_badge";
  b = Build();
  Build();
  ASSERT_EQ(b.QuadCount(), 1u);
  EXPECT_FLOAT_EQ(b.vertices[0].shape, static_cast<float>(Shape::Rect));
  EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                          [](const std::string& l) { return l.find("'no_such_badge'") != std::string::npos; }),
            1);
}

TEST_F(Batch, ScreenScaleAndRotationCarryTheQuad) {
  engine.SetScreenSize(2048, 1152);  // twice the reference: two pixels a unit
  auto* img = Make<Image>({100, 100}, {200, 100});
  img->transform.SetLocalEulerAngles({0, 0, 90});  // about the pivot at the bottom-left corner
  const UiBatch b = Build();
  ASSERT_EQ(b.QuadCount(), 1u);
  // Two pixels a unit make the picture 400 by 200 with its pivot at (200, 200). After the turn its
  // height reaches left to x = 0 and its width up to y = 600, yet the half width still describes
  // the unturned picture.
  const auto got = Bounds(b, 0);
  EXPECT_NEAR(got[0], 0, 1e-2f);  // the 400 px width now runs upwards, left of the pivot
  EXPECT_NEAR(got[1], 200, 1e-2f);
  EXPECT_NEAR(got[2], 200, 1e-2f);
  EXPECT_NEAR(got[3], 600, 1e-2f);
  EXPECT_NEAR(b.vertices[0].halfWidth, 200, 1e-3f);
}

TEST_F(Batch, WidgetsDarkenWhilePressedAndGreyOutWhenNotInteractable) {
  struct Case {
    const char* state;
    Color expected;
  };
  const Color base{0.2f, 0.6f, 1.0f, 1};
  const float grey = 0.3f * 0.2f + 0.59f * 0.6f + 0.11f * 1.0f;
  // Disabled moves each channel 60 percent of the way to the grey 0.524, then dims it by 0.85: red
  // 0.2 becomes 0.394 and ends at 0.335. Pressed multiplies the colour by 0.7 and leaves alpha
  // alone.
  auto greyed = [&](float c) { return (c + (grey - c) * 0.6f) * 0.85f; };
  const Case cases[] = {{"plain", base},
                        {"idle", base},
                        {"pressed", {0.14f, 0.42f, 0.7f, 1}},
                        {"disabled", {greyed(0.2f), greyed(0.6f), greyed(1.0f), 0.55f}},
                        {"group", {0.2f, 0.6f, 1.0f, 0.5f}}};
  for (const auto& c : cases) {
    auto* img = Make<Image>({0, 0}, {10, 10});
    img->color = base;
    const std::string s = c.state;
    if (s != "plain") {
      auto* b = img->gameObject.AddComponent<Button>();
      if (s == "pressed") b->PointerPress(PointerEvent{});
      if (s == "disabled") b->interactable = false;
      if (s == "group") img->gameObject.AddComponent<CanvasGroup>()->alpha = 0.5f;
    }
    const Color got = WidgetTint(*img);
    EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.state;
    EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.state;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.state;
    EXPECT_NEAR(got.a, c.expected.a, 1e-5f) << c.state;
  }
}

TEST_F(Batch, MasksClipTheirSubtreeAndHiddenGraphicsAddNothing) {
  auto* viewport = Make<Image>({100, 100}, {200, 200});
  viewport->gameObject.AddComponent<RectMask>();
  // This child is wider than the viewport and only 50 high, so the 200 by 200 clip rectangle
  // expected below is the mask's and not its own.
  auto* inner = Make<Image>({0, 0}, {400, 50}, &viewport->gameObject);
  (void)inner;
  auto* clear = Make<Image>({500, 100}, {50, 50});
  clear->color.a = 0;
  Make<Image>({600, 100}, {50, 50});
  const UiBatch b = Build();
  ASSERT_EQ(b.QuadCount(), 3u);  // the transparent one is left out
  // Clipping is off, on, then off again, so neighbouring quads cannot share a range; the last one
  // shows that the mask ends with its subtree.
  ASSERT_EQ(b.ranges.size(), 3u);
  EXPECT_FALSE(b.ranges[0].clipped);  // the viewport itself draws unclipped
  EXPECT_TRUE(b.ranges[1].clipped);
  EXPECT_EQ(b.ranges[1].clipX, 100);
  EXPECT_EQ(b.ranges[1].clipY, 100);
  EXPECT_EQ(b.ranges[1].clipWidth, 200);
  EXPECT_EQ(b.ranges[1].clipHeight, 200);
  EXPECT_FALSE(b.ranges[2].clipped);
}

class Layout : public ::testing::Test {
 protected:
  FontAtlas atlas;
  void SetUp() override {
    std::string error;
    // A fatal failure here keeps the test body from running, so no layout is measured without both
    // faces.
    ASSERT_TRUE(atlas.Load(FontStyle::Regular, kRegular, error)) << error;
    ASSERT_TRUE(atlas.Load(FontStyle::Bold, kBold, error)) << error;
  }
  struct Extent {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  };
  static Extent Of(const std::vector<GlyphQuad>& quads) {
    Extent e;
    for (const auto& q : quads) {
      e.x0 = std::min(e.x0, q.min.x);
      e.y0 = std::min(e.y0, q.min.y);
      e.x1 = std::max(e.x1, q.max.x);
      e.y1 = std::max(e.y1, q.max.y);
    }
    return e;
  }
};

TEST_F(Layout, AlignmentPlacesTheTextAtTheRightSideOfItsBox) {
  const float w = 600, h = 300;
  // The cast relies on the enum running row by row from upper left to lower right. For a = 5 the
  // column is 2 and the row 1, so the right edge is compared with 600 and the vertical middle with
  // 150.
  for (int a = 0; a < 9; ++a) {
    const auto quads = LayoutText(atlas, "Gear 3", 40, 1, w, h, static_cast<TextAlignment>(a), Color::White());
    ASSERT_EQ(quads.size(), 5u);  // the blank has no quad
    const Extent e = Of(quads);
    const int column = a % 3, row = a / 3;
    const float slack = 12;  // glyph padding and side bearings
    const float across[3] = {e.x0, (e.x0 + e.x1) / 2, e.x1}, wantAcross[3] = {0, w / 2, w};
    // Y grows upwards, so the upper row compares the top edge with h and the lower row the bottom
    // edge with 0.
    const float down[3] = {e.y1, (e.y0 + e.y1) / 2, e.y0}, wantDown[3] = {h, h / 2, 0};
    EXPECT_NEAR(across[column], wantAcross[column], slack) << a;
    EXPECT_NEAR(down[row], wantDown[row], slack) << a;
    EXPECT_LE(e.y1, h + 8) << a;
    EXPECT_GE(e.y0, -8) << a;
  }
}

TEST_F(Layout, WordsWrapAtTheBoxWidthAndNewlinesBreakLines) {
  const auto one =
      LayoutText(atlas, "launch control ready", 30, 1, 2000, 100, TextAlignment::UpperLeft, Color::White());
  const auto wrapped =
      LayoutText(atlas, "launch control ready", 30, 1, 150, 100, TextAlignment::UpperLeft, Color::White());
  ASSERT_EQ(one.size(), wrapped.size());
  const Extent single = Of(one), narrow = Of(wrapped);
  EXPECT_GT(single.x1, 150);
  EXPECT_LE(narrow.x1, 150 + 8);
  // Three lines stack downwards, about one line height (1.16 em) apart.
  EXPECT_NEAR(narrow.y1 - narrow.y0, (single.y1 - single.y0) + 2 * 30 * 1.164f, 3);

  const auto broken = LayoutText(atlas, "a\nb", 30, 1, 2000, 100, TextAlignment::UpperLeft, Color::White());
  ASSERT_EQ(broken.size(), 2u);
  // Bottom edges are compared because both letters stand on the baseline while their tops differ.
  // One line is 30 × 1.164 = 34.9 pixels.
  EXPECT_NEAR(broken[0].min.y - broken[1].min.y, 30 * 1.164f, 1);
  EXPECT_NEAR(broken[0].min.x, broken[1].min.x, 3);
}

TEST_F(Layout, RichTextSetsBoldColourAndSize) {
  const auto plain = LayoutText(atlas, "WIN", 40, 1, 1000, 100, TextAlignment::MiddleLeft, Color::White());
  const auto bold = LayoutText(atlas, "<b>WIN</b>", 40, 1, 1000, 100, TextAlignment::MiddleLeft, Color::White());
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(bold.size(), 3u);
  EXPECT_GT(Of(bold).x1 - Of(bold).x0, Of(plain).x1 - Of(plain).x0);  // the bold face is wider

  const auto coloured = LayoutText(atlas, "a<color=#00ff0080>b</color>c", 40, 1, 1000, 100, TextAlignment::MiddleLeft,
                                   Color(1, 1, 1, 0.5f));
  ASSERT_EQ(coloured.size(), 3u);
  EXPECT_FLOAT_EQ(coloured[0].color.g, 1);
  EXPECT_FLOAT_EQ(coloured[1].color.r, 0);
  // The tag's 80 is 128/255, about 0.502, and half of that is 0.251, which just fits the tolerance
  // around 0.25.
  EXPECT_NEAR(coloured[1].color.a, 0.25f, 1e-3f);  // the tag's alpha, times the text's own
  EXPECT_FLOAT_EQ(coloured[2].color.r, 1);

  // <size> is in canvas units: at two pixels a unit, size 30 is 60 pixels.
  const auto sized =
      LayoutText(atlas, "<size=30>H</size>H", 20, 2, 1000, 200, TextAlignment::MiddleLeft, Color::White());
  ASSERT_EQ(sized.size(), 2u);
  const float big = sized[0].max.y - sized[0].min.y, small = sized[1].max.y - sized[1].min.y;
  // The size passed in is already in pixels, while the tag's is doubled: 60 against 20 gives 3.
  // Doubling both would give 1.5.
  EXPECT_NEAR((big - 2 * 6 * 60 / 42.0f) / (small - 2 * 6 * 20 / 42.0f), 3.0f, 0.1f);

  // Something that only looks like a tag is drawn as it is.
  EXPECT_EQ(LayoutText(atlas, "<nope>", 40, 1, 1000, 100, TextAlignment::MiddleLeft, Color::White()).size(), 6u);
}

TEST(Font, GlyphsBakeIntoTheAtlasOnceAndMissingFontsSaySo) {
  FontAtlas atlas;
  std::string error;
  EXPECT_FALSE(atlas.Load(FontStyle::Regular, "/no/such/font.ttf", error));
  EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
  EXPECT_FALSE(atlas.HasFont());
  // Without a font the layout comes back empty, and the same atlas can still load a good font
  // afterwards.
  EXPECT_TRUE(LayoutText(atlas, "text", 20, 1, 100, 100, TextAlignment::MiddleCenter, Color::White()).empty());

  ASSERT_TRUE(atlas.Load(FontStyle::Regular, kRegular, error)) << error;
  int x = 0, y = 0, w = 0, h = 0;
  // Loading a font bakes nothing; the first Get of a visible glyph does. TakeDirty reports a
  // changed area once and clears it, so a further call returns false until something new is baked.
  EXPECT_FALSE(atlas.TakeDirty(x, y, w, h));
  const Glyph o = atlas.Get(FontStyle::Regular, U'O');
  ASSERT_TRUE(o.visible);
  EXPECT_GT(o.advance, 0);
  ASSERT_TRUE(atlas.TakeDirty(x, y, w, h));
  // The ring of an O: the middle of its stroke is inside (> 128), its hole and corners outside.
  const auto texel = [&](float u, float v) {
    const int tx = static_cast<int>(u * FontAtlas::kAtlasSize), ty = static_cast<int>(v * FontAtlas::kAtlasSize);
    return atlas.Pixels()[ty * FontAtlas::kAtlasSize + tx];
  };
  const float um = (o.u0 + o.u1) / 2, vm = (o.v0 + o.v1) / 2;
  EXPECT_LT(texel(um, vm), 128);                          // the hole
  EXPECT_LT(texel(o.u0 + 0.0005f, o.v1 + 0.0005f), 128);  // a corner
  bool strokeFound = false;
  // Walking along the middle row from the left edge to the centre has to cross the letter's left
  // stroke. The limit of 150 lies above the edge value 128, so a merely grazed outline does not
  // count.
  for (float u = o.u0; u < um; u += 0.0005f) strokeFound = strokeFound || texel(u, vm) > 150;
  EXPECT_TRUE(strokeFound);
  EXPECT_FALSE(atlas.TakeDirty(x, y, w, h));
  atlas.Get(FontStyle::Regular, U'O');
  EXPECT_FALSE(atlas.TakeDirty(x, y, w, h));  // cached

  // A blank has nothing to draw but still moves the text on, which keeps words apart.
  const Glyph blank = atlas.Get(FontStyle::Regular, U' ');
  EXPECT_FALSE(blank.visible);
  EXPECT_GT(blank.advance, 0);
  // Without a bold face, bold text uses the regular one.
  EXPECT_EQ(atlas.Get(FontStyle::Bold, U'O').advance, o.advance);
}

}  // namespace
}  // namespace sl::render
