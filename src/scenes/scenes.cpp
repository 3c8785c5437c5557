#include "scenes/scenes.h"

#include "platform/core/log.h"

namespace game {

namespace {
// Until the menu and race scenes exist, the first scene only says that the runtime is alive.
class StartupNotice : public sl::Component {
public:
  void Start() override {
    sl::debug::Log("Startup scene running (headless); the menu and race scenes come in later builds");
  }
};

void BuildStartup(sl::Engine& engine) { engine.CreateObject("Startup")->AddComponent<StartupNotice>(); }
}  // namespace

void RegisterScenes(sl::Engine& engine, const std::filesystem::path& /*assets*/) {
  engine.RegisterScene(kFirstScene, 0, BuildStartup);
}

}  // namespace game
