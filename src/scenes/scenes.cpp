#include "scenes/scenes.h"

#include <utility>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace game {

namespace {
// Until the menu and race scenes exist, the first scene only says that the runtime is alive.
class StartupNotice : public sl::Component {
 public:
  void Start() override {
    sl::debug::Log("Startup scene running (headless); the menus come in later builds (races: shiftlight race)");
  }
};

void BuildStartup(sl::Engine& engine) { engine.CreateObject("Startup")->AddComponent<StartupNotice>(); }

// The race's way back ("next level", "menu") lands here until the garage and level map exist.
class MenuPlaceholder : public sl::Component {
 public:
  void Start() override { sl::debug::Log("Menu placeholder: press Return to race again"); }
  void Update() override {
    if (GetEngine().GetInput().GetKeyDown(sl::Key::Return)) GetEngine().LoadScene(kGameplayBuildIndex);
  }
};

void BuildMenu(sl::Engine& engine) {
  sl::GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<sl::Canvas>();
  canvas->AddComponent<MenuPlaceholder>();
  sl::GameObject* label = engine.CreateObject("Placeholder", canvas);
  label->AddComponent<sl::UIRect>()->StretchToParent();
  auto* text = label->AddComponent<sl::Text>();
  text->text = "Menu placeholder: the garage and the level map are not built yet.\nPress Return to race again.";
  text->fontSize = 28;
}
}  // namespace

void RegisterScenes(sl::Engine& engine, const std::filesystem::path& assets) {
  RegisterScenes(engine, std::make_shared<const GameplayContent>(GameplayContent::Load(assets)));
}

void RegisterScenes(sl::Engine& engine, std::shared_ptr<const GameplayContent> content) {
  engine.RegisterScene(kFirstScene, 0, BuildStartup);
  engine.RegisterScene(kGameplayScene, kGameplayBuildIndex,
                       [content = std::move(content)](sl::Engine& e) { BuildGameplayScene(e, *content); });
  engine.RegisterScene(kMenuScene, 2, BuildMenu);
}

}  // namespace game
