// Pointer-driven widgets through the headless runtime: clicks, held buttons, touches, toggles,
// sliders.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/headless.h"
#include "platform/ui/ui.h"

namespace sl {
namespace {

// Plays scripted mouse, touch and key input into a headless engine and checks what buttons,
// toggles, sliders, shortcuts and a modal panel report back. Input is queued for a given frame and
// takes effect when RunFrames reaches it, so events have to be scheduled before the frames are
// run. The event system turns the input into presses on the widget that is hit, and Watch() logs a
// button's callbacks with their frame stamps. The expected logs therefore pin down the order and
// the timing of events as well as their number. Widgets need a canvas above them and an image to
// be hit, which the fixture supplies.
const Vector2 kCentre{512, 288};
// Near a screen corner, well outside a centred 200 × 100 widget, which spans 412 to 612 by 238 to
// 338.
const Vector2 kFarAway{20, 20};

class Pointer : public ::testing::Test {
 public:  // the case table's lambdas reach in
  HeadlessRuntime run;
  Engine& engine = run.GetEngine();
  // Created from engine and handed to it, so it must stay declared after engine.
  UIEventSystem& events = engine.AddSystem<UIEventSystem>(engine);
  GameObject* canvas = nullptr;
  std::deque<std::vector<std::string>> logs;  // deque: references stay valid

  void SetUp() override {
    canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }

  // A widget with an image as its hit area, centred on the canvas plus `offset`.
  template <class T>
  T* Widget(const std::string& name, Vector2 offset = {}, Vector2 size = {200, 100}, GameObject* parent = nullptr) {
    // A null parent means the fixture's canvas.
    GameObject* o = engine.CreateObject(name, parent ? parent : canvas);
    auto* r = o->AddComponent<UIRect>();
    r->sizeDelta = size;
    r->SetAnchoredPosition(offset);
    // An Image is its own hit area; going through the other branch would put two images on the
    // object.
    if constexpr (std::is_same_v<T, Image>) {
      return o->AddComponent<Image>();
    } else {
      o->AddComponent<Image>();
      return o->AddComponent<T>();
    }
  }

  // Records "down@frame", "up@frame", "click@frame".
  std::vector<std::string>& Watch(Button* b) {
    auto& log = logs.emplace_back();
    // Captures the log element itself by reference, so the listeners stay valid after this
    // function returns. Each listener keeps its own copy of stamp.
    auto stamp = [this, &log](const char* what) {
      log.push_back(std::string(what) + "@" + std::to_string(engine.Time().frameCount));
    };
    b->onPointerDown.AddListener([stamp] { stamp("down"); });
    b->onPointerUp.AddListener([stamp] { stamp("up"); });
    b->onClick.AddListener([stamp] { stamp("click"); });
    return log;
  }
};

using Log = std::vector<std::string>;

// Runs one press, hold and release per case: down at frame 2, an optional change at frame 3, up at
// frame 5. A click needs the press to survive until the release and the release to land on the
// same button.
TEST_F(Pointer, PressReleaseAndClickOutcomes) {
  struct Case {
    const char* name;
    // Either hook may be empty, and the loop tests for that because calling an empty std::function
    // throws.
    std::function<void(Pointer&, Button&)> setup;     // before the run
    std::function<void(Pointer&, Button&)> onFrame3;  // while the pointer is held
    Vector2 releaseAt;
    Log expected;
  };
  const Case cases[] = {
      {"plain click", {}, {}, kCentre, {"down@2", "up@5", "click@5"}},
      {"released outside", {}, {}, kFarAway, {"down@2", "up@5"}},
      {"left and came back before release",
       {},
       [](Pointer& f, Button&) { f.run.At(f.run.Frame() + 2, [](Input& in) { in.SetMousePosition(kFarAway); }); },
       kCentre,
       {"down@2", "up@5", "click@5"}},
      {"not interactable", [](Pointer&, Button& b) { b.interactable = false; }, {}, kCentre, {}},
      {"group above not interactable",
       [](Pointer&, Button& b) {
         // The button's parent is the case's own holder, so the group is above the button and goes
         // away with the holder.
         b.gameObject.transform.Parent()->gameObject.AddComponent<CanvasGroup>()->interactable = false;
       },
       {},
       kCentre,
       {}},
      {"made non-interactable while held",
       {},
       [](Pointer&, Button& b) { b.interactable = false; },
       kCentre,
       {"down@2", "up@3"}},
      {"non-interactable for a moment only",
       {},
       [](Pointer& f, Button& b) {
         // Losing interactability ends the press at frame 3. Getting it back later does not resume
         // it, so the release at 5 gives neither a second "up" nor a click.
         b.interactable = false;
         f.run.At(f.run.Frame() + 2, [&b](Input&) { b.interactable = true; });
       },
       kCentre,
       {"down@2", "up@3"}},
      // Disabling lets go at once, before frame 3 runs (so the stamp still reads 2).
      {"component disabled while held",
       {},
       [](Pointer&, Button& b) { b.SetEnabled(false); },
       kCentre,
       {"down@2", "up@2"}},
      {"object deactivated while held",
       {},
       [](Pointer&, Button& b) { b.gameObject.SetActive(false); },
       kCentre,
       {"down@2", "up@2"}},
      {"covered before release",
       {},
       [](Pointer& f, Button& b) {
         // Added as the holder's last child and larger than the button, so the release hits the
         // cover: the button gets its "up" but no click.
         f.Widget<Image>("cover", {}, {300, 300}, &b.gameObject.transform.Parent()->gameObject);
       },
       kCentre,
       {"down@2", "up@5"}},
      {"under a group that lets hits through",
       [](Pointer&, Button& b) { b.gameObject.AddComponent<CanvasGroup>()->blocksRaycasts = false; },
       {},
       kCentre,
       {}},
  };
  for (const Case& c : cases) {
    Pointer& f = *this;
    // A fresh full-canvas parent per case gives groups and covers a place to live, and destroying
    // it removes whatever the case created.
    GameObject* holder = engine.CreateObject(std::string("holder:") + c.name, canvas);
    holder->AddComponent<UIRect>()->StretchToParent();
    Button* b = Widget<Button>(c.name, {}, {200, 100}, holder);
    Log& log = Watch(b);
    if (c.setup) c.setup(f, *b);
    // The frame counter runs on across cases, so input is scheduled relative to where this case
    // starts.
    const auto base = run.Frame();
    run.PointerDown(base + 2, kCentre);
    // The lambda refers to this iteration's variables, which is fine because RunFrames below plays
    // it before the iteration ends.
    if (c.onFrame3) run.At(base + 3, [&f, b, &c](Input&) { c.onFrame3(f, *b); });
    run.PointerUp(base + 5, c.releaseAt);
    run.RunFrames(7);
    // Frame stamps are relative to this case's start.
    Log rebased;
    for (const std::string& e : log) {
      const auto at = e.find('@');
      // Keeps the text up to and including '@' and subtracts base from the number: with base 8,
      // "up@13" becomes "up@5".
      rebased.push_back(e.substr(0, at + 1) + std::to_string(std::stoll(e.substr(at + 1)) - base));
    }
    EXPECT_EQ(rebased, c.expected) << c.name;
    EXPECT_FALSE(b->IsPressed()) << c.name;
    engine.Destroy(holder);
    // Lets the destroyed holder be freed before the next case puts a button in the same place.
    run.RunFrames(1);
  }
}

// Stands in for the race's accelerator: counts frames the pedal is held.
class Pedal : public Component {
 public:
  // Must be set before the first frame runs, since Update() uses it without a null check.
  Button* button = nullptr;
  int heldFrames = 0;
  void Update() override {
    if (button->IsPressed()) ++heldFrames;
  }
};

TEST_F(Pointer, HeldButtonStaysPressedUntilReleaseAndClicksOnce) {
  Button* gas = Widget<Button>("gas");
  const Log& log = Watch(gas);
  auto* pedal = engine.CreateObject("pedal")->AddComponent<Pedal>();
  pedal->button = gas;
  run.PointerDown(3, kCentre + Vector2{50, 0});
  // The pointer moves 100 units between press and release but stays inside the 200-wide button, so
  // this still counts as a click.
  run.PointerUp(21, kCentre + Vector2{-50, 10});  // still over it
  // Runs one frame at a time so that the pressed state is checked after each of them, including
  // both edges at 3 and 21.
  for (int frame = 1; frame <= 25; ++frame) {
    run.RunFrames(1);
    EXPECT_EQ(gas->IsPressed(), frame >= 3 && frame < 21) << "frame " << frame;
    EXPECT_EQ(events.PressedBy(UIEventSystem::kMousePointer) == gas, frame >= 3 && frame < 21) << "frame " << frame;
  }
  // Held from frame 3 up to but not including 21: 21 - 3 = 18.
  EXPECT_EQ(pedal->heldFrames, 18);
  EXPECT_EQ(log, (Log{"down@3", "up@21", "click@21"}));
}

TEST_F(Pointer, ClickThroughTheRuntimeInvokesOnClickOnceAndPointerOverUIAgrees) {
  Button* b = Widget<Button>("play", {0, -100});
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  run.Click(2, kCentre + Vector2{0, -100});
  // The button spans y 138 to 238, so the centre at y = 288 is above it.
  run.Click(6, kCentre);  // misses: the button sits lower
  run.RunFrames(10);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(events.PointerOverUI(kCentre + Vector2{0, -100}));
  EXPECT_FALSE(events.PointerOverUI(kCentre));
}

TEST_F(Pointer, AButtonUnderAMovedAndScaledParentTakesTheTapWhereItIsDrawn) {
  GameObject* bar = engine.CreateObject("Bar", canvas);
  auto* barRect = bar->AddComponent<UIRect>();
  barRect->sizeDelta = {400, 100};
  barRect->SetAnchoredPosition({-200, 100});
  // Doubles x alone: the bar now reaches 400 to either side of its pivot, and the button covers
  // 200 to 400 right of it.
  bar->transform.SetLocalScale({2, 1, 1});
  // 100 wide at 150 from the bar's pivot: drawn 200 wide, 300 right of it.
  Button* b = Widget<Button>("gear", {150, 0}, {100, 100}, bar);
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  const Vector2 barPivot = kCentre + Vector2{-200, 100};
  // 150 is short of the button's drawn left edge at 200, and the bar has no image of its own to be
  // hit.
  run.Click(2, barPivot + Vector2{150, 0});  // where it would be unscaled: the bar's own area
  // 390 is just inside the drawn right edge at 400. Below, 210 tests the left edge from inside and
  // 410 lies past the end.
  run.Click(6, barPivot + Vector2{300 + 90, 0});
  run.RunFrames(10);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Raycast(engine, barPivot + Vector2{300 - 90, 0}), b->gameObject.GetComponent<Image>());
  EXPECT_EQ(Raycast(engine, barPivot + Vector2{300 + 110, 0}), nullptr);
}

TEST_F(Pointer, DestroyedWhilePressedIsForgottenSafely) {
  Button* b = Widget<Button>("doomed");
  // The log belongs to the fixture and not to the button, so it can still be read after the button
  // is gone.
  const Log& log = Watch(b);
  run.PointerDown(2, kCentre);
  run.At(3, [&](Input&) { engine.Destroy(&b->gameObject); });
  run.PointerUp(5, kCentre);
  // Stops after the frame of the destruction and before the release at 5, so the forgotten press
  // is seen on its own.
  run.RunFrames(3);
  // The press ends (so a held control hears of it) but there is no click.
  EXPECT_EQ(log, (Log{"down@2", "up@3"}));
  EXPECT_EQ(engine.Find("doomed"), nullptr);
  EXPECT_EQ(events.PressedBy(UIEventSystem::kMousePointer), nullptr);
  run.RunFrames(4);  // the release finds nothing to tell
  EXPECT_EQ(Raycast(engine, kCentre), nullptr);
}

TEST_F(Pointer, FingersActIndependentlyAndMirroredMousePressesAreIgnored) {
  Button* gas = Widget<Button>("gas", {-300, 0});
  Button* shift = Widget<Button>("shift", {300, 0});
  const Log& gasLog = Watch(gas);
  const Log& shiftLog = Watch(shift);
  const Vector2 g = kCentre + Vector2{-300, 0}, s = kCentre + Vector2{300, 0};
  // Touch and mouse press arrive in the same frame at the same place. If both counted, the log
  // would not show a single down, up and click.
  run.At(2, [&](Input& in) {
    in.SetTouches({{0, g, {}, TouchPhase::Began}});
    in.SetMousePosition(g);  // the platform mirrors the first finger as the mouse
    in.PressMouse(0);
  });
  // The second finger presses "shift" while the first still holds "gas"; each widget has to follow
  // its own finger.
  run.At(4, [&](Input& in) { in.SetTouches({{0, g, {}, TouchPhase::Stationary}, {1, s, {}, TouchPhase::Began}}); });
  run.At(5, [&](Input& in) { in.SetTouches({{0, g, {}, TouchPhase::Moved}, {1, s, {}, TouchPhase::Ended}}); });
  run.At(8, [&](Input& in) {
    in.SetTouches({{0, g, {}, TouchPhase::Ended}});
    in.ReleaseMouse(0);
  });
  // Frame 6 lies between the second finger's lift at 5 and the first one's at 8, so just "gas" is
  // held.
  run.RunFrames(6);
  EXPECT_TRUE(gas->IsPressed());
  EXPECT_FALSE(shift->IsPressed());
  run.RunFrames(4);
  EXPECT_EQ(gasLog, (Log{"down@2", "up@8", "click@8"}));
  EXPECT_EQ(shiftLog, (Log{"down@4", "up@5", "click@5"}));

  // Two fingers on one button: pressed from the first down to the last up.
  run.At(20, [&](Input& in) { in.SetTouches({{5, g, {}, TouchPhase::Began}}); });
  run.At(21, [&](Input& in) { in.SetTouches({{5, g, {}, TouchPhase::Stationary}, {6, g, {}, TouchPhase::Began}}); });
  // The first finger lifts over the button while the second stays down. That gives a click at 22,
  // but "up" waits for the last finger at 24.
  run.At(22, [&](Input& in) { in.SetTouches({{5, g, {}, TouchPhase::Ended}, {6, g, {}, TouchPhase::Stationary}}); });
  run.At(24, [&](Input& in) { in.SetTouches({{6, g, {}, TouchPhase::Ended}}); });
  // Runs up to frame 22 whatever the current frame is, to look at the button with one of its two
  // fingers gone.
  run.RunFrames(22 - run.Frame());
  EXPECT_TRUE(gas->IsPressed());
  run.RunFrames(3);
  EXPECT_FALSE(gas->IsPressed());
  // The log still holds the earlier presses, so just its last four entries are compared.
  EXPECT_EQ(Log(gasLog.end() - 4, gasLog.end()), (Log{"down@20", "click@22", "up@24", "click@24"}));

  // A finger that vanishes from the list without ending lets go without a click; so does a
  // cancelled touch.
  run.At(32, [&](Input& in) { in.SetTouches({{3, g, {}, TouchPhase::Began}, {4, s, {}, TouchPhase::Began}}); });
  // Finger 3 is missing from this list and finger 4 is reported as cancelled. Both buttons get
  // "up" at 34 and no click.
  run.At(34, [&](Input& in) { in.SetTouches({{4, s, {}, TouchPhase::Canceled}}); });
  run.RunFrames(40 - run.Frame());
  EXPECT_EQ(Log(gasLog.end() - 2, gasLog.end()), (Log{"down@32", "up@34"}));
  EXPECT_EQ(shiftLog, (Log{"down@4", "up@5", "click@5", "down@32", "up@34"}));
}

TEST_F(Pointer, ToggleFlipsOnClickAndNotifiesOnlyOnChange) {
  auto* t = Widget<Toggle>("sound");
  std::vector<bool> seen;
  // Records the new state for each notification; a call that leaves the state as it was must add
  // nothing.
  t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  run.Click(2, kCentre);
  run.Click(5, kCentre);
  run.RunFrames(8);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  // Already off after two clicks, so nothing is reported. The silent switch to on below also makes
  // the following SetIsOn(true) a change to nothing.
  t->SetIsOn(false);
  t->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(t->IsOn());
  t->SetIsOn(true);
  t->SetIsOn(false);
  // Of the four calls above, just the last one changes the state with notification, adding the
  // third entry.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
  run.Click(10, kFarAway);
  run.RunFrames(3);
  EXPECT_FALSE(t->IsOn());
}

TEST_F(Pointer, SliderSetValueClampsRoundsAndNotifiesOnlyOnChange) {
  struct Case {
    float min, max;
    bool whole;
    // The value the slider holds before the call, and the one passed to SetValue.
    float from, set;
    float value;
    bool notifies;
  };
  const Case cases[] = {
      {0, 1, false, 0, 0.5f, 0.5f, true},
      {0, 1, false, 0.5f, 0.5f, 0.5f, false},
      {0, 1, false, 0, 2, 1, true},
      {0, 1, false, 0, -1, 0, false},  // clamps onto the value it already has
      {0, 10, true, 0, 3.4f, 3, true},
      {0, 10, true, 3, 3.4f, 3, false},
      {0, 10, true, 0, 3.6f, 4, true},
      {1, 5, true, 1, 100, 5, true},
      {0.5f, 4.5f, true, 2, 0.6f, 1, true},  // whole numbers stay inside a
                                             // fractional range
      {10, 0, false, 5, 20, 10, true},       // a reversed range still clamps
  };
  auto* s = Widget<Slider>("volume");
  for (const Case& c : cases) {
    s->minValue = c.min;
    s->maxValue = c.max;
    s->wholeNumbers = c.whole;
    // Set after the limits so that the start value is taken under this case's range and not the
    // previous one's, and silently so that it is not counted.
    s->SetValueWithoutNotify(c.from);
    std::vector<float> seen;
    const auto id = s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s->SetValue(c.set);
    // The listener refers to this iteration's vector, while the slider lives on into the next
    // case.
    s->onValueChanged.RemoveListener(id);
    const std::string what = std::to_string(c.min) + ".." + std::to_string(c.max) + " set " + std::to_string(c.set);
    EXPECT_FLOAT_EQ(s->Value(), c.value) << what;
    // A change reports exactly once and with the final value: setting 3.6 on a whole-number slider
    // reports 4.
    EXPECT_EQ(seen, c.notifies ? std::vector<float>{c.value} : std::vector<float>{}) << what;
    // Also holds for the reversed range: value 10 in 10..0 gives (10 - 10) / (0 - 10) = 0.
    EXPECT_NEAR(s->NormalizedValue(), (c.value - c.min) / (c.max - c.min), 1e-6f) << what;
  }
}

TEST_F(Pointer, DraggingAcrossASliderSetsItsValueAlongItsLength) {
  struct Case {
    SlideDirection direction;
    Vector2 size;
    // 100 units left of or below the centre of a 400-unit track is 100 from its near end, a
    // quarter of the length: 25, or 75 when the direction is reversed.
    Vector2 pressOffset;
    float pressValue;
  };
  const Case cases[] = {
      {SlideDirection::LeftToRight, {400, 40}, {-100, 0}, 25},
      {SlideDirection::RightToLeft, {400, 40}, {-100, 0}, 75},
      {SlideDirection::BottomToTop, {40, 400}, {0, -100}, 25},
      {SlideDirection::TopToBottom, {40, 400}, {0, -100}, 75},
  };
  for (const Case& c : cases) {
    auto* s = Widget<Slider>("slider", {}, c.size);
    s->minValue = 0;
    s->maxValue = 100;
    s->wholeNumbers = true;
    s->direction = c.direction;
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    const auto f = run.Frame();
    run.PointerDown(f + 1, kCentre + c.pressOffset);
    // The mirrored point on the other side of the centre, so the value becomes 100 minus the first
    // one.
    run.At(f + 2, [&](Input& in) { in.SetMousePosition(kCentre - c.pressOffset); });
    // 101 units from the centre is 301 of 400, or 75.25, which rounds back to 75 and must not
    // notify again.
    run.At(f + 3, [&](Input& in) { in.SetMousePosition(kCentre - c.pressOffset * 1.01f); });  // same whole value
    // 500 units from the centre is far beyond the track's end at 200, so the value stops at its
    // limit. In the vertical cases the point is even above the screen, at y = 788.
    run.At(f + 4, [&](Input& in) { in.SetMousePosition(kCentre - c.pressOffset * 5); });      // past the end
    run.PointerUp(f + 5, kCentre - c.pressOffset * 5);
    // A slider that still followed the pointer would report 50 here and add a fourth entry.
    run.At(f + 6, [&](Input& in) { in.SetMousePosition(kCentre); });  // released: no longer follows
    run.RunFrames(7);
    EXPECT_EQ(
        seen,
        (std::vector<float>{
            c.pressValue, 100 - c.pressValue,
            c.direction == SlideDirection::LeftToRight || c.direction == SlideDirection::BottomToTop ? 100.0f : 0.0f}))
        << static_cast<int>(c.direction);
    // Frees the centre for the next case's slider.
    engine.Destroy(&s->gameObject);
    run.RunFrames(1);
  }
}

TEST_F(Pointer, AModalPanelTakesKeysAndClicksFromEverythingOutsideIt) {
  auto* game = Widget<Button>("resume");
  game->gameObject.AddComponent<KeyShortcut>()->keys = {Key::P};
  auto& gameLog = Watch(game);
  // A small panel over a corner, with its own button and key: only what is inside it answers.
  auto* panel = Widget<Image>("ad", {300, 150}, {300, 200});
  auto* close = Widget<Button>("close", {}, {100, 60}, &panel->gameObject);
  close->gameObject.AddComponent<KeyShortcut>()->keys = {Key::X};
  auto& closeLog = Watch(close);
  auto* modal = panel->gameObject.AddComponent<Modal>();
  // In force as soon as the component is added, before a frame has run.
  EXPECT_EQ(ui::ActiveModal(engine), &panel->gameObject);

  // The frame number does not move until RunFrames below, so these three inputs share one starting
  // point.
  run.TapKey(run.Frame() + 1, Key::P);
  run.Click(run.Frame() + 3, kCentre);  // where the game's button is, outside the panel
  run.TapKey(run.Frame() + 5, Key::X);
  run.RunFrames(7);
  // The message is built just when the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(gameLog.empty()) << gameLog.front();
  // A key tap logs the same three entries as a pointer click: down, up and click.
  EXPECT_EQ(closeLog.size(), 3u) << "X pressed the panel's own button";

  // Gone (switched off, or destroyed): the game has its input back.
  modal->SetEnabled(false);
  EXPECT_EQ(ui::ActiveModal(engine), nullptr);
  run.TapKey(run.Frame() + 1, Key::P);
  run.RunFrames(3);
  EXPECT_EQ(gameLog.size(), 3u);
  gameLog.clear();
  // Switched on again so that the destruction below removes a modal that is in force.
  modal->SetEnabled(true);
  engine.Destroy(&panel->gameObject);
  run.RunFrames(1);
  EXPECT_EQ(ui::ActiveModal(engine), nullptr);
  run.Click(run.Frame() + 1, kCentre);
  run.RunFrames(3);
  EXPECT_EQ(gameLog.size(), 3u);
}

// Shortcut keys act on a button like separate fingers: the first key down presses it, the last key
// up lets go, and each release while it is pressed clicks.
TEST_F(Pointer, KeyShortcutsPressLikeAFingerOnlyWhileTheButtonCanBeUsed) {
  auto* b = Widget<Button>("gas");
  b->gameObject.AddComponent<KeyShortcut>()->keys = {Key::Space, Key::W};
  auto& log = Watch(b);
  const auto f = run.Frame();
  run.KeyDown(f + 1, Key::Space);
  // Checked from inside the run, between the two key presses, when Space alone is holding the
  // button.
  run.At(f + 2, [&](Input&) { EXPECT_TRUE(b->IsPressed()); });
  run.KeyDown(f + 3, Key::W);  // a second key on a held button adds no second press
  run.KeyUp(f + 4, Key::Space);
  run.KeyUp(f + 5, Key::W);
  run.RunFrames(6);
  // Releasing Space at f + 4 clicks although W still holds the button; W's release at f + 5 then
  // gives "up" followed by its own click.
  EXPECT_EQ(log, (std::vector<std::string>{"down@" + std::to_string(f + 1), "click@" + std::to_string(f + 4),
                                           "up@" + std::to_string(f + 5), "click@" + std::to_string(f + 5)}));

  // Not interactable: the key is ignored. Shown while the key is held: its release does nothing.
  log.clear();
  b->interactable = false;
  run.TapKey(run.Frame() + 1, Key::Space);
  run.RunFrames(3);
  b->interactable = true;
  b->gameObject.SetActive(false);
  // The key goes down while the button is hidden, so no press starts. Showing the button with the
  // key still held must not start one either.
  run.KeyDown(run.Frame() + 1, Key::Space);
  run.At(run.Frame() + 2, [&](Input&) { b->gameObject.SetActive(true); });
  run.KeyUp(run.Frame() + 3, Key::Space);
  run.RunFrames(4);
  EXPECT_TRUE(log.empty()) << log.front();

  // Hidden while held: let go without a click.
  run.KeyDown(run.Frame() + 1, Key::W);
  run.At(run.Frame() + 2, [&](Input&) { b->gameObject.SetActive(false); });
  run.KeyUp(run.Frame() + 3, Key::W);
  run.RunFrames(4);
  // The two entries are the press and the "up" caused by hiding; the key release afterwards adds
  // nothing.
  EXPECT_EQ(log.size(), 2u);
  // rfind with position 0 can match just at the start, so this tests that the last entry begins
  // with "up@".
  EXPECT_EQ(log.back().rfind("up@", 0), 0u) << log.back();
}

}  // namespace
}  // namespace sl
