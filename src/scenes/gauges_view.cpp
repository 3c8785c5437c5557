#include "scenes/gauges_view.h"

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/math/color.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_build.h"
#include "race/dial_face.h"
#include "race/game_manager.h"
#include "race/gauges.h"
#include "race/shift_light.h"
#include "race_ui/ui_controller.h"

namespace game {

using sl::Color;
using sl::GameObject;
using sl::Vector2;

namespace {

namespace palette {
constexpr Color kDial{0.1f, 0.11f, 0.14f, 0.9f};
constexpr Color kPanel{0.06f, 0.07f, 0.1f, 0.85f};
constexpr Color kText{0.96f, 0.96f, 0.96f};
constexpr Color kMinorTick{0.96f, 0.96f, 0.96f, 0.6f};
constexpr Color kScale{1, 1, 1, 0.12f};
constexpr Color kGreen{0.3f, 0.9f, 0.4f};
constexpr Color kBand{0.3f, 0.9f, 0.4f, 0.6f};
constexpr Color kRedline{0.95f, 0.2f, 0.15f, 0.75f};
constexpr Color kOrange{1.0f, 0.65f, 0.2f};
constexpr Color kGold{1.0f, 0.85f, 0.3f};
}  // namespace palette

constexpr Vector2 kCentre{0.5f, 0.5f};
constexpr Vector2 kBottom{0.5f, 0};

/// Largest rev limit (thousands of rpm) the faces have marks for.
constexpr int kMostThousands = 12;

sl::Text* Label(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 position, Vector2 size,
                const std::string& text, float fontSize, Color color = palette::kText) {
  return sl::ui::Words(sl::ui::AnchoredElement(e, name, parent, kCentre, position, size), text, fontSize, color);
}

/// A needle turning about its foot at the dial's centre.
GameObject* Needle(sl::Engine& e, const std::string& name, GameObject* face, float length, const std::string& sprite) {
  GameObject* o = sl::ui::AnchoredElement(e, name, face, kCentre, {0, 0}, {10, length});
  auto* r = o->GetComponent<sl::UIRect>();
  r->pivot = {0.5f, 0.06f};
  r->SetAnchoredPosition({0, 0});
  sl::ui::Fill(o, palette::kText, sprite);
  return o;
}

/// A radial mark from `inner` to `outer` units out of the face's centre, turned about the centre
/// by its own rotation.
GameObject* Tick(sl::Engine& e, const std::string& name, GameObject* face, float width, float inner, float outer,
                 Color color) {
  const float length = outer - inner;
  GameObject* o = sl::ui::AnchoredElement(e, name, face, kCentre, {0, 0}, {width, length});
  auto* r = o->GetComponent<sl::UIRect>();
  r->pivot = {0.5f, -inner / length};
  r->SetAnchoredPosition({0, 0});
  sl::ui::Fill(o, color, "rect");
  return o;
}

/// An arc on the rim (a ring swept by a radial fill) with a tick at each end; the caller places it
/// (or, for the perfect band, the race turns and spans it).
ShiftBandMark* Arc(sl::Engine& e, const std::string& name, GameObject* face, Color color, Color tickColor) {
  GameObject* holder = sl::ui::FullScreen(e, name, face);
  auto* mark = holder->AddComponent<ShiftBandMark>();
  mark->arc = sl::ui::Fill(sl::ui::FullScreen(e, "Arc", holder), color, "ring");
  mark->startMark = Tick(e, "Start", holder, 4, 74, 96, tickColor);
  mark->endMark = Tick(e, "End", holder, 4, 74, 96, tickColor);
  return mark;
}

/// A dial: its disc, and a face holding the scale, numbers and ticks (a DialFace reaching
/// `reach` degrees). Returns the face; its marks' pools are filled here, their places come at run
/// time from the player's car.
GameObject* Dial(sl::Engine& e, GameObject* dial, float reach, DialFace** faceOut) {
  sl::ui::Fill(dial, palette::kDial, "circle");
  GameObject* face = sl::ui::FullScreen(e, "Face", dial);
  // The needle's travel, faint on the rim.
  sl::Image* scale = sl::ui::Fill(sl::ui::FullScreen(e, "Scale", face), palette::kScale, "ring");
  scale->fillMethod = sl::Image::FillMethod::Radial360;
  scale->fillOrigin = 2;
  scale->fillClockwise = true;
  scale->SetFillAmount(reach / 360);
  auto* marks = face->AddComponent<DialFace>();
  marks->reachDegrees = reach;
  *faceOut = marks;
  return face;
}

/// The marks of `marks`, drawn over the bands. They stay hidden until the face is laid out for the
/// player's car.
void Marks(sl::Engine& e, GameObject* face, DialFace& marks) {
  for (int i = 0; i <= kMostThousands; ++i) {
    const std::string n = std::to_string(i);
    GameObject* major = Tick(e, "Tick " + n, face, 3, 76, 93, palette::kText);
    major->SetActive(false);
    marks.majorTicks.emplace_back(major);
    if (i < kMostThousands) {
      GameObject* minor = Tick(e, "Tick " + n + ".5", face, 2, 84, 93, palette::kMinorTick);
      minor->SetActive(false);
      marks.minorTicks.emplace_back(minor);
    }
    sl::Text* number = Label(e, "Number " + n, face, {0, marks.numberRadius}, {24, 18}, n, 14);
    number->gameObject.SetActive(false);
    marks.numbers.emplace_back(number);
  }
}

}  // namespace

GaugeReadouts BuildGauges(sl::Engine& e, GameObject* canvas, UIController& ui) {
  GaugeReadouts out;
  GameObject* meter = sl::ui::FullScreen(e, "Meter", canvas);
  ui.Meter = meter;
  const Vector2 dialAt{0, 106};

  // ---- the launch gauge
  GameObject* launch = sl::ui::AnchoredElement(e, "Acceleromter_Meter", meter, kBottom, dialAt, {180, 180});
  ui.Acceleromter_Meter = launch;
  DialFace* launchMarks = nullptr;
  GameObject* launchFace = Dial(e, launch, 75, &launchMarks);
  // The green band: from where the needle stands at the band's upper read-back (reached first as
  // the needle winds clockwise) to where it stands at the lower one.
  ShiftBandMark* launchBand = Arc(e, "Launch Band", launchFace, palette::kBand, palette::kGreen);
  Marks(e, launchFace, *launchMarks);
  GameObject* launchNeedle = Needle(e, "Acceleromter_Needle", launchFace, 78, "needle_blue");
  ui.Acceleromter_Needle = launchNeedle;
  sl::ui::Fill(sl::ui::AnchoredElement(e, "Hub", launchFace, kCentre, {0, 0}, {22, 22}), palette::kText, "circle");
  sl::Image* indicator = sl::ui::Fill(
      sl::ui::AnchoredElement(e, "indicator", launch, kCentre, {0, -46}, {100, 20}, false), palette::kText);
  Label(e, "Launch Label", launch, {0, -68}, {120, 18}, "LAUNCH", 13);

  auto* gauge = launchNeedle->AddComponent<Needle_Rotate>();
  gauge->Speed = 1;
  gauge->Accelerate_Lower_Limit = 300;  // wound 40..60 of its 75 degrees
  gauge->Accelerate_Higher_Limit = 320;
  const float bandStart = static_cast<float>(gauge->Accelerate_Higher_Limit) - 360;
  launchBand->Place(bandStart, static_cast<float>(gauge->Accelerate_Lower_Limit) - 360);
  auto* rev = launchNeedle->AddComponent<sl::AudioSource>();
  rev->clip = sl::MakeClip("engine", 1.5f);
  rev->loop = true;
  rev->volume = 0.5f;
  gauge->_AS = rev;
  gauge->needle = launchNeedle->GetComponent<sl::Image>();
  gauge->needleRed = "needle_red";
  gauge->needleBlue = "needle_blue";
  gauge->needleGreen = "needle_green";
  gauge->indicator = indicator;
  gauge->early_indicator = "indicator_early";
  gauge->perfect_indicator = "indicator_perfect";
  gauge->late_indicator = "indicator_late";

  // ---- the tachometer
  GameObject* rpm = sl::ui::AnchoredElement(e, "Rpm_Meter", meter, kBottom, dialAt, {190, 190}, false);
  ui.Rpm_Meter = rpm;
  DialFace* rpmMarks = nullptr;
  GameObject* rpmFace = Dial(e, rpm, GameManager::kTachometerDegrees, &rpmMarks);
  rpmMarks->redline = Arc(e, "Redline", rpmFace, palette::kRedline, palette::kRedline);
  rpmMarks->redline->gameObject.SetActive(false);  // until laid out for the player's car
  // The perfect band: the race turns it to where the needle stands at the band's start and spans
  // it to where the needle stands at its end.
  ShiftBandMark* band = Arc(e, "PerfectPatch", rpmFace, palette::kBand, palette::kGreen);
  ui.PerfectPatch = &band->gameObject;
  Marks(e, rpmFace, *rpmMarks);
  GameObject* rpmNeedle = Needle(e, "Rpm_Needle", rpmFace, 82, "needle_blue");
  ui.Rpm_Needle = rpmNeedle;
  ui.needle = rpmNeedle->GetComponent<sl::Image>();
  ui.needle_blue = "needle_blue";
  ui.needle_green = "needle_green";
  ui.needle_red = "needle_red";
  sl::ui::Fill(sl::ui::AnchoredElement(e, "Hub", rpmFace, kCentre, {0, 0}, {22, 22}), palette::kText, "circle");
  Label(e, "Rpm Unit", rpm, {0, 15}, {80, 12}, "x1000 RPM", 10, palette::kMinorTick);
  out.speed = Label(e, "Speed", rpm, {0, -40}, {110, 32}, "0", 28);
  Label(e, "Speed Unit", rpm, {0, -62}, {80, 16}, "KM/H", 12);
  out.gear = Label(e, "Gear", rpm, {62, -62}, {40, 36}, "N", 26, palette::kGold);

  // The shift light, on the dial's free upper left, under the numbers: over the dial it would
  // cover the car.
  GameObject* lights = sl::ui::AnchoredElement(e, "Shift Light", rpm, kCentre, {-28, 32}, {100, 16});
  sl::ui::Fill(lights, palette::kPanel, "pill");
  auto* shiftLight = lights->AddComponent<ShiftLight>();
  constexpr int kLamps = 7;
  for (int i = 0; i < kLamps; ++i) {
    const float x = (static_cast<float>(i) - (kLamps - 1) * 0.5f) * 13;
    shiftLight->lamps.emplace_back(
        sl::ui::Fill(sl::ui::AnchoredElement(e, "Lamp " + std::to_string(i), lights, kCentre, {x, 0}, {11, 11}),
                     shiftLight->offColor, "circle"));
  }
  // The needle and its hub turn over the lamps.
  rpmFace->transform.SetAsLastSibling();

  GameObject* boostBar = sl::ui::AnchoredElement(e, "Boost", meter, kBottom, {0, 8}, {180, 8});
  sl::ui::Fill(boostBar, palette::kOrange, "pill");
  out.boost = boostBar->AddComponent<sl::Slider>();
  out.boost->interactable = false;  // a read-out
  out.boost->SetValueWithoutNotify(1);
  return out;
}

}  // namespace game
