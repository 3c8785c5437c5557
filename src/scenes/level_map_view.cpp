// The level map's view: the rival selection panel (RivalSelection) and its scenery
// (RivalsEnvironment). Canvas layout on the 1024 × 576 reference, positions are offsets of an
// element's centre from its anchor (x right, y up):
//
//   title, Back (top left), coins (top right)
//   the slider: a viewport three slides wide, the thirty thumbnails on its content, an arrow on
//               each side and the (hidden) scroll bar under it
//   the rival's name, the rival's car below it (3D, seen by the scenery's own camera through the
//               panel's clear middle), Play and Watch video on the right
//   the level row: one small button per level (allLevels), locked ones under a lock
//
// A slide is "Level N": Glow (the centred slide's halo, FadeImage) under Card (the chapter's
// colour), the level number and chapter, Typing (the AutoType_Org that marks the centred slide),
// Beaten (the beaten-rival mark) and Lock.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "effects/fades.h"
#include "game_data/level_table.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_build.h"
#include "progression/level_map/level_map.h"
#include "progression/saved_progress.h"
#include "scenes/menu_views.h"
#include "scenes/scene_blocks.h"
#include "vehicle/cars/car_factory.h"

namespace game {

namespace {

using sl::Color;
using sl::GameObject;
using sl::Vector2;
using sl::Vector3;

constexpr Color kPanel{0.06f, 0.07f, 0.1f, 0.85f};
constexpr Color kButton{0.16f, 0.2f, 0.28f, 0.92f};
constexpr Color kPlay{0.08f, 0.4f, 0.17f, 0.95f};
constexpr Color kArrow{0.72f, 0.78f, 0.88f, 0.95f};
constexpr Color kVideo{0.55f, 0.36f, 0.02f, 0.95f};
constexpr Color kGold{1.0f, 0.85f, 0.3f};
constexpr Color kText{0.96f, 0.96f, 0.96f};
constexpr Color kMuted{0.7f, 0.74f, 0.8f};
// One card colour per ten levels: the level table repeats its rivals' cars every ten levels.
constexpr Color kChapterColors[] = {{0.16f, 0.36f, 0.62f}, {0.5f, 0.22f, 0.56f}, {0.62f, 0.2f, 0.16f}};

// Slides and slider (canvas units).
constexpr float kSlideSize = 170;
constexpr float kSlideMargin = 35;
constexpr float kSlot = kSlideSize + 2 * kSlideMargin;
constexpr Vector2 kSliderCentre{0, 130};
constexpr Vector2 kCentre{0.5f, 0.5f};

/// Where the scenery stands: away from the garage's platform, which the menu shows elsewhere.
constexpr Vector3 kEnvironmentOrigin{0, 0, 400};

sl::Text* Label(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 position, Vector2 size,
                const std::string& text, float fontSize, Color color = kText, Vector2 anchor = kCentre) {
  return sl::ui::Words(sl::ui::AnchoredElement(e, name, parent, anchor, position, size), text, fontSize, color);
}

sl::Button* MakeButton(sl::Engine& e, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                       Vector2 size, const std::string& label, Color color, const std::string& sprite = "button",
                       float fontSize = 0) {
  GameObject* o = sl::ui::AnchoredElement(e, name, parent, anchor, position, size);
  sl::ui::Fill(o, color, sprite);
  auto* b = o->AddComponent<sl::Button>();
  if (fontSize <= 0) fontSize = size.y >= 50 ? 22.0f : 14.0f;
  if (!label.empty()) Label(e, "Label", o, {0, 0}, size, label, fontSize);
  return b;
}

void Shortcut(sl::Button* b, std::initializer_list<sl::Key> keys) {
  b->gameObject.AddComponent<sl::KeyShortcut>()->keys = keys;
}

/// The scenery: a dark studio floor, a turntable, the thirty rival cars (one shown at a time),
/// and the camera that sees them. Inactive.
GameObject* BuildEnvironment(sl::Engine& e, const GameplayContent& content, New_LeaderBoard& rivals) {
  GameObject* env = e.CreateObject("RivalsEnvironment");
  env->transform.SetPosition(kEnvironmentOrigin);
  Block(e, "Floor", env, {0, -0.05f, 0}, {40, 0.1f, 40}, Color(0.12f, 0.13f, 0.16f, 1));
  Block(e, "Turntable", env, {0, 0.02f, 0}, {6.2f, 0.04f, 6.2f}, Color(0.3f, 0.32f, 0.36f, 1), sl::MeshKind::Cylinder);
  GameObject* stand = e.CreateObject("Cars", env);
  stand->transform.SetLocalPosition({0, 0.04f, 0});
  stand->transform.SetLocalRotation(sl::Quaternion::Euler(0, 35, 0));
  for (const LevelInfo& level : content.levels->Levels()) {
    const CarSpec& spec = content.OpponentCar(LevelTable::OpponentSlot(level.level));
    // The race's and the garage's model of the car, one shown at a time.
    GameObject* car = BuildCarModel(e, spec, stand);
    car->name = "Rival Car " + std::to_string(level.level);
    car->SetActive(false);
    rivals.cars.emplace_back(car);
  }
  // Aimed above the cars so that they stand in the lower middle of the screen, under the slider.
  GameObject* cam = e.CreateObject("Rivals Camera", env);
  cam->transform.SetLocalPosition({0, 2.6f, -8.5f});
  cam->transform.LookAt(env->transform.TransformPoint({0, 2.3f, 0}));
  auto* camera = cam->AddComponent<sl::Camera>();
  camera->fieldOfView = 50;
  camera->backgroundColor = Color(0.09f, 0.1f, 0.13f, 1);
  env->SetActive(false);
  return env;
}

/// Keeps the scroll view and the slider's scroll bar at one position: the slider drives the bar,
/// the bar moves the view, and a drag of the view moves the bar and hands the slider to the finger.
void BindScrolling(sl::ScrollRect& view, sl::Scrollbar& bar, SliderMenu& slider) {
  auto busy = std::make_shared<bool>(false);
  const sl::Ref<sl::ScrollRect> viewRef = &view;
  const sl::Ref<sl::Scrollbar> barRef = &bar;
  const sl::Ref<SliderMenu> sliderRef = &slider;
  bar.onValueChanged.AddListener([busy, viewRef](float v) {
    if (*busy || !viewRef) return;
    *busy = true;
    viewRef->SetHorizontalNormalizedPosition(v);
    *busy = false;
  });
  view.onValueChanged.AddListener([busy, barRef, sliderRef](Vector2 p) {
    if (*busy) return;
    *busy = true;
    if (barRef) barRef->SetValueWithoutNotify(p.x);
    *busy = false;
    if (sliderRef) sliderRef->ContentDrag();
  });
}

}  // namespace

LevelMapView BuildLevelMapView(sl::Engine& engine, GameObject* canvas, const GameplayContent& content,
                               MenuNavigation* menu) {
  sl::Engine& e = engine;
  LevelMapView view;
  const std::vector<LevelInfo>& levels = content.levels->Levels();
  const int count = static_cast<int>(levels.size());

  GameObject* panel = e.CreateObject("RivalSelection", canvas);
  panel->AddComponent<sl::UIRect>()->StretchToParent();
  panel->SetActive(false);
  view.panel = panel;

  auto* slider = panel->AddComponent<SliderMenu>();
  auto* rivals = panel->AddComponent<New_LeaderBoard>();
  auto* play = panel->AddComponent<selectOpponent>();
  auto* grid = panel->AddComponent<LevelChecker>();
  auto* slideLocks = panel->AddComponent<LevelChecker>();
  view.slider = slider;
  view.levelGrids = {grid, slideLocks};
  view.rivals = rivals;
  view.play = play;
  play->MC = menu;
  slider->sO = play;
  slider->leaderboard = rivals;
  slider->newLeaderBoard = rivals;
  slider->Element_Width = kSlideSize;
  slider->Element_Height = kSlideSize;
  slider->Element_Margin = kSlideMargin;
  slider->Element_Scale = 1.22f;
  slider->Transition_In = 0.2f;
  slider->Transition_Out = 0.2f;

  // Top bar.
  GameObject* top = sl::ui::AnchoredElement(e, "Top Bar", panel, {0.5f, 1}, {0, -32}, {2400, 64});
  sl::ui::Fill(top, kPanel)->raycastTarget = false;
  Label(e, "Title", panel, {0, -32}, {600, 50}, "CHOOSE YOUR RIVAL", 30, kGold, {0.5f, 1});
  view.back = MakeButton(e, "Btn_Back", panel, {0, 1}, {75, -32}, {120, 46}, "BACK", kButton);
  GameObject* coins = sl::ui::AnchoredElement(e, "Coins", panel, {1, 1}, {-95, -32}, {160, 44});
  sl::ui::Fill(coins, kButton, "panel")->raycastTarget = false;
  sl::ui::Fill(sl::ui::AnchoredElement(e, "Coin", coins, {0, 0.5f}, {22, 0}, {26, 26}), kGold, "map_coin")
      ->raycastTarget = false;
  const sl::Store* store = e.GetStore();
  view.coins = Label(e, "Text", coins, {14, 0}, {120, 44},
                     std::to_string(store ? store->GetInt(keys::CoinsGame, 0) : 0), 22, kGold);

  // The slider: the viewport is three slides wide, so that the content (two spare slots around
  // the thirty slides) puts slide i in its middle at scroll position i / 29.
  GameObject* viewport =
      sl::ui::AnchoredElement(e, "Slider", panel, kCentre, kSliderCentre, {3 * kSlot, kSlideSize * 1.35f});
  sl::ui::Fill(viewport, Color(0, 0, 0, 0.35f));  // catches the drags between slides
  viewport->AddComponent<sl::RectMask>();
  auto* scroll = viewport->AddComponent<sl::ScrollRect>();
  scroll->vertical = false;
  GameObject* contentObject =
      sl::ui::AnchoredElement(e, "ScrollContent", viewport, {0, 0.5f}, {0, 0}, {kSlot * 3, kSlideSize});
  auto* contentRect = contentObject->GetComponent<sl::UIRect>();
  contentRect->pivot = {0, 0.5f};
  contentRect->SetAnchoredPosition({0, 0});
  scroll->content = contentRect;
  slider->ScrollContent = contentRect;

  GameObject* barObject = sl::ui::AnchoredElement(e, "Scrollbar", panel, kCentre,
                                                  kSliderCentre - Vector2{0, kSlideSize * 0.75f}, {3 * kSlot, 10});
  sl::ui::Fill(barObject, Color(1, 1, 1, 0.25f), "pill");
  auto* bar = barObject->AddComponent<sl::Scrollbar>();
  bar->size = 1.0f / static_cast<float>(std::max(count, 1));
  slider->HorizontalScrollBar = bar;
  slider->Enable_Show_ScrollBar = false;
  BindScrolling(*scroll, *bar, *slider);

  for (int i = 0; i < count; ++i) {
    const LevelInfo& level = levels[static_cast<std::size_t>(i)];
    const Color chapter = kChapterColors[(i / 10) % 3];
    GameObject* slide = sl::ui::AnchoredElement(e, "Level " + std::to_string(level.level), contentObject, {0, 0.5f},
                                                {kSlot * (static_cast<float>(i) + 1.5f), 0}, {kSlideSize, kSlideSize});
    auto* glow =
        sl::ui::Fill(sl::ui::AnchoredElement(e, "Glow", slide, kCentre, {0, 0}, {kSlideSize * 1.5f, kSlideSize * 1.5f}),
                     Color(1.0f, 0.85f, 0.3f, 0), "glow");
    glow->raycastTarget = false;
    auto* fader = glow->gameObject.AddComponent<FadeImage>();
    fader->durationOfLerp = 0.35f;
    GameObject* card = sl::ui::AnchoredElement(e, "Card", slide, kCentre, {0, 0}, {kSlideSize, kSlideSize});
    auto* cardImage = sl::ui::Fill(card, chapter, "map_thumbnail");
    Label(e, "Caption", slide, {0, 52}, {kSlideSize, 24}, "LEVEL", 16, kMuted);
    Label(e, "Number", slide, {0, 8}, {kSlideSize, 70}, std::to_string(level.level), 64);
    Label(e, "Chapter", slide, {0, -52}, {kSlideSize - 12, 36}, level.chapter, 13, kText);
    GameObject* typing = sl::ui::AnchoredElement(e, "Typing", slide, kCentre, {0, -74}, {kSlideSize, 18});
    sl::ui::Words(typing, "", 12, kGold);
    typing->AddComponent<AutoType_Org>()->SetEnabled(false);
    GameObject* beaten = sl::ui::AnchoredElement(e, "Beaten", slide, {1, 1}, {-36, -16}, {72, 24});
    sl::ui::Fill(beaten, Color::White(), "map_beaten")->raycastTarget = false;
    beaten->SetActive(false);
    rivals->defeatedText.emplace_back(beaten);
    GameObject* lock = sl::ui::AnchoredElement(e, "Lock", slide, kCentre, {0, 0}, {kSlideSize, kSlideSize});
    sl::ui::Fill(lock, Color(1, 1, 1, 0.9f), "map_locked")->raycastTarget = false;
    Label(e, "Text", lock, {0, 0}, {kSlideSize, 40}, "LOCKED", 24, kMuted);
    slideLocks->Levels.emplace_back(cardImage);
    slideLocks->Levels_Lock.emplace_back(lock);
    slider->LevelThumbnails.emplace_back(slide);
    rivals->opponentNames.push_back(level.rival);
  }

  const sl::Ref<SliderMenu> sliderRef = slider;
  sl::Button* left = MakeButton(e, "Btn_Previous", panel, kCentre, kSliderCentre - Vector2{1.5f * kSlot + 45, 0},
                                {60, 90}, "", kArrow, "arrowleft");
  left->onClick.AddListener([sliderRef] {
    if (sliderRef) sliderRef->PreviousButton();
  });
  Shortcut(left, {sl::Key::LeftArrow, sl::Key::A});
  sl::Button* right = MakeButton(e, "Btn_Next", panel, kCentre, kSliderCentre + Vector2{1.5f * kSlot + 45, 0}, {60, 90},
                                 "", kArrow, "arrowright");
  right->onClick.AddListener([sliderRef] {
    if (sliderRef) sliderRef->NextButton();
  });
  Shortcut(right, {sl::Key::RightArrow, sl::Key::D});

  // The rival in view.
  GameObject* namePlate = sl::ui::AnchoredElement(e, "Rival", panel, kCentre, {0, -15}, {420, 48});
  sl::ui::Fill(namePlate, kPanel, "panel")->raycastTarget = false;
  Label(e, "Caption", namePlate, {-160, 0}, {80, 40}, "VS", 22, kMuted);
  rivals->currentPlayerName = Label(e, "Name", namePlate, {20, 0}, {320, 44}, "", 28, kGold);

  const sl::Ref<selectOpponent> playRef = play;
  sl::Button* playButton = MakeButton(e, "Btn_Play", panel, kCentre, {372, -105}, {220, 64}, "PLAY", kPlay);
  playButton->onClick.AddListener([playRef] {
    if (playRef) playRef->PlaySelectedOpponent();
  });
  Shortcut(playButton, {sl::Key::Return, sl::Key::Space});
  rivals->selectLeader = playButton;
  sl::Button* video = MakeButton(e, "Btn_WatchVideo", panel, kCentre, {372, -172}, {220, 50}, "WATCH VIDEO & PLAY",
                                 kVideo, "button", 17);
  video->onClick.AddListener([playRef] {
    if (playRef) playRef->WatchRewardedVideoToPlayLevel();
  });

  // allLevels: a row of level buttons; a click brings that level's slide to the middle.
  GameObject* row =
      sl::ui::AnchoredElement(e, "allLevels", panel, {0.5f, 0}, {0, 34}, {static_cast<float>(count) * 31 + 16, 44});
  sl::ui::Fill(row, kPanel, "panel")->raycastTarget = false;
  for (int i = 0; i < count; ++i) {
    const float x = (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * 31;
    sl::Button* b = MakeButton(e, "Level " + std::to_string(i + 1), row, kCentre, {x, 0}, {28, 28},
                               std::to_string(i + 1), kChapterColors[(i / 10) % 3]);
    b->onClick.AddListener([sliderRef, i] {
      SliderMenu* s = sliderRef.Get();
      if (!s) return;
      const int from = s->SlideAt(s->k);
      for (int step = from; step < i; ++step) s->NextButton();
      for (int step = from; step > i; --step) s->PreviousButton();
    });
    GameObject* lock = sl::ui::AnchoredElement(e, "Lock", &b->gameObject, kCentre, {0, 0}, {28, 28});
    sl::ui::Fill(lock, Color(1, 1, 1, 0.9f), "map_locked")->raycastTarget = false;
    rivals->Challenge_Button.emplace_back(b);
    grid->Levels.emplace_back(b->gameObject.GetComponent<sl::Image>());
    grid->Levels_Lock.emplace_back(lock);
    view.levelButtons.push_back(b);
  }

  view.environment = BuildEnvironment(e, content, *rivals);
  return view;
}

}  // namespace game
