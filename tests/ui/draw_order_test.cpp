// Draw order, topmost-wins hit testing, canvas groups and masks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/headless.h"
#include "platform/ui/ui.h"

namespace sl {
namespace {

// Builds small canvas hierarchies in a headless engine and checks that the draw list and the
// raycast agree about what lies on top. Names() turns the draw list into object names from back to
// front, and HitName() turns a raycast at a screen point into one name. Img() makes equal squares,
// so overlaps follow from the offsets alone. The tests change the tree in place (sort order,
// sibling order, enabled and active flags, groups, masks) and ask again. Most such changes are
// expected to show at once; frames are run just where destroyed objects have to be freed.
class Tree : public ::testing::Test {
 protected:
  HeadlessRuntime run;
  // Bound from run, so it must stay declared after it: members are initialised in declaration
  // order.
  Engine& engine = run.GetEngine();

  GameObject* NewCanvas(const std::string& name, int sortOrder) {
    GameObject* o = engine.CreateObject(name);
    o->AddComponent<Canvas>()->sortOrder = sortOrder;
    return o;
  }
  // A 200 × 200 image centred at (x, y) of the canvas (parent's rect for nested ones).
  Image* Img(const std::string& name, GameObject* parent, Vector2 offset = {}) {
    GameObject* o = engine.CreateObject(name, parent);
    // Anchors and pivot keep their defaults, which the centred placement relies on.
    auto* r = o->AddComponent<UIRect>();
    r->sizeDelta = {200, 200};
    r->SetAnchoredPosition(offset);
    return o->AddComponent<Image>();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    // The order is draw order, so back() is the graphic on top.
    for (const Graphic* g : DrawList(engine)) out.push_back(g->gameObject.name);
    return out;
  }
  std::string HitName(Vector2 screen) const {
    // A null hit becomes "none", so no test object may carry that name.
    const Graphic* g = Raycast(engine, screen);
    return g ? g->gameObject.name : "none";
  }
};

// Half of the 1024 × 576 screen. An image with no offset under a top-level canvas covers 412 to
// 612 by 188 to 388 around it.
const Vector2 kCentre{512, 288};

TEST_F(Tree, CanvasesBySortOrderThenCreationAndTreesInPreOrder) {
  // Created first but sorted last: 5 beats the 0 of A and B, which tie and so fall back to
  // creation order.
  GameObject* top = NewCanvas("Top", 5);
  GameObject* a = NewCanvas("A", 0);
  GameObject* b = NewCanvas("B", 0);
  Img("top", top);
  Image* panel = Img("panel", a);
  Image* child = Img("panel.child", &panel->gameObject);
  Img("panel.child.grandchild", &child->gameObject);
  Img("second", a);
  Img("b", b);
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"panel", "panel.child", "panel.child.grandchild", "second", "b", "top"}));

  // Sibling order decides inside a parent; sort order across canvases.
  engine.Find("second")->transform.SetAsFirstSibling();
  top->GetComponent<Canvas>()->sortOrder = -1;
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"top", "second", "panel", "panel.child", "panel.child.grandchild", "b"}));

  // Inactive subtrees, disabled graphics and disabled canvases are not drawn.
  engine.Find("panel.child")->SetActive(false);
  // Just the component goes off here, while the object stays active. Deactivating panel.child
  // above also takes its grandchild out of the list.
  engine.Find("second")->GetComponent<Image>()->SetEnabled(false);
  b->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"top", "panel"}));
}

// Ties in sort order are broken by the age of the object that holds the canvas, so adding a canvas
// late must not move it to the end.
TEST_F(Tree, EqualSortOrdersFollowTheObjectsNotWhenTheirCanvasesWereAdded) {
  GameObject* older = engine.CreateObject("Older");
  GameObject* newer = NewCanvas("Newer", 0);
  Img("newer", newer);
  older->AddComponent<Canvas>();  // the older object becomes a canvas after the newer one
  Img("older", older);
  EXPECT_EQ(Names(), (std::vector<std::string>{"older", "newer"}));
  // The later canvas in the list is also the one in front, so the hit goes to the newer object.
  EXPECT_EQ(HitName(kCentre), "newer");

  // A canvas waiting to be destroyed is out at once; once freed it is gone for good.
  engine.Destroy(newer->GetComponent<Canvas>());
  // Just the canvas component was destroyed. The image object below it still exists but has no
  // canvas left to draw it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"older"}));
  run.RunFrames(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"older"}));
  EXPECT_EQ(HitName(kCentre), "older");
  engine.Destroy(older);
  run.RunFrames(1);
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(HitName(kCentre), "none");
}

TEST_F(Tree, TheHitIsTheLastGraphicOfTheDrawListUnderThePoint) {
  // Every image covers the centre, so the hit there is whatever the draw list ends with.
  GameObject* top = NewCanvas("Top", 5);
  GameObject* a = NewCanvas("A", 0);
  GameObject* b = NewCanvas("B", 0);
  Img("top", top);
  Image* panel = Img("panel", a);
  Image* child = Img("panel.child", &panel->gameObject);
  Img("panel.child.grandchild", &child->gameObject);
  Img("second", a);
  Img("b", b);
  // The steps build on each other, so their order matters and each expected hit assumes the
  // earlier changes. After the first change the list is top, panel, panel.child,
  // panel.child.grandchild, second, b, which makes "b" the hit; switching canvas B off then
  // exposes "second".
  const struct {
    const char* change;
    std::function<void()> apply;
    const char* hit;
  } steps[] = {
      {"as built", [] {}, "top"},
      {"top canvas drawn first", [&] { top->GetComponent<Canvas>()->sortOrder = -1; }, "b"},
      {"canvas B off", [&] { b->GetComponent<Canvas>()->SetEnabled(false); }, "second"},
      {"second first among A's children", [&] { engine.Find("second")->transform.SetAsFirstSibling(); },
       "panel.child.grandchild"},
      {"grandchild inactive", [&] { engine.Find("panel.child.grandchild")->SetActive(false); }, "panel.child"},
      {"child's image off", [&] { child->SetEnabled(false); }, "panel"},
      {"a second image on the panel's object", [&] { panel->gameObject.AddComponent<Image>(); }, "panel"},
      {"canvas A off", [&] { a->GetComponent<Canvas>()->SetEnabled(false); }, "top"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    // Calling back() on an empty vector is undefined, so the step stops here if nothing is drawn.
    ASSERT_FALSE(Names().empty());
    EXPECT_EQ(Names().back(), step.hit);
    EXPECT_EQ(HitName(kCentre), step.hit);
    // Compares pointers because names cannot tell apart the two images that end up on the panel's
    // object.
    EXPECT_EQ(Raycast(engine, kCentre), DrawList(engine).back());
  }
}

TEST_F(Tree, NestedCanvasDrawsAsItsOwnTree) {
  GameObject* root = NewCanvas("Root", 0);
  Image* under = Img("under", root);
  GameObject* popup = engine.CreateObject("Popup", &under->gameObject);
  // The popup hangs below "under" in the hierarchy, yet order 10 puts its whole tree after Root's,
  // even after the later sibling "after".
  popup->AddComponent<Canvas>()->sortOrder = 10;
  Img("popup.img", popup);
  Img("after", root);
  EXPECT_EQ(Names(), (std::vector<std::string>{"under", "after", "popup.img"}));
  EXPECT_EQ(HitName(kCentre), "popup.img");
}

TEST_F(Tree, TopmostRaycastTargetWinsAndLabelsLetClicksThrough) {
  GameObject* c = NewCanvas("C", 0);
  Img("back", c);
  Img("front", c, {150, 0});  // overlaps the right half of "back"
  GameObject* labelObj = engine.CreateObject("label", c);
  labelObj->AddComponent<UIRect>()->sizeDelta = {1000, 500};
  auto* label = labelObj->AddComponent<Text>();
  label->text = "GO";

  // "back" spans x 412 to 612 and "front" 562 to 762, so x = 592 lies in both, while 432 below
  // lies in "back" alone.
  EXPECT_EQ(HitName(kCentre + Vector2{80, 0}), "front");  // both contain it: later sibling wins
  EXPECT_EQ(HitName(kCentre + Vector2{-80, 0}), "back");
  // The point (912, 488) is inside the label's 1000 × 500 rect but outside both images; text lets
  // hits through unless told otherwise.
  EXPECT_EQ(HitName(kCentre + Vector2{400, 200}), "none");  // only the label is there

  engine.Find("front")->transform.SetAsFirstSibling();
  EXPECT_EQ(HitName(kCentre + Vector2{80, 0}), "back");

  // The label is the last sibling, so it covers both images as soon as it takes hits.
  label->raycastTarget = true;
  EXPECT_EQ(HitName(kCentre), "label");
  // Transparent graphics still catch the pointer.
  label->color.a = 0;
  EXPECT_EQ(HitName(kCentre), "label");
}

TEST_F(Tree, CanvasGroupsBlockHitsOnlyThroughBlocksRaycastsAndMultiplyAlpha) {
  GameObject* c = NewCanvas("C", 0);
  Image* back = Img("back", c);
  GameObject* overlay = engine.CreateObject("overlay", c);
  overlay->AddComponent<UIRect>()->StretchToParent();
  auto* outer = overlay->AddComponent<CanvasGroup>();
  Image* veil = Img("veil", overlay);
  // This group sits on the veil's own object, so the veil is under two groups: inner on itself and
  // outer on its parent.
  auto* inner = veil->gameObject.AddComponent<CanvasGroup>();
  veil->color.a = 0.8f;

  EXPECT_EQ(HitName(kCentre), "veil");
  outer->alpha = 0;  // invisible, still in the way
  EXPECT_EQ(HitName(kCentre), "veil");
  // One group that does not block is enough to let hits through, although inner still blocks.
  outer->blocksRaycasts = false;
  EXPECT_EQ(HitName(kCentre), "back");
  outer->SetEnabled(false);  // a disabled group has no say
  EXPECT_EQ(HitName(kCentre), "veil");

  outer->SetEnabled(true);
  outer->alpha = 0.5f;
  inner->alpha = 0.5f;
  EXPECT_FLOAT_EQ(veil->EffectiveAlpha(), 0.8f * 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(veil->EffectiveColor().a, 0.8f * 0.5f * 0.5f);
  // "back" is a sibling of the overlay with no group above it, so its alpha is untouched.
  EXPECT_FLOAT_EQ(back->EffectiveAlpha(), 1);
  // The 3 counts as 1, leaving 0.8 × 0.5 × 1 = 0.4.
  inner->alpha = 3;  // read clamped
  EXPECT_FLOAT_EQ(veil->EffectiveAlpha(), 0.8f * 0.5f);
}

TEST_F(Tree, RectMaskLimitsHitsToItsRect) {
  GameObject* c = NewCanvas("C", 0);
  Image* view = Img("view", c);
  view->gameObject.AddComponent<RectMask>();
  Img("item", &view->gameObject, {150, 0});  // sticks out 50 units past the view's right edge
  // The view ends at x = 612 and the item spans 562 to 762. At 592 the item is inside the mask; at
  // 632 it is cut off and the view does not reach that far either.
  EXPECT_EQ(HitName(kCentre + Vector2{80, 0}), "item");
  EXPECT_EQ(HitName(kCentre + Vector2{120, 0}), "none");
  view->gameObject.GetComponent<RectMask>()->SetEnabled(false);
  EXPECT_EQ(HitName(kCentre + Vector2{120, 0}), "item");
}

}  // namespace
}  // namespace sl
