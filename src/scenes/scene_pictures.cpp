#include "scenes/scene_pictures.h"

#include <fmt/format.h>

#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "progression/garage/car_selection.h"
#include "race/game_manager.h"
#include "race/gauges.h"
#include "race/vehicle_menu.h"
#include "race_ui/results_screen.h"
#include "race_ui/session_statics.h"
#include "race_ui/ui_controller.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scenes.h"

namespace game {

namespace {

constexpr sl::Color kBlue{0.45f, 0.75f, 1.0f};
constexpr sl::Color kGreen{0.3f, 0.9f, 0.4f};
constexpr sl::Color kRed{1.0f, 0.35f, 0.3f};
constexpr sl::Color kInk{0.05f, 0.06f, 0.08f};

std::string PathOf(const sl::GameObject& o) {
  std::string path = o.name;
  for (const sl::Transform* t = o.transform.Parent(); t; t = t->Parent()) path = t->gameObject.name + "/" + path;
  return path;
}

}  // namespace

void AddGamePictures(sl::PictureCatalogue& catalogue) {
  using sl::PictureShape;
  const auto add = [&](const char* name, PictureShape shape, sl::Color tint, const char* label = "") {
    sl::Picture p;
    p.shape = shape;
    p.tint = tint;
    p.label = label;
    p.labelColor = kInk;
    catalogue.Add(name, std::move(p));
  };
  // The needles take the colour of the band they stand in: blue short of it, green in it, red past it.
  add("needle_blue", PictureShape::Needle, kBlue);
  add("needle_green", PictureShape::Needle, kGreen);
  add("needle_red", PictureShape::Needle, kRed);
  // The launch gauge's badge under the needle: what releasing the car now would be.
  add("indicator_early", PictureShape::Pill, kBlue, "NEARLY");
  add("indicator_perfect", PictureShape::Pill, kGreen, "PERFECT");
  add("indicator_late", PictureShape::Pill, kRed, "TOO HIGH");
  // The finish banner: the win in the banner's own colour, the loss darkened to red.
  add("finish_win", PictureShape::RoundedRect, sl::Color::White());
  add("finish_lose", PictureShape::RoundedRect, {0.85f, 0.3f, 0.25f});
  // The garage: the status badge under the car, the lock overlay that covers the select plate of a
  // locked car (its price is written on it), and the coin beside balances and prices.
  add("garage_available", PictureShape::Pill, kGreen, "AVAILABLE");
  add("garage_locked", PictureShape::Pill, kRed, "LOCKED");
  add("garage_lock", PictureShape::RoundedRect, sl::Color::White());
  add("garage_coin", PictureShape::Circle, {1.0f, 0.78f, 0.2f});
  // The level map: a thumbnail card in its chapter's colour, the beaten-rival badge, the shade over
  // a locked thumbnail or level button, and the coin by the balance.
  add("map_thumbnail", PictureShape::RoundedRect, sl::Color::White());
  add("map_beaten", PictureShape::Pill, kGreen, "BEATEN");
  add("map_coin", PictureShape::Circle, sl::Color::White());
  add("map_locked", PictureShape::RoundedRect, {0.04f, 0.05f, 0.07f, 0.8f});
}

sl::PictureCatalogue& UseGamePictures(sl::Engine& engine) {
  if (sl::PictureCatalogue* own = engine.GetSystem<sl::PictureCatalogue>()) return *own;
  auto& catalogue = engine.AddSystem<sl::PictureCatalogue>();
  AddGamePictures(catalogue);
  return catalogue;
}

std::vector<std::string> UnknownPictures(const sl::Engine& engine) {
  const sl::PictureCatalogue& pictures = sl::PictureCatalogue::Of(engine);
  std::vector<std::string> unknown;
  for (const sl::GameObject* o : engine.Objects()) {
    const auto check = [&](const char* field, const std::string& name) {
      if (!pictures.Knows(name)) unknown.push_back(fmt::format("{}: {} '{}'", PathOf(*o), field, name));
    };
    for (const sl::Image* img : o->GetComponents<sl::Image>()) check("Image.sprite", img->sprite);
    for (const UIController* ui : o->GetComponents<UIController>()) {
      check("UIController.needle_blue", ui->needle_blue);
      check("UIController.needle_green", ui->needle_green);
      check("UIController.needle_red", ui->needle_red);
    }
    for (const Needle_Rotate* g : o->GetComponents<Needle_Rotate>()) {
      check("Needle_Rotate.needleRed", g->needleRed);
      check("Needle_Rotate.needleBlue", g->needleBlue);
      check("Needle_Rotate.needleGreen", g->needleGreen);
      check("Needle_Rotate.early_indicator", g->early_indicator);
      check("Needle_Rotate.perfect_indicator", g->perfect_indicator);
      check("Needle_Rotate.late_indicator", g->late_indicator);
    }
    for (const GameEndingAnim* banner : o->GetComponents<GameEndingAnim>())
      for (const std::string& name : banner->imagesOfFinish) check("GameEndingAnim.imagesOfFinish", name);
    for (const Car_Selection* garage : o->GetComponents<Car_Selection>())
      for (const std::string& name : garage->carCurrentStatus) check("Car_Selection.carCurrentStatus", name);
    for (const Activate_Car* car : o->GetComponents<Activate_Car>())
      for (const std::string& name : car->Car_Sprites) check("Activate_Car.Car_Sprites", name);
  }
  return unknown;
}

void CheckGameplayPictures(const std::shared_ptr<const GameplayContent>& content) {
  std::vector<std::string> unknown;
  {
    // The probe race is nobody's business: its diagnostics stay out of the log.
    const bool echo = sl::debug::EchoesToStderr();
    sl::debug::SetEchoToStderr(false);
    sl::HeadlessRuntime probe;
    sl::Engine& engine = probe.GetEngine();
    UseGamePictures(engine);
    GameManager::CurrentLevelNo = 1;
    GameManager::Car_Index = 0;
    engine.RegisterScene(kGameplayScene, kGameplayBuildIndex,
                         [content](sl::Engine& e) { BuildGameplayScene(e, *content); });
    engine.LoadScene(kGameplayScene);
    probe.RunFrames(1);
    unknown = UnknownPictures(engine);
    sl::debug::SetEchoToStderr(echo);
  }
  ResetRaceSessionStatics();
  if (unknown.empty()) return;
  std::string message = "gameplay scene: no picture by these names:";
  for (const std::string& u : unknown) message += "\n  " + u;
  throw ContentError(message);
}

}  // namespace game
