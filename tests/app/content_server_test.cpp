// The content update end to end: what `pack` makes, served by a real web server (nginx), fetched by
// the game's web client through the real loading scene, reaches the next race; and the same bundle
// comes from the cache when the server is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/tool_commands.h"
#include "content/assets_loading_script.h"
#include "content/bundle.h"
#include "content/bundle_cache.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/net/curl_http.h"
#include "platform/store/memory_store.h"
#include "progression/saved_progress.h"
#include "scenes/loading_scene.h"
#include "scenes/scenes.h"
#include "support/temp_dir.h"
#include "support/web_server.h"

namespace game {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The shipped content with level 1's rival renamed, as a content folder for `pack`.
void WriteUpdatedContent(const fs::path& dir) {
  fs::create_directories(dir);
  fs::copy_file(fs::path(SL_ASSET_DIR) / "cars.json", dir / "cars.json");
  std::string levels = Read(fs::path(SL_ASSET_DIR) / "levels.json");
  for (std::size_t at; (at = levels.find("Dex Marlow")) != std::string::npos;) levels.replace(at, 10, "Nova Quill");
  std::ofstream(dir / "levels.json", std::ios::binary) << levels;
}

/// The whole scene list over one store and one cache folder, with a real web client.
struct Game {
  sl::MemoryStore& store;
  sl::HeadlessRuntime run;
  std::shared_ptr<ContentHolder> holder;
  std::shared_ptr<ContentDelivery> delivery = std::make_shared<ContentDelivery>();

  Game(sl::MemoryStore& s, const fs::path& cache, std::string server, sl::net::Http* http) : store(s) {
    sl::Engine& e = run.GetEngine();
    e.SetStore(&store);
    holder = RegisterScenes(e, std::make_shared<const GameplayContent>(GameplayContent::Load(SL_ASSET_DIR)));
    delivery->http = http;
    delivery->serverUrl = std::move(server);
    delivery->cache = std::make_shared<content::BundleCache>(cache, delivery->maxBundleBytes);
    delivery->cache->SetBuiltIn(content::WriteBundle(PackContent(SL_ASSET_DIR)));
    RegisterLoadingScene(e, holder, delivery);
  }

  /// Runs frames, paced in real time so that the web client's worker can answer, until the menu
  /// is up or `seconds` of real time have passed.
  bool ReachMenu(double seconds) {
    run.GetEngine().LoadScene(kLoadingScene);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      run.RunFrames(1);
      if (run.GetEngine().ActiveSceneName() == kMenuScene) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string Rival() const { return holder->current->levels->Level(1)->rival; }
};

TEST(ContentServer, APackedUpdateServedByNginxReachesTheNextRaceAndStaysCached) {
  if (!sl::testing::WebServer::Installed()) GTEST_SKIP() << sl::testing::WebServer::kMissing;
  sl::debug::SetEchoToStderr(false);
  sl::testing::TempDir dir;
  WriteUpdatedContent(dir / "content");
  ASSERT_EQ(RunPackCommand(dir / "content", dir / "site" / "3d" / "Kelvarun"), 0);
  const std::string bundle = Read(dir / "site" / "3d" / "Kelvarun" / "gameplay");
  const content::Hash128 hash = content::ContentHash(bundle);

  sl::testing::WebServer server;
  const std::string base = server.Start(dir / "site") + "3d/Kelvarun/";
  sl::MemoryStore store;
  {
    sl::net::CurlHttp http;
    Game online(store, dir / "cache", base, &http);
    ASSERT_TRUE(online.ReachMenu(20)) << "still in " << online.run.GetEngine().ActiveSceneName();
    EXPECT_EQ(online.Rival(), "Nova Quill");
    EXPECT_EQ(SavedProgress(store).GetString(keys::AssetBundleHash), hash.ToText());
  }

  // The server is gone: the next start finds the same bundle in the cache.
  server.Stop();
  sl::net::CurlHttp http;
  Game offline(store, dir / "cache", base, &http);
  ASSERT_TRUE(offline.ReachMenu(20)) << "still in " << offline.run.GetEngine().ActiveSceneName();
  EXPECT_EQ(offline.Rival(), "Nova Quill");
}

}  // namespace
}  // namespace game
