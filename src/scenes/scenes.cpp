#include "scenes/scenes.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "game_data/level_table.h"
#include "menu/links/menu_links.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "scenes/scene_pictures.h"
#include "services/analytics.h"
#include "services/analytics_events.h"

namespace game {

namespace {
// The first scene hands over to the menu at once; the opening, consent and content download
// come here in later builds.
class StartupNotice : public sl::Component {
 public:
  void Start() override { GetEngine().LoadScene(kMenuScene); }
};

void BuildStartup(sl::Engine& engine) { engine.CreateObject("Startup")->AddComponent<StartupNotice>(); }

// Until the garage and the level map exist, the race's way back ("next level", "menu") lands on
// this small level picker: any unlocked level can be raced again, with the car last chosen.
class MenuPlaceholder : public sl::Component {
 public:
  std::shared_ptr<const LevelTable> levels;
  sl::Ref<sl::Text> levelText, rivalText, coinsText;

  void Start() override {
    // After "next level" the next level is offered, otherwise the level just raced (which a
    // tool may have raced before it was unlocked); with neither, the highest unlocked one.
    highest_ = std::max(Unlocked(), std::min(GameManager::CurrentLevelNo, LevelTable::kLevelCount));
    int level = GameManager::CurrentLevelNo + (MainMenuStatics::DirectLS ? 1 : 0);
    MainMenuStatics::DirectLS = false;
    if (level < 1 || level > highest_) level = Unlocked();
    level_ = level;
    sl::debug::Log("Menu placeholder: choose a level with Left and Right, race with Return");
    Show();
  }

  void Choose(int step) {
    level_ = std::clamp(level_ + step, 1, highest_);
    Show();
  }

  void Race() { StartRaceScene(GetEngine(), level_); }

 private:
  int Unlocked() {
    sl::Store* store = GetEngine().GetStore();
    return std::clamp(store ? SavedProgress(*store).LevelsUnlocked() : 1, 1, LevelTable::kLevelCount);
  }
  void Show() {
    const LevelInfo* info = levels ? levels->Level(level_) : nullptr;
    if (sl::Text* t = levelText.Get())
      t->text = "Level " + std::to_string(level_) + "   (" + std::to_string(Unlocked()) + " of 30 unlocked)" +
                (info && !info->chapter.empty() ? "\n" + info->chapter : std::string());
    if (sl::Text* t = rivalText.Get()) t->text = "Rival: " + (info ? info->rival : std::string("?"));
    if (sl::Text* t = coinsText.Get()) {
      sl::Store* store = GetEngine().GetStore();
      t->text = "Coins: " + std::to_string(store ? SavedProgress(*store).Coins() : 0);
    }
  }
  int level_ = 1;
  int highest_ = 1;
};

sl::Text* MenuText(sl::Engine& e, sl::GameObject* canvas, const std::string& name, float y, float height,
                   const std::string& text, float size, sl::Color color = sl::Color::White()) {
  sl::GameObject* o = e.CreateObject(name, canvas);
  auto* r = o->AddComponent<sl::UIRect>();
  r->sizeDelta = {900, height};
  r->SetAnchoredPosition({0, y});
  auto* t = o->AddComponent<sl::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  return t;
}

sl::Button* MenuButton(sl::Engine& e, sl::GameObject* canvas, const std::string& label, float x, float width,
                       std::initializer_list<sl::Key> keys, std::function<void()> onClick) {
  sl::GameObject* o = e.CreateObject("Btn " + label, canvas);
  auto* r = o->AddComponent<sl::UIRect>();
  r->sizeDelta = {width, 70};
  r->SetAnchoredPosition({x, -110});
  auto* img = o->AddComponent<sl::Image>();
  img->sprite = "button";
  img->color = sl::Color(0.16f, 0.2f, 0.28f, 0.92f);
  auto* b = o->AddComponent<sl::Button>();
  b->onClick.AddListener(std::move(onClick));
  o->AddComponent<sl::KeyShortcut>()->keys = keys;
  MenuText(e, o, "Label", 0, 70, label, 28)->gameObject.GetComponent<sl::UIRect>()->sizeDelta = {width, 70};
  return b;
}

void BuildMenu(sl::Engine& engine, std::shared_ptr<const LevelTable> levels) {
  if (!engine.GetSystem<sl::UIEventSystem>()) engine.AddSystem<sl::UIEventSystem>(engine);
  sl::GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<sl::Canvas>();
  sl::GameObject* back = engine.CreateObject("Background", canvas);
  back->AddComponent<sl::UIRect>()->StretchToParent();
  back->AddComponent<sl::Image>()->color = sl::Color(0.07f, 0.08f, 0.11f, 1);
  auto* menu = canvas->AddComponent<MenuPlaceholder>();
  menu->levels = std::move(levels);
  const sl::Color gold(1.0f, 0.85f, 0.3f, 1);
  MenuText(engine, canvas, "Title", 200, 80, "SHIFTLIGHT", 64, gold);
  menu->levelText = MenuText(engine, canvas, "Level", 90, 80, "", 30);
  menu->rivalText = MenuText(engine, canvas, "Rival", 20, 40, "", 26, gold);
  menu->coinsText = MenuText(engine, canvas, "Coins", -30, 40, "", 22);
  const sl::Ref<MenuPlaceholder> m = menu;
  MenuButton(engine, canvas, "<", -220, 90, {sl::Key::LeftArrow, sl::Key::A}, [m] {
    if (MenuPlaceholder* p = m.Get()) p->Choose(-1);
  });
  MenuButton(engine, canvas, "RACE", 0, 260, {sl::Key::Return, sl::Key::Space}, [m] {
    if (MenuPlaceholder* p = m.Get()) p->Race();
  });
  MenuButton(engine, canvas, ">", 220, 90, {sl::Key::RightArrow, sl::Key::D}, [m] {
    if (MenuPlaceholder* p = m.Get()) p->Choose(1);
  });
  MenuText(engine, canvas, "Keys", -190, 30, "Left / Right choose a level   Return race", 18,
           sl::Color(0.45f, 0.75f, 1.0f, 1));
  MenuText(engine, canvas, "Placeholder", -240, 30,
           "A placeholder menu: the garage and the level map come in a later build.", 16,
           sl::Color(0.7f, 0.7f, 0.7f, 1));
}
}  // namespace

void StartRaceScene(sl::Engine& engine, int level) {
  Analytics* analytics = Analytics::Of(engine);
  GameManager::Enemy_Index = level;
  if (analytics) analytics->SendCustom(analytics::kMainMenuStartGamePlayclicked);
  sl::debug::Log("Setting ccurrent level no : " + std::to_string(level));
  GameManager::CurrentLevelNo = level;
  engine.LoadScene(kGameplayBuildIndex);
  if (analytics) analytics->SendProgression(analytics::ProgressionStep::Started, GameManager::Enemy_Index);
}

void RegisterScenes(sl::Engine& engine, const std::filesystem::path& assets) {
  RegisterScenes(engine, std::make_shared<const GameplayContent>(GameplayContent::Load(assets)));
}

void RegisterScenes(sl::Engine& engine, std::shared_ptr<const GameplayContent> content) {
  std::shared_ptr<const LevelTable> levels = content->levels;
  UseGamePictures(engine);
  engine.RegisterScene(kFirstScene, 0, BuildStartup);
  engine.RegisterScene(kGameplayScene, kGameplayBuildIndex,
                       [content = std::move(content)](sl::Engine& e) { BuildGameplayScene(e, *content); });
  engine.RegisterScene(kMenuScene, 2, [levels](sl::Engine& e) { BuildMenu(e, levels); });
}

}  // namespace game
