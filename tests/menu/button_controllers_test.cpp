// The older menu controller: its longer waits, and its scene loads the build does not have.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "menu/button_controllers.h"
#include "menu/menu_world.h"
#include "platform/tween/panel_tween.h"
#include "progression/saved_progress.h"

namespace game {
namespace {

using testing::MenuWorld;

// Hangs a ButtonControllers with six panels of its own into the scene that is running. Only the
// main panel starts active, so a later Shown on another panel tells which transition step has run.
// The tests build it after Enter, once the menu scene is loaded.
struct OldMenu {
  explicit OldMenu(MenuWorld& w) {
    sl::Engine& e = w.engine();
    sl::GameObject* root = e.CreateObject("Old Menu");
    controller = root->AddComponent<ButtonControllers>();
    // Each entry pairs the address of a controller field with the panel that goes into it. The
    // first one spells out std::tuple so that the element type can be deduced; the braced ones
    // convert to it.
    for (auto [ref, name, active] : {std::tuple{&controller->MainMenuPanel, "MainMenuPanel", true},
                                     {&controller->CarSelectPanel, "CarSelectPanel", false},
                                     {&controller->Cars, "Cars", false},
                                     {&controller->TrackSelectPanel, "TrackSelectPanel", false},
                                     {&controller->Loading_1, "Loading_1", false},
                                     {&controller->Loading_2, "Loading_2", false}}) {
      // Named apart from the menu scene's own panels.
      sl::GameObject* o = e.CreateObject(std::string("Old ") + name, root);
      o->SetActive(active);
      *ref = o;
    }
  }
  ButtonControllers* controller = nullptr;
};

TEST(ButtonControllers, PlayBeforeTheTutorialAsksForASceneTheBuildLacksAndStays) {
  MenuWorld w;
  w.Enter(kMenuScene);
  OldMenu old(w);
  old.controller->MainMenu_To_CarSelection();
  // By 7.5 s, or 150 frames, the refused load is logged; the 0.2 s further down gives a scene
  // change time to show.
  w.RunFor(7.5);
  EXPECT_TRUE(w.log.Contains("scene 'Scene 0 (Day City I)' is not in the build; load ignored"));
  EXPECT_EQ(GameManager::RatePopUpCounter, 1);
  w.RunFor(0.2);
  EXPECT_EQ(w.engine().ActiveSceneName(), kMenuScene);
  EXPECT_TRUE(w.Shown("Old Loading_1"));
}

TEST(ButtonControllers, PlayAfterTheTutorialOpensTheGarageAfterEightSeconds) {
  MenuWorld w;
  // This stored flag sends Play to the garage; the test above leaves it unset and gets the scene
  // load.
  SavedProgress(w.store).SetInt(keys::Tutorial, 1);
  w.Enter(kMenuScene);
  OldMenu old(w);
  old.controller->MainMenu_To_CarSelection();
  const double t = w.TimeUntil([&] { return w.Shown("Old Cars") && w.Shown("Old CarSelectPanel"); }, 10);
  EXPECT_NEAR(t, 8.0, 2 * MenuWorld::kFrame);  // 1 + 1 + 5 loading + 1
  EXPECT_FALSE(w.Shown("Old Loading_1"));
  EXPECT_FALSE(w.Shown("Old MainMenuPanel"));
  EXPECT_EQ(GameManager::RatePopUpCounter, 0);
}

TEST(ButtonControllers, RaceStartLoadsTheLevelsBuildIndexWhichIsRefused) {
  MenuWorld w;
  w.Enter(kMenuScene);
  OldMenu old(w);
  // A level other than the 7 passed below, so a write by the controller would show.
  GameManager::CurrentLevelNo = 4;
  old.controller->TrackSelection_To_GamePlay(7);
  EXPECT_EQ(GameManager::RatePopUpCounter, 1);
  EXPECT_EQ(GameManager::Enemy_Index, 7);
  w.RunFor(6.5);
  EXPECT_TRUE(w.log.Contains("no scene has build index 7; load ignored"));
  EXPECT_EQ(w.engine().ActiveSceneName(), kMenuScene);
  EXPECT_EQ(GameManager::CurrentLevelNo, 4) << "not written by the older controller";
  EXPECT_TRUE(w.Shown("Old Loading_2"));
}

TEST(ButtonControllers, RateButtonsRememberTheRatingAndOpenTheStorePage) {
  MenuWorld w;
  w.Enter(kMenuScene);
  OldMenu old(w);
  old.controller->storeAddress = "https://store.example.com";
  old.controller->Rate_Link = "a.b";
  old.controller->Rateus();
  EXPECT_EQ(SavedProgress(w.store).GetInt(keys::RateClicked), 1);
  old.controller->RatePanel_NotNow();
  EXPECT_TRUE(GameManager::DontShowPop);
  // The list holds one address, so RatePanel_NotNow opened nothing.
  EXPECT_EQ(w.opened, (std::vector<std::string>{"https://store.example.com/store/apps/details?id=a.b"}));
}

}  // namespace
}  // namespace game
