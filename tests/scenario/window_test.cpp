// The gameplay scene drawn in a real window: after the countdown, the road, both cars and the
// race gauges are where the cameras and the interface put them. Runs on the display the tests
// have (the test script gives them a virtual one), else on SDL's offscreen driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/play.h"
#include "game_data/ad_settings.h"
#include "platform/ads/house_ads.h"
#include "platform/core/game_object.h"
#include "platform/core/presentation.h"
#include "platform/render/windowed_runtime.h"
#include "platform/store/memory_store.h"
#include "race/game_manager.h"
#include "race/trigger_system.h"
#include "race/tutorial.h"
#include "race_ui/session_statics.h"
#include "race_ui/ui_controller.h"
#include "scenario/scenario_support.h"
#include "scenes/scenes.h"
#include "services/ads_manager.h"
#include "support/temp_dir.h"

namespace game {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

/// Where a world point lands in the picture (origin bottom-left), seen by `camera`.
sl::Vector2 OnScreen(const sl::Camera& camera, sl::Vector3 world, int width, int height) {
  const sl::Vector3 local = camera.transform.InverseTransformPoint(world);
  const float focal = static_cast<float>(height) * 0.5f / std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180);
  return {static_cast<float>(width) * 0.5f + local.x / local.z * focal,
          static_cast<float>(height) * 0.5f + local.y / local.z * focal};
}

/// The middle colour of the 5 × 5 pixels around `at` (per channel), so an edge or a lane line
/// under one pixel does not decide the check.
Rgb Around(const sl::PixelBuffer& p, sl::Vector2 at) {
  std::vector<int> r, g, b;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const auto c = p.At(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
      r.push_back(c[0]);
      g.push_back(c[1]);
      b.push_back(c[2]);
    }
  for (auto* v : {&r, &g, &b}) std::nth_element(v->begin(), v->begin() + 12, v->end());
  return {r[12], g[12], b[12]};
}

std::string Describe(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

/// A window with a fresh save, on its way to the race of `level` with `car` once Start() runs;
/// nullptr (with the reason in `error`) when no window opens here.
struct RaceWindow {
  static std::unique_ptr<RaceWindow> Open(std::string& error) {
    sl::WindowOptions options;
    options.allowOffscreen = true;
    options.vsync = false;
    auto run = sl::WindowedRuntime::Create(options, error);
    if (!run) return nullptr;
    auto w = std::make_unique<RaceWindow>();
    w->run = std::move(run);
    w->engine().SetStore(&w->store);
    ResetRaceSessionStatics();
    AdsManager::Instance = nullptr;
    return w;
  }
  ~RaceWindow() {
    if (run) run->Quit();
    AdsManager::Instance = nullptr;
    ResetRaceSessionStatics();
  }
  sl::Engine& engine() { return run->GetEngine(); }
  void Start(int level, int car) {
    RegisterScenes(engine(), testing::ShippedContent());
    BeginRace(engine(), level, car);
  }

  sl::MemoryStore store;  // outlives the engine, as the game's does
  std::unique_ptr<sl::WindowedRuntime> run;
};

TEST(GameWindow, ShowsTheRoadBothCarsAndTheGaugesOnceTheRaceIsOn) {
  std::string error;
  auto window = RaceWindow::Open(error);
  if (!window) GTEST_SKIP() << "no window: " << error;
  sl::WindowedRuntime* run = window->run.get();
  sl::Engine& engine = window->engine();
  window->Start(4, 2);  // the yellow car against the blue one

  sl::testing::TempDir dir;
  sl::RunOptions frames;
  frames.frames = 270;  // 4.5 s: the intro camera has handed over and the race has begun
  frames.fixedFrameSeconds = 1.0f / 60;
  frames.screenshotPath = (dir / "race.png").string();
  ASSERT_TRUE(run->Run(frames));
  EXPECT_TRUE(std::filesystem::exists(dir / "race.png"));
  ASSERT_TRUE(TriggerSystem::Timer) << "the race has started";

  const sl::PixelBuffer picture = run->GetRenderer().ReadPixels();
  const int w = picture.width, h = picture.height;
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 576);
  std::set<int> colours;
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 7) {
      const auto c = picture.At(x, y);
      colours.insert((c[0] / 16) << 8 | (c[1] / 16) << 4 | (c[2] / 16));
    }
  EXPECT_GT(colours.size(), 40u) << "the picture is not blank";

  const sl::Camera* camera = sl::Camera::Main(engine);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->gameObject.name, "Main Camera");
  GameManager* gm = GameManager::GM.Get();
  ASSERT_NE(gm, nullptr);
  const sl::GameObject* player = gm->Current_Car.Get();
  const sl::GameObject* rival = gm->Enemy_Car.Get();
  ASSERT_TRUE(player && rival);

  // The road ahead in the player's lane: grey asphalt.
  const sl::Vector3 ahead = player->transform.Position() + sl::Vector3{0, 0, 25};
  const Rgb road = Around(picture, OnScreen(*camera, {ahead.x, 0, ahead.z}, w, h));
  EXPECT_LT(std::abs(road.r - road.b) + std::abs(road.g - road.b), 30) << "road " << Describe(road);
  EXPECT_LT(road.r, 140) << "road " << Describe(road);

  // Each car's painted body, seen from behind: its tail is in the car's colour.
  const auto tail = [&](const sl::GameObject* car) {
    const sl::GameObject* body = nullptr;
    for (const sl::Transform* t : car->transform.Children())
      if (t->gameObject.name == "Body Look") body = &t->gameObject;
    EXPECT_NE(body, nullptr);
    if (!body) return Rgb{};
    const sl::Transform& lower = body->transform.GetChild(0);  // "Lower Body", a unit box scaled
    return Around(picture, OnScreen(*camera, lower.TransformPoint({0, 0.2f, -0.5f}), w, h));
  };
  const Rgb yellow = tail(player);
  EXPECT_GT(yellow.r, yellow.b + 60) << "player " << Describe(yellow);
  EXPECT_GT(yellow.g, yellow.b + 40) << "player " << Describe(yellow);
  const Rgb blue = tail(rival);
  EXPECT_GT(blue.b, blue.r + 40) << "rival " << Describe(blue);

  // The interface: the tachometer's dark dial at the bottom middle (the launch gauge gave way to
  // it at the start) and the green accelerator at the bottom right.
  EXPECT_TRUE(gm->uicontroller->Rpm_Meter->ActiveInHierarchy());
  const Rgb dial = Around(picture, {512 - 60, 106});
  EXPECT_LT(std::max({dial.r, dial.g, dial.b}), 80) << "dial " << Describe(dial);
  const Rgb gas = Around(picture, {1024 - 122 + 40, 122});
  EXPECT_GT(gas.g, gas.r + 60) << "accelerator " << Describe(gas);
}

// Pausing mid-race in the window: the pause panel, and the house interstitial of the pause placement
// drawn over it with the banners.
TEST(GameWindow, PausingShowsThePausePanelUnderTheHouseInterstitial) {
  std::string error;
  auto window = RaceWindow::Open(error);
  if (!window) GTEST_SKIP() << "no window: " << error;
  sl::WindowedRuntime* run = window->run.get();
  sl::Engine& engine = window->engine();
  AdSettings settings = LoadAdSettings(std::filesystem::path(SL_ASSET_DIR) / "ads.json");
  settings.houseAds.loadDelaySeconds = 0;  // ready by the pause, however slow the machine
  sl::ads::InstallHouseAds(engine, settings.houseAds);
  auto* ads = engine.CreateObject("AdsManager")->AddComponent<AdsManager>();
  ads->Configure(settings);
  ads->Initialize(false);
  window->Start(3, 2);

  sl::RunOptions frames;
  frames.fixedFrameSeconds = 1.0f / 60;
  frames.frames = 270;
  ASSERT_TRUE(run->Run(frames));
  engine.GetInput().PressKey(sl::Key::P);
  frames.frames = 1;
  ASSERT_TRUE(run->Run(frames));
  engine.GetInput().ReleaseKey(sl::Key::P);
  sl::testing::TempDir dir;
  frames.frames = 3;
  frames.screenshotPath = (dir / "pause.png").string();
  ASSERT_TRUE(run->Run(frames));

  EXPECT_EQ(engine.TimeScale(), 0);
  const sl::GameObject* pausePanel = engine.Find("Level_Pause");
  ASSERT_NE(pausePanel, nullptr);
  EXPECT_TRUE(pausePanel->ActiveInHierarchy());
  const sl::GameObject* interstitial = engine.Find("HouseInterstitial");
  ASSERT_NE(interstitial, nullptr) << "the pause placement showed its interstitial";
  EXPECT_TRUE(interstitial->ActiveInHierarchy());

  // The keyboard closes the ad (X) and leaves the game paused under it.
  frames.screenshotPath.clear();
  engine.GetInput().PressKey(sl::Key::X);
  ASSERT_TRUE(run->Run(frames));
  engine.GetInput().ReleaseKey(sl::Key::X);
  ASSERT_TRUE(run->Run(frames));
  EXPECT_EQ(engine.Find("HouseInterstitial"), nullptr);
  EXPECT_TRUE(pausePanel->ActiveInHierarchy());
  EXPECT_EQ(engine.TimeScale(), 0);
}

// A frozen tutorial hint in the window: the focus panel dims the screen around the hint, and the
// controls it names, lifted above the dimming, stay as bright as they are without it.
TEST(GameWindow, AFrozenTutorialHintDimsAllButTheControlItNames) {
  std::string error;
  auto window = RaceWindow::Open(error);
  if (!window) GTEST_SKIP() << "no window: " << error;
  sl::WindowedRuntime* run = window->run.get();
  sl::Engine& engine = window->engine();
  RegisterScenes(engine, testing::ShippedContent());
  engine.LoadScene(kTutorialScene);

  sl::RunOptions frames;
  frames.fixedFrameSeconds = 1.0f / 60;
  frames.frames = 120;  // the first hint freezes the countdown 1 s in
  ASSERT_TRUE(run->Run(frames));
  sl::GameObject* carrier = engine.FindIncludingInactive(kTutorialHints[0]);
  ASSERT_NE(carrier, nullptr);
  auto* hint = carrier->GetComponent<Toturial_Events>();
  ASSERT_TRUE(hint->shown);
  ASSERT_EQ(engine.TimeScale(), 0);
  const sl::PixelBuffer dimmed = run->GetRenderer().ReadPixels();

  hint->HideHint();
  frames.frames = 1;
  ASSERT_TRUE(run->Run(frames));
  const sl::PixelBuffer plain = run->GetRenderer().ReadPixels();

  const auto brightness = [](Rgb c) { return c.r + c.g + c.b; };
  const sl::Vector2 sky{100, 376};  // left of the hint's panel, above the start hint
  const Rgb skyDimmed = Around(dimmed, sky), skyPlain = Around(plain, sky);
  EXPECT_LT(brightness(skyDimmed) * 2, brightness(skyPlain))
      << "dimmed " << Describe(skyDimmed) << ", plain " << Describe(skyPlain);
  const sl::Vector2 gas{1024 - 122 + 40, 122};
  const Rgb gasDimmed = Around(dimmed, gas), gasPlain = Around(plain, gas);
  EXPECT_GT(gasDimmed.g, gasDimmed.r + 60) << "accelerator " << Describe(gasDimmed);
  EXPECT_NEAR(brightness(gasDimmed), brightness(gasPlain), 30)
      << "lifted " << Describe(gasDimmed) << ", plain " << Describe(gasPlain);
}

}  // namespace
}  // namespace game
