#include "scenes/scenes.h"

#include <string>
#include <utility>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "race/game_manager.h"
#include "race_ui/ui_controller.h"
#include "scenes/menu_scene.h"
#include "scenes/scene_pictures.h"
#include "services/analytics.h"
#include "services/analytics_events.h"
#include "services/consent_and_rating.h"

namespace game {

namespace {

/// Where the start-up scene hands over once its consent step is settled.
// The content check comes next when the build has it (the program always does; some test
// builds register the scenes alone), then the menu.
void LeaveStartup(sl::Engine& engine) { engine.LoadScene(engine.HasScene(kLoadingScene) ? kLoadingScene : kMenuScene); }

// Moves on from the start-up scene once the consent dialog has started the ads (with an answer
// given now or before), so nothing behind it runs before the player has answered.
class StartupHandOver : public sl::Component {
 public:
  sl::Ref<ConsentScript> consent;

  void Update() override {
    if (handedOver_) return;
    const ConsentScript* c = consent.Get();
    if (c && !c->settled) return;
    handedOver_ = true;
    LeaveStartup(GetEngine());
  }

 private:
  bool handedOver_ = false;
};

void BuildStartup(sl::Engine& engine, const GameplayContent& content) {
  ConsentScript* consent = BuildConsentDialog(engine, content.links.privacyPolicy);
  engine.CreateObject("Startup")->AddComponent<StartupHandOver>()->consent = consent;
  BuildRateUsPanel(engine);
  BuildExitPrompt(engine);
}

/// Offers a rating whenever the race's win or loss panel shows.
void BindRatingOffer(sl::Engine& engine) {
  UIController* ui = engine.FindObjectOfType<UIController>();
  if (!ui) return;
  ui->onEndPanelShown.AddListener([] {
    if (SC_Manager* rating = SC_Manager::SC_Instance.Get()) rating->RateUsPanelEvent();
  });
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
  engine.RegisterScene(kFirstScene, 0, [holder](sl::Engine& e) {
    const std::shared_ptr<const GameplayContent> current = holder->current;
    BuildStartup(e, *current);
  });
  // The builders read the holder when they build, so content the loading scene takes reaches
  // the next race and the next level map.
  engine.RegisterScene(kGameplayScene, kGameplayBuildIndex, [holder](sl::Engine& e) {
    const std::shared_ptr<const GameplayContent> current = holder->current;  // kept while the scene builds
    BuildGameplayScene(e, *current);
    BindRatingOffer(e);
    // A race started with --level has no earlier scene that built these.
    BuildRateUsPanel(e);
    BuildExitPrompt(e);
  });
  engine.RegisterScene(kTutorialScene, kTutorialBuildIndex, [holder](sl::Engine& e) {
    const std::shared_ptr<const GameplayContent> current = holder->current;
    BuildTutorialScene(e, *current);
    BuildRateUsPanel(e);
    BuildExitPrompt(e);
  });
  engine.RegisterScene(kMenuScene, kMenuBuildIndex, [holder](sl::Engine& e) {
    const std::shared_ptr<const GameplayContent> current = holder->current;
    BuildMenuScene(e, *current);
  });
  return holder;
}

}  // namespace game
