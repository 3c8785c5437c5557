// The garage view of the menu scene: the interface panel over the 3D platform of cars.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/math/quaternion.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "progression/garage/car_selection.h"
#include "scenes/menu_views.h"
#include "scenes/scene_blocks.h"
#include "vehicle/cars/car_factory.h"

namespace game {

using sl::Color;
using sl::GameObject;
using sl::Vector2;
using sl::Vector3;

namespace {

namespace palette {
constexpr Color kPanel{0.06f, 0.07f, 0.1f, 0.85f};
constexpr Color kDim{0, 0, 0, 0.8f};
constexpr Color kButton{0.16f, 0.2f, 0.28f, 0.92f};
constexpr Color kSelect{0.08f, 0.4f, 0.17f, 0.95f};
constexpr Color kTrack{0.2f, 0.22f, 0.27f, 1};
constexpr Color kBar{1.0f, 0.78f, 0.25f, 1};
constexpr Color kGold{1.0f, 0.85f, 0.3f, 1};
constexpr Color kFloor{0.1f, 0.11f, 0.13f};
constexpr Color kWall{0.16f, 0.17f, 0.2f};
constexpr Color kDeck{0.32f, 0.33f, 0.36f};
constexpr Color kLamp{1.0f, 0.95f, 0.85f};
constexpr Color kTrim{0.25f, 0.6f, 1.0f};
}  // namespace palette

/// Spacing of the cars on the platform, m: far enough apart that the neighbours only peek in.
constexpr float kCarSpacing = 6;
/// The status pictures' natural sizes (available, locked), canvas units.
constexpr Vector2 kStatusSize[] = {{190, 40}, {150, 40}};

/// An interface element of `size` whose pivot sits `at` from its anchor (the parent's centre
/// unless `anchor` says otherwise; the pivot follows the anchor).
sl::UIRect* Element(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
                    Vector2 anchor = {0.5f, 0.5f}) {
  GameObject* o = e.CreateObject(name, parent);
  auto* r = o->AddComponent<sl::UIRect>();
  r->anchorMin = r->anchorMax = r->pivot = anchor;
  r->sizeDelta = size;
  r->SetAnchoredPosition(at);
  return r;
}

sl::Image* Picture(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
                   const std::string& sprite, Color color, Vector2 anchor = {0.5f, 0.5f}) {
  auto* img = Element(e, name, parent, at, size, anchor)->gameObject.AddComponent<sl::Image>();
  img->sprite = sprite;
  img->color = color;
  return img;
}

sl::Text* Label(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
                const std::string& text, float fontSize, Color color = Color::White(),
                sl::TextAlignment align = sl::TextAlignment::MiddleCenter) {
  auto* t = Element(e, name, parent, at, size)->gameObject.AddComponent<sl::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->alignment = align;
  return t;
}

sl::Button* Press(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 at, Vector2 size,
                  const std::string& sprite, Color color, std::initializer_list<sl::Key> keys,
                  std::function<void()> onClick, Vector2 anchor = {0.5f, 0.5f}) {
  sl::Image* img = Picture(e, name, parent, at, size, sprite, color, anchor);
  auto* b = img->gameObject.AddComponent<sl::Button>();
  if (onClick) b->onClick.AddListener(std::move(onClick));
  if (keys.size() > 0) img->gameObject.AddComponent<sl::KeyShortcut>()->keys = keys;
  return b;
}

/// A call on the garage that does nothing once the garage is gone.
std::function<void()> On(Car_Selection* garage, void (Car_Selection::*operation)()) {
  const sl::Ref<Car_Selection> g = garage;
  return [g, operation] {
    if (Car_Selection* c = g.Get()) (c->*operation)();
  };
}

// ---------------------------------------------------------------- scenery

/// The showroom: floor, back wall, a lit stage where the car in view stands, lamps above it, the
/// sliding platform with the ten cars, and the camera that frames the car in view.
GameObject* BuildEnvironment(sl::Engine& e, const GameplayContent& content, Car_Selection*& garage,
                             GameObject*& camera) {
  GameObject* env = e.CreateObject("CarsSelectionEnvironment");
  Block(e, "Floor", env, {0, -0.06f, 0}, {80, 0.1f, 40}, palette::kFloor);
  Block(e, "Back Wall", env, {0, 4, 9}, {80, 8, 0.2f}, palette::kWall);
  for (float y : {0.9f, 2.3f})
    Block(e, "Wall Trim", env, {0, y, 8.85f}, {80, 0.06f, 0.05f}, palette::kTrim, sl::MeshKind::Box, 0.9f);
  // The stage stays put; the platform slides over it, so the car in view always stands here.
  Block(e, "Stage", env, {0, -0.03f, 0}, {5.6f, 0.04f, 5.6f}, palette::kDeck, sl::MeshKind::Cylinder);
  Block(e, "Stage Ring", env, {0, -0.045f, 0}, {6.0f, 0.04f, 6.0f}, palette::kTrim, sl::MeshKind::Cylinder, 0.8f);
  for (float x : {-2.2f, 0.0f, 2.2f})
    Block(e, "Lamp", env, {x, 5.2f, 0}, {1.4f, 0.08f, 0.5f}, palette::kLamp, sl::MeshKind::Box, 1.0f);

  GameObject* platform = Child(e, "Platform", env);
  garage = platform->AddComponent<Car_Selection>();
  garage->Distance = kCarSpacing;
  for (int i = 0; i < static_cast<int>(content.cars.size()); ++i) {
    const CarSpec& spec = content.cars[static_cast<std::size_t>(i)];
    GameObject* car = BuildCarModel(e, spec, platform);
    car->transform.SetLocalPosition({kCarSpacing * static_cast<float>(i), 0, 0});
    // Each car turns its front three-quarters to the camera.
    car->transform.SetLocalRotation(sl::Quaternion::Euler(0, 145, 0));
    garage->Cars.emplace_back(car);
    garage->priceOfIndividualCar.push_back(spec.price);
    garage->topSpeed.push_back(spec.topSpeed);
    garage->handling.push_back(spec.handling);
    garage->acceleration.push_back(spec.acceleration);
  }

  // The camera looks down +z, so the platform's +x (the next car) is to the right on screen, and
  // the sun lights the faces it sees.
  camera = Child(e, "Garage Camera", env, {0, 1.9f, -6.4f});
  const Vector3 target{0, 0.45f, 0};
  camera->transform.SetLocalRotation(sl::Quaternion::LookRotation(target - camera->transform.LocalPosition()));
  auto* cam = camera->AddComponent<sl::Camera>();
  cam->fieldOfView = 45;
  cam->backgroundColor = Color(0.05f, 0.06f, 0.08f, 1);
  env->SetActive(false);
  return env;
}

// ---------------------------------------------------------------- interface

/// One performance bar: its name, the track and the fill (grows left to right).
sl::Image* Bar(sl::Engine& e, GameObject* plate, const std::string& name, float y) {
  Label(e, name + " Label", plate, {-75, y}, {130, 30}, name, 16, Color::White(), sl::TextAlignment::MiddleLeft);
  Picture(e, name + " Track", plate, {65, y}, {140, 14}, "pill", palette::kTrack);
  sl::Image* fill = Picture(e, name + " Bar", plate, {65, y}, {140, 14}, "pill", palette::kBar);
  fill->fillMethod = sl::Image::FillMethod::Horizontal;
  fill->fillOrigin = 0;
  fill->SetFillAmount(0);
  return fill;
}

/// The purchase confirmation: a dim over the whole view holding the question and yes / no. It takes
/// all input while up.
GameObject* BuildPurchasePanel(sl::Engine& e, GameObject* panel, Car_Selection* garage) {
  sl::UIRect* dim = Element(e, "buyCarFromCoins", panel, {0, 0}, {0, 0});
  dim->StretchToParent();
  dim->gameObject.AddComponent<sl::Image>()->color = palette::kDim;
  dim->gameObject.AddComponent<sl::Modal>();
  sl::Image* box = Picture(e, "Box", &dim->gameObject, {0, 0}, {460, 220}, "panel", Color(0.1f, 0.12f, 0.16f, 0.97f));
  Label(e, "Question", &box->gameObject, {0, 55}, {420, 80}, "Buy this car with your coins?", 26);
  sl::Button* yes = Press(e, "Btn_Yes", &box->gameObject, {-105, -50}, {170, 60}, "button", palette::kSelect,
                          {sl::Key::Y, sl::Key::Return}, On(garage, &Car_Selection::yesBuyCarFromCoins));
  Label(e, "Label", &yes->gameObject, {0, 0}, {170, 60}, "YES", 26);
  sl::Button* no = Press(e, "Btn_No", &box->gameObject, {105, -50}, {170, 60}, "button", palette::kButton,
                         {sl::Key::N, sl::Key::Backspace}, On(garage, &Car_Selection::noDontBuyFromCoin));
  Label(e, "Label", &no->gameObject, {0, 0}, {170, 60}, "NO", 26);
  dim->gameObject.SetActive(false);
  return &dim->gameObject;
}

}  // namespace

GarageView BuildGarageView(sl::Engine& engine, GameObject* canvas, const GameplayContent& content,
                           MenuNavigation* menu) {
  sl::Engine& e = engine;
  if (!e.GetSystem<sl::UIEventSystem>()) e.AddSystem<sl::UIEventSystem>(e);
  if (!e.GetSystem<sl::TweenSystem>()) e.AddSystem<sl::TweenSystem>(e);
  GarageView view;
  Car_Selection* garage = nullptr;
  GameObject* camera = nullptr;
  view.environment = BuildEnvironment(e, content, garage, camera);
  view.camera = camera;
  view.garage = garage;
  garage->menu = menu;

  GameObject* panel = e.CreateObject("CarSelectPanel", canvas);
  panel->AddComponent<sl::UIRect>()->StretchToParent();
  view.panel = panel;

  Label(e, "Title", panel, {0, 245}, {400, 50}, "GARAGE", 40, palette::kGold);
  view.back = Press(e, "Btn_Back", panel, {20, -20}, {150, 56}, "button", palette::kButton, {}, {}, {0, 1});
  Label(e, "Label", &view.back->gameObject, {0, 0}, {150, 56}, "BACK", 24);

  // The coin read-out: the garage's own and one of the menu's three are the same text.
  sl::Image* coinPlate = Picture(e, "Coins", panel, {-20, -20}, {200, 56}, "button", palette::kPanel, {1, 1});
  Picture(e, "Coin", &coinPlate->gameObject, {-70, 0}, {30, 30}, "garage_coin", Color::White());
  view.coins = Label(e, "totalCoins", &coinPlate->gameObject, {20, 0}, {140, 50}, "0", 26, palette::kGold,
                     sl::TextAlignment::MiddleRight);
  garage->totalCoins = view.coins;

  garage->Previous_Btn = Press(e, "Previous_Btn", panel, {-440, 10}, {80, 90}, "arrowleft", palette::kGold,
                               {sl::Key::LeftArrow, sl::Key::A}, On(garage, &Car_Selection::Previous_Car));
  garage->Next_Btn = Press(e, "Next_Btn", panel, {440, 10}, {80, 90}, "arrowright", palette::kGold,
                           {sl::Key::RightArrow, sl::Key::D}, On(garage, &Car_Selection::Next_Car));

  sl::Image* bars = Picture(e, "Performance", panel, {-330, -195}, {300, 130}, "panel", palette::kPanel);
  garage->_topSpeed = Bar(e, &bars->gameObject, "TOP SPEED", 38);
  garage->_handling = Bar(e, &bars->gameObject, "HANDLING", 0);
  garage->_acceleration = Bar(e, &bars->gameObject, "ACCELERATION", -38);

  // The status picture, in the look the scene opens with: available (car 0 always is).
  garage->carCurrentStatus = {"garage_available", "garage_locked"};
  garage->carCurrentStatusSize = {kStatusSize[0], kStatusSize[1]};
  garage->BottomText = Picture(e, "BottomText", panel, {0, -150}, kStatusSize[0], "garage_available", Color::White());

  // The select plate sits under the select button; the button's own image is the lock overlay,
  // invisible on an available car, opaque with the price on a locked one.
  sl::Image* plate = Picture(e, "Select Plate", panel, {0, -215}, {260, 62}, "button", palette::kSelect);
  Label(e, "Label", &plate->gameObject, {0, 0}, {260, 62}, "SELECT", 28);
  garage->SelectCar_Btn = Press(e, "SelectCar_Btn", panel, {0, -215}, {260, 62}, "garage_lock", Color(1, 1, 1, 0),
                                {sl::Key::Return, sl::Key::Space}, On(garage, &Car_Selection::Select_Car));
  sl::Text* price =
      Label(e, "Price", &garage->SelectCar_Btn->gameObject, {16, 0}, {200, 56}, "0", 28, Color(0.08f, 0.08f, 0.1f, 1));
  Picture(e, "Coin", &price->gameObject, {-95, 0}, {30, 30}, "garage_coin", Color::White());
  price->gameObject.SetActive(false);
  Label(e, "Keys", panel, {0, -265}, {700, 24}, "Left / Right browse   Return select", 16,
        Color(0.45f, 0.75f, 1.0f, 1));

  garage->buyCarFromCoins = BuildPurchasePanel(e, panel, garage);
  panel->SetActive(false);
  return view;
}

}  // namespace game
