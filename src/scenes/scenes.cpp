#include "scenes/scenes.h"

#include <string>
#include <utility>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "race/game_manager.h"
#include "scenes/menu_scene.h"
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

void BuildStartup(sl::Engine& engine) {
  engine.CreateObject("Startup")->AddComponent<StartupNotice>();
  BuildExitPrompt(engine);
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

std::shared_ptr<ContentHolder> RegisterScenes(sl::Engine& engine, std::shared_ptr<const GameplayContent> content) {
  auto holder = std::make_shared<ContentHolder>();
  holder->current = std::move(content);
  UseGamePictures(engine);
  engine.RegisterScene(kFirstScene, 0, BuildStartup);
  // Both builders read the holder when they build, so content the loading scene takes reaches
  // the next race and the next level map.
  engine.RegisterScene(kGameplayScene, kGameplayBuildIndex, [holder](sl::Engine& e) {
    const std::shared_ptr<const GameplayContent> current = holder->current;  // kept while the scene builds
    BuildGameplayScene(e, *current);
    BuildExitPrompt(e);  // a race started with --level has no earlier scene that built it
  });
  engine.RegisterScene(kMenuScene, kMenuBuildIndex, [holder](sl::Engine& e) {
    const std::shared_ptr<const GameplayContent> current = holder->current;
    BuildMenuScene(e, *current);
  });
  return holder;
}

}  // namespace game
