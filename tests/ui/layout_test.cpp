// Layout of interface rects and hit testing through rotated and scaled chains.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/core/headless.h"
#include "platform/ui/ui.h"

namespace sl {
namespace {

void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

class Layout : public ::testing::Test {
 protected:
  HeadlessRuntime run;
  Engine& engine = run.GetEngine();
  GameObject* canvas = nullptr;

  void SetUp() override {
    canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }

  UIRect* Element(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                  Vector2 sizeDelta, Vector2 position = {}) {
    GameObject* o = engine.CreateObject(name, parent ? parent : canvas);
    auto* r = o->AddComponent<UIRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->sizeDelta = sizeDelta;
    r->SetAnchoredPosition(position);
    return r;
  }
};

TEST_F(Layout, AnchorsPivotSizeAndOffsetPlaceTopLevelRects) {
  const float W = 1024, H = 576;
  struct Case {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, position;
    Vector2 bottomLeft, topRight;
  };
  const Case cases[] = {
      {"centred point anchor",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {200, 100},
       {0, 0},
       {W / 2 - 100, H / 2 - 50},
       {W / 2 + 100, H / 2 + 50}},
      {"bottom-left corner, offset", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {10, 20}, {110, 70}},
      {"top-right corner, inset", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -20}, {W - 110, H - 70}, {W - 10, H - 20}},
      {"left pivot on the centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0.5f},
       {200, 100},
       {0, 0},
       {W / 2, H / 2 - 50},
       {W / 2 + 200, H / 2 + 50}},
      {"stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -20}, {0, 0}, {20, 10}, {W - 20, H - 10}},
      {"top bar stretched across", {0, 1}, {1, 1}, {0.5f, 1}, {0, 60}, {0, 0}, {0, H - 60}, {W, H}},
      {"left half, shifted right", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {30, 0}, {30, 0}, {W / 2 + 30, H}},
  };
  for (const Case& c : cases) {
    UIRect* r = Element(c.name, nullptr, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.position);
    const auto corners = r->WorldCorners();
    ExpectNear(corners[0], c.bottomLeft, std::string(c.name) + " bottom-left");
    ExpectNear(corners[1], {c.bottomLeft.x, c.topRight.y}, std::string(c.name) + " top-left");
    ExpectNear(corners[2], c.topRight, std::string(c.name) + " top-right");
    ExpectNear(corners[3], {c.topRight.x, c.bottomLeft.y}, std::string(c.name) + " bottom-right");
    ExpectNear(r->Size(), c.topRight - c.bottomLeft, std::string(c.name) + " size");
    // The local rect puts the pivot at the origin.
    const Rect local = r->LocalRect();
    ExpectNear(local.Min(), {-c.pivot.x * local.width, -c.pivot.y * local.height}, std::string(c.name) + " local");
  }
}

TEST_F(Layout, NestedRectsLayOutInTheirParentAndFollowItsOffset) {
  // A 400 × 200 panel centred on the canvas, moved 100 right; a child pinned to its right edge
  // and a stretched child with a 10-unit margin.
  UIRect* panel = Element("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200}, {100, 0});
  UIRect* badge = Element("Badge", &panel->gameObject, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {50, 50}, {-5, 0});
  UIRect* fill = Element("Fill", &panel->gameObject, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20});

  const Vector2 panelMin{512 + 100 - 200, 288 - 100};
  EXPECT_EQ(badge->ParentRect(), panel->LocalRect());
  ExpectNear(badge->WorldCorners()[2], {panelMin.x + 400 - 5, 288 + 25}, "badge top-right");
  ExpectNear(badge->WorldCorners()[0], {panelMin.x + 400 - 55, 288 - 25}, "badge bottom-left");
  ExpectNear(fill->WorldCorners()[0], panelMin + Vector2{10, 10}, "fill bottom-left");
  ExpectNear(fill->Size(), {380, 180}, "fill size");

  // Resizing the parent carries the children.
  panel->sizeDelta = {600, 200};
  ExpectNear(fill->Size(), {580, 180}, "fill after resize");
  ExpectNear(badge->WorldCorners()[2], {512 + 100 + 300 - 5, 288 + 25}, "badge after resize");

  // A child of an object without a UIRect lays out in the canvas.
  GameObject* group = engine.CreateObject("Group", canvas);
  group->transform.SetLocalPosition({300, 300, 0});
  UIRect* loose = Element("Loose", group, {0, 0}, {0, 0}, {0, 0}, {10, 10});
  EXPECT_EQ(loose->LayoutParent(), nullptr);
  ExpectNear(loose->WorldCorners()[0], {0, 0}, "loose bottom-left");
}

TEST_F(Layout, ContainsFollowsRotationAndScaleOfTheWholeChain) {
  const Vector2 c{512, 288};
  // 200 × 100 bar in the middle of the screen.
  UIRect* bar = Element("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  const Vector2 alongX = c + Vector2{90, 0};  // inside the flat bar only
  const Vector2 alongY = c + Vector2{0, 90};  // inside the bar turned upright only
  EXPECT_TRUE(bar->Contains(alongX));
  EXPECT_FALSE(bar->Contains(alongY));

  bar->transform.SetLocalEulerAngles({0, 0, 90});
  EXPECT_FALSE(bar->Contains(alongX));
  EXPECT_TRUE(bar->Contains(alongY));
  // Positive turns about z are counter-clockwise on screen: the local right edge now points up.
  ExpectNear(bar->LocalToCanvas({100, 0}), c + Vector2{0, 100}, "turned right edge");

  // A child offset along its rotated parent's x axis ends up above the centre, and hit tests agree.
  UIRect* knob = Element("Knob", &bar->gameObject, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20}, {150, 0});
  EXPECT_TRUE(knob->Contains(c + Vector2{0, 150}));
  EXPECT_FALSE(knob->Contains(c + Vector2{150, 0}));

  // Scale grows the rect around its pivot and carries children's offsets.
  bar->transform.SetLocalEulerAngles({0, 0, 0});
  bar->transform.SetLocalScale({2, 2, 1});
  EXPECT_TRUE(bar->Contains(c + Vector2{190, 0}));
  EXPECT_FALSE(bar->Contains(c + Vector2{210, 0}));
  EXPECT_TRUE(knob->Contains(c + Vector2{300 + 15, 0}));
  EXPECT_FALSE(knob->Contains(c + Vector2{150, 0}));

  // A zero scale collapses the element: nothing is inside.
  bar->transform.SetLocalScale({0, 1, 1});
  EXPECT_FALSE(bar->Contains(c));
  EXPECT_FALSE(knob->Contains(c));
}

TEST_F(Layout, CanvasScalesToTheScreenAndHitTestsUseScreenPixels) {
  auto* img = Element("Corner", nullptr, {1, 1}, {1, 1}, {1, 1}, {100, 100})->gameObject.AddComponent<Image>();
  struct Case {
    int w, h;
    float scale;
    Vector2 canvasSize;
  };
  const Case cases[] = {
      {1024, 576, 1, {1024, 576}}, {2048, 1152, 2, {1024, 576}},
      {1280, 576, 1, {1280, 576}},  // wider screen: taller side decides, the canvas gets wider
      {1024, 768, 1, {1024, 768}}, {512, 576, 0.5f, {1024, 1152}},
  };
  for (const Case& c : cases) {
    engine.SetScreenSize(c.w, c.h);
    const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_FLOAT_EQ(Canvas::ScaleFactor(engine), c.scale) << at;
    ExpectNear(Canvas::Size(engine), c.canvasSize, at);
    ExpectNear(Canvas::CanvasToScreen(engine, Canvas::ScreenToCanvas(engine, {123, 45})), {123, 45}, at);
    // The top-right image stays in the screen's top-right corner, 100 units = 100 × scale px.
    const float px = 100 * c.scale;
    const auto w = static_cast<float>(c.w), h = static_cast<float>(c.h);
    EXPECT_EQ(Raycast(engine, {w - px * 0.5f, h - px * 0.5f}), img) << at;
    EXPECT_EQ(Raycast(engine, {w - px * 1.2f, h - px * 0.5f}), nullptr) << at;
  }
}

TEST_F(Layout, RaycastFindsWhatEachElementsOwnHitTestFindsUnderMovedTurnedAndScaledParents) {
  // A panel moved, turned and squeezed, with a chain of children under it, an element laid out in
  // the canvas under an object without a UIRect, and a graphic that lets hits through.
  UIRect* panel = Element("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.5f}, {400, 220}, {-60, 30});
  panel->transform.SetLocalEulerAngles({0, 0, 30});
  panel->transform.SetLocalScale({1.5f, 0.8f, 1});
  UIRect* inset = Element("Inset", &panel->gameObject, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40});
  UIRect* corner = Element("Corner", &inset->gameObject, {1, 0}, {1, 0}, {1, 0}, {120, 60}, {-10, 10});
  corner->transform.SetLocalEulerAngles({0, 0, -75});
  corner->transform.SetLocalScale({0.7f, 1.4f, 1});
  UIRect* knob = Element("Knob", &corner->gameObject, {0, 1}, {0, 1}, {0.5f, 0.5f}, {50, 50}, {15, -5});
  GameObject* group = engine.CreateObject("Group", &inset->gameObject);
  group->transform.SetLocalPosition({300, -200, 0});
  UIRect* loose = Element("Loose", group, {1, 0}, {1, 0}, {1, 0}, {180, 90}, {-20, 40});
  UIRect* veil = Element("Veil", &panel->gameObject, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {150, 120});
  for (UIRect* r : {panel, inset, corner, knob, loose, veil}) r->gameObject.AddComponent<Image>();
  veil->gameObject.GetComponent<Image>()->raycastTarget = false;
  // Two graphics on one object, with another component between them: the later one is on top.
  corner->gameObject.AddComponent<Button>();
  Text* cornerText = corner->gameObject.AddComponent<Text>();
  cornerText->text = "GO";
  cornerText->raycastTarget = true;

  // The topmost graphic each element's own test says is under the point.
  auto expected = [&](Vector2 p) -> Graphic* {
    Graphic* top = nullptr;
    for (Graphic* g : DrawList(engine))
      if (g->raycastTarget && g->GetUIRect()->Contains(p)) top = g;
    return top;
  };
  std::set<const Graphic*> found;
  for (float x = 0; x <= 1024; x += 8) {
    for (float y = 0; y <= 576; y += 8) {
      Graphic* hit = Raycast(engine, {x, y});
      ASSERT_EQ(hit, expected({x, y})) << "at " << x << ", " << y;
      found.insert(hit);
    }
  }
  // Every hit area was reached somewhere, and the veil never.
  for (UIRect* r : {panel, inset, knob, loose})
    EXPECT_TRUE(found.count(r->gameObject.GetComponent<Image>())) << r->gameObject.name;
  EXPECT_TRUE(found.count(cornerText));
  EXPECT_FALSE(found.count(corner->gameObject.GetComponent<Image>())) << "under the corner's text";
  EXPECT_FALSE(found.count(veil->gameObject.GetComponent<Image>()));
}

}  // namespace
}  // namespace sl
