// Scroll views: normalised position ↔ content offset, stepping, and dragging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/headless.h"
#include "platform/ui/ui.h"

namespace sl {
namespace {

const Vector2 kCentre{512, 288};

// A 400 × 300 viewport in the middle of the screen over a content of `contentSize`, anchored at
// the viewport's bottom-left with its pivot there.
class Scroll : public ::testing::Test {
 protected:
  HeadlessRuntime run;
  Engine& engine = run.GetEngine();
  ScrollRect* scroll = nullptr;
  UIRect* view = nullptr;
  UIRect* content = nullptr;

  void Build(Vector2 contentSize) {
    engine.AddSystem<UIEventSystem>(engine);
    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* v = engine.CreateObject("View", canvas);
    view = v->AddComponent<UIRect>();
    view->sizeDelta = {400, 300};
    v->AddComponent<Image>();  // catches drags between items
    v->AddComponent<RectMask>();
    scroll = v->AddComponent<ScrollRect>();
    GameObject* c = engine.CreateObject("Content", v);
    content = c->AddComponent<UIRect>();
    content->anchorMin = content->anchorMax = content->pivot = {0, 0};
    content->sizeDelta = contentSize;
    scroll->content = content;
  }
  // Content's bottom-left relative to the viewport's bottom-left, canvas units.
  Vector2 Offset() const { return content->WorldCorners()[0] - view->WorldCorners()[0]; }
};

TEST_F(Scroll, NormalisedPositionPlacesTheContentEdgesOnTheViewport) {
  Build({1000, 900});  // 600 wider and 600 taller than the view
  EXPECT_EQ(scroll->ScrollableSize(), Vector2(600, 600));
  // Authored at the bottom-left: that reads as (0, 0).
  EXPECT_EQ(scroll->NormalizedPosition(), Vector2(0, 0));
  struct Case {
    Vector2 set, normalised, offset;
  };
  const Case cases[] = {
      {{1, 1}, {1, 1}, {-600, -600}},  // top-right corner showing
      {{0.5f, 0.25f}, {0.5f, 0.25f}, {-300, -150}},
      {{0, 1}, {0, 1}, {0, -600}},
      {{-3, 7}, {0, 1}, {0, -600}},  // clamped
  };
  for (const Case& c : cases) {
    scroll->SetNormalizedPosition(c.set);
    EXPECT_EQ(scroll->NormalizedPosition(), c.normalised);
    EXPECT_NEAR(Offset().x, c.offset.x, 1e-3f);
    EXPECT_NEAR(Offset().y, c.offset.y, 1e-3f);
  }
}

TEST_F(Scroll, SteppingNotifiesOncePerChangeAndAxesThatDoNotScrollStay) {
  Build({1000, 300});
  scroll->vertical = false;
  std::vector<Vector2> seen;
  scroll->onValueChanged.AddListener([&](Vector2 p) { seen.push_back(p); });
  const int levels = 5;
  for (int i = 0; i < levels; ++i) scroll->SetHorizontalNormalizedPosition(static_cast<float>(i) / (levels - 1));
  scroll->SetHorizontalNormalizedPosition(1);   // no change, no event
  scroll->SetVerticalNormalizedPosition(0.7f);  // vertical scrolling is off
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FLOAT_EQ(seen.back().x, 1);
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
  EXPECT_NEAR(Offset().x, -600, 1e-3f);

  // Content that grows keeps its normalised place after the next frame.
  content->sizeDelta = {1400, 300};
  run.RunFrames(1);
  EXPECT_NEAR(Offset().x, -1000, 1e-3f);
}

TEST_F(Scroll, DraggingScrollsAndTakesThePressAwayFromAButtonUnderIt) {
  Build({1000, 300});
  // A button on the content under the centre of the view.
  GameObject* item = engine.CreateObject("Level", &content->gameObject);
  auto* r = item->AddComponent<UIRect>();
  r->anchorMin = r->anchorMax = {0, 0};
  r->sizeDelta = {100, 100};
  r->SetAnchoredPosition({200, 150});
  item->AddComponent<Image>();
  auto* level = item->AddComponent<Button>();
  int clicks = 0, ups = 0;
  level->onClick.AddListener([&] { ++clicks; });
  level->onPointerUp.AddListener([&] { ++ups; });

  // A small wobble is still a click.
  run.PointerDown(2, kCentre);
  run.At(3, [](Input& in) { in.SetMousePosition(kCentre + Vector2{-4, 0}); });
  run.PointerUp(4, kCentre + Vector2{-4, 0});
  run.RunFrames(5);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(scroll->HorizontalNormalizedPosition(), 0);

  // Dragging left by 150 px shows content further right: 150 of 600 hidden units = 0.25.
  run.PointerDown(7, kCentre);
  run.At(8, [](Input& in) { in.SetMousePosition(kCentre + Vector2{-50, 0}); });
  run.At(9, [](Input& in) { in.SetMousePosition(kCentre + Vector2{-150, 0}); });
  run.PointerUp(10, kCentre + Vector2{-150, 0});
  run.RunFrames(6);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ups, 2);  // the press ended when the drag took over
  EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 0.25f, 1e-5f);
  EXPECT_NEAR(Offset().x, -150, 1e-3f);

  // The part of the content outside the view cannot be hit.
  r->SetAnchoredPosition({700, 150});  // right of the view's right edge (content offset -150)
  EXPECT_FALSE(view->Contains(r->LocalToCanvas({0, 0})));
  EXPECT_EQ(Raycast(engine, r->LocalToCanvas({0, 0})), nullptr);
}

}  // namespace
}  // namespace sl
