// The level map: where it opens, what the centred slide shows and allows, the play and
// watch-video starts, the level grid, the rival ladder and its scene loads. Most cases go through
// the real view (BuildLevelMapView) over a memory store, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/fades.h"
#include "game_data/ad_settings.h"
#include "menu/links/menu_links.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "platform/ui/ui.h"
#include "progression/level_map/level_map.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "scenes/gameplay_scene.h"
#include "scenes/menu_views.h"
#include "scenes/scene_pictures.h"
#include "services/ads_manager.h"
#include "services/scripted_ads.h"

namespace game {
namespace {

// Loaded once on the first call and shared by the tests here; each world builds its view from this
// same const object.
const GameplayContent& Content() {
  static const GameplayContent content = GameplayContent::Load(SL_ASSET_DIR);
  return content;
}

// Levels are numbered from 1 and slides from 0, so the rival on slide i is RivalOf(i + 1).
std::string RivalOf(int level) { return Content().levels->Level(level)->rival; }

/// The menu controller as the level map sees it: records the race starts it is asked for.
class RecordingMenu : public MenuNavigation {
 public:
  // Keeps the level numbers in order of the requests, so a test can tell no start, one start and a
  // repeated start apart.
  std::vector<int> starts;
  void CarSelectPanel_To_TrackSelection() override {}
  void TrackSelection_To_GamePlay(int levelIndex) override { starts.push_back(levelIndex); }
  void SetCoinTexts(const std::string&) override {}
};

// These statics outlive a world and would carry over into the next case. The current level is an
// input that decides the opening slide; the others are cleared so that a test sees only what its
// own actions set.
void ResetStatics(int currentLevel) {
  MainMenuStatics::currentLevel = currentLevel;
  MainMenuStatics::opponentName.clear();
  GameManager::_justPlayThisLevel = false;
  GameManager::Enemy_Index = 0;
}

/// What the store holds before the menu scene loads; absent keys stay absent.
struct Save {
  // An empty optional leaves its key unwritten, so the code's own default is tested instead of a
  // stored value.
  std::optional<int> levelsUnlocked, playerPosition;
};

// The menu scene's part that the level map needs: a canvas with the view on it, the store, the
// pictures and the interface events.
struct MapWorld {
  // The statics and the store are filled before the view is built, because the map takes its
  // opening slide and locks from them. The picture and interface systems are also added first, so
  // that widgets find them.
  explicit MapWorld(Save save, int currentLevel = 0) {
    sl::debug::SetEchoToStderr(false);
    ResetStatics(currentLevel);
    if (save.levelsUnlocked) store.SetInt(keys::LevelsUnlocked, *save.levelsUnlocked);
    if (save.playerPosition) store.SetInt(keys::PlayerPosition, *save.playerPosition);
    e.SetStore(&store);
    UseGamePictures(e);
    e.AddSystem<sl::UIEventSystem>(e);
    sl::Engine::BuildScope scope(e);
    sl::GameObject* canvas = e.CreateObject("Canvas");
    canvas->AddComponent<sl::Canvas>();
    menu = canvas->AddComponent<RecordingMenu>();
    view = BuildLevelMapView(e, canvas, Content(), menu);
  }

  /// Shows the rival selection as the menu does, and lets the slider settle.
  void Open() {
    // The view is built hidden, and showing the panel is what starts the map, so a test that wants
    // log lines from opening must begin capturing before this call.
    view.panel->SetActive(true);
    view.environment->SetActive(true);
    Settle();
  }
  // Gives the slider 300 frames to finish gliding; reading Centred() earlier could return a slide
  // it is only passing.
  void Settle() { run.RunFrames(300); }

  sl::Scrollbar& Bar() { return *view.slider->HorizontalScrollBar.Get(); }
  // Asks the slider which slide the bar value belongs to. Thirty slides have 29 gaps, so slide 3
  // sits at 3/29, about 0.103.
  int Centred() { return view.slider->SlideAt(Bar().Value()); }
  sl::GameObject& Slide(int i) { return *view.slider->LevelThumbnails[static_cast<std::size_t>(i)].Get(); }
  bool PlayEnabled() { return view.rivals->selectLeader->interactable; }

  /// The screen point at the middle of a widget, as drawn.
  sl::Vector2 ScreenCentre(const sl::Component& c) {
    // The middle of the widget's own rectangle is taken to canvas space and then to the screen, so
    // clicks land where the widget is drawn whatever its scale or scroll position.
    const auto* r = c.gameObject.GetComponent<sl::UIRect>();
    return sl::Canvas::CanvasToScreen(e, r->LocalToCanvas(r->LocalRect().Center()));
  }
  void Click(const sl::Component& c) {
    // The click is scheduled for the next frame and passes through the interface events, so a
    // disabled or covered button ignores it as it would for a player.
    run.Click(run.Frame() + 1, ScreenCentre(c));
    run.RunFrames(3);
  }

  // Declared before run so that it is destroyed after it: the engine holds the store's address.
  sl::MemoryStore store;
  sl::HeadlessRuntime run;
  // Refers into run, so it must be declared after it; members are initialised in order of
  // declaration.
  sl::Engine& e = run.GetEngine();
  RecordingMenu* menu = nullptr;
  LevelMapView view;
};

// ---------------------------------------------------------------- opening and the centred slide

TEST(LevelMapOpening, OpensOnTheRightSlideWithItsRivalMarksAndPlayState) {
  // The opening slide is the current level, limited to LevelsUnlocked - 1: with 3 unlocked and
  // level 10 last started it is slide 2. The markers also number LevelsUnlocked - 1. Play instead
  // needs Player_Position above the slide index, so slide 12 is refused at 12 and allowed at 13.
  const struct {
    const char* name;
    Save save;
    int currentLevel;
    int slide;
    int beaten;  ///< markers shown, levels 1..beaten
    bool play;
  } cases[] = {
      {"fresh install", {}, 0, 0, 0, true},
      {"8 unlocked, level 3 last started", {8, 8}, 3, 3, 7, true},
      {"8 unlocked after a restart", {8, 8}, 0, 0, 7, true},
      {"8 unlocked after winning level 7", {8, 8}, 7, 7, 7, true},
      {"last started beyond the unlocked levels", {3, 3}, 10, 2, 2, true},
      {"slide 12 with Player_Position 12", {13, 12}, 12, 12, 12, false},
      {"slide 12 with Player_Position 13", {13, 13}, 12, 12, 12, true},
      {"a level reward raised LevelsUnlocked alone", {9, 8}, 8, 8, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new world, which resets the statics and starts from an empty store.
    MapWorld w(c.save, c.currentLevel);
    w.Open();
    // The checks below compare each slide with the centred one, so a wrong opening slide ends the
    // test instead of causing a run of failures.
    ASSERT_EQ(w.Centred(), c.slide);
    EXPECT_NEAR(w.Bar().Value(), static_cast<float>(c.slide) / 29, 1e-3f);
    EXPECT_EQ(w.view.play->current, c.slide + 1);
    EXPECT_EQ(w.PlayEnabled(), c.play);
    EXPECT_EQ(w.view.rivals->currentPlayerName->text, RivalOf(c.slide + 1));
    EXPECT_EQ(MainMenuStatics::opponentName, RivalOf(c.slide + 1));

    // A missing LevelsUnlocked counts as 1, so on a fresh install the first level is open.
    const int unlocked = c.save.levelsUnlocked.value_or(1);
    for (int i = 0; i < 30; ++i) {
      SCOPED_TRACE("slide " + std::to_string(i));
      const auto u = static_cast<std::size_t>(i);
      EXPECT_EQ(w.view.rivals->defeatedText[u]->ActiveSelf(), i < c.beaten);
      EXPECT_EQ(w.view.rivals->cars[u]->ActiveSelf(), i == c.slide);
      // The typing effect may run only on the slide in view; the others keep the component but
      // disabled.
      EXPECT_EQ(w.Slide(i).GetComponentInChildren<AutoType_Org>(true)->IsEnabled(), i == c.slide);
      const float scale = w.Slide(i).transform.LocalScale().x;
      EXPECT_NEAR(scale, i == c.slide ? w.view.slider->Element_Scale : 1.0f, 1e-3f);
      // The level row and the slide's lock follow "LevelsUnlocked"; the play button does not.
      sl::Button* level = w.view.levelButtons[u];
      EXPECT_EQ(level->interactable, i < unlocked);
      // Locked levels also stop taking pointer hits, so the picture has to follow the button's
      // state and not just look locked.
      EXPECT_EQ(level->gameObject.GetComponent<sl::Image>()->raycastTarget, i < unlocked);
      EXPECT_EQ(level->gameObject.transform.Find("Lock")->gameObject.ActiveSelf(), i >= unlocked);
      EXPECT_EQ(w.Slide(i).transform.Find("Lock")->gameObject.ActiveSelf(), i >= unlocked);
    }
  }
}

TEST(LevelMapOpening, TheCentredSlideSitsInTheMiddleOfTheViewportAndEveryPictureDraws) {
  MapWorld w({30, 30}, 17);
  // Built hidden: the menu's transitions show it.
  EXPECT_FALSE(w.view.panel->ActiveSelf());
  EXPECT_FALSE(w.view.environment->ActiveSelf());
  EXPECT_EQ(w.view.levelButtons.size(), 30u);
  w.Open();
  ASSERT_EQ(w.Centred(), 17);
  const SliderMenu& s = *w.view.slider;
  EXPECT_FLOAT_EQ(s.ScrollSteps, 1.0f / 29);
  const sl::Vector2 size = s.ScrollContent->sizeDelta;
  // The content is 32 slots wide for 30 slides, two more than the slides themselves fill.
  EXPECT_FLOAT_EQ(size.x, (s.Element_Width + 2 * s.Element_Margin) * 32);
  EXPECT_FLOAT_EQ(size.y, s.Element_Height);
  // The parent of the scroll content is the viewport, so its centre on screen is where the chosen
  // slide must be drawn.
  const sl::Vector2 middle =
      w.ScreenCentre(*s.ScrollContent->transform.Parent()->gameObject.GetComponent<sl::UIRect>());
  EXPECT_NEAR(w.ScreenCentre(*w.Slide(17).GetComponent<sl::UIRect>()).x, middle.x, 1.0f);
  EXPECT_TRUE(UnknownPictures(w.e).empty());
}

TEST(LevelMapOpening, ReportsTheRivalAndThePlayStateToTheLog) {
  // Capturing starts before the world is built, so messages from building and from opening are
  // both seen.
  sl::debug::LogCapture log;
  MapWorld w({8, 8}, 3);
  w.Open();
  EXPECT_TRUE(log.Contains("playerpos: 8"));
  EXPECT_TRUE(log.Contains(RivalOf(4)));
  // The leader number is the zero-based slide, while the rival beside it belongs to level 4.
  EXPECT_TRUE(log.Contains("leader num : 3"));
  EXPECT_TRUE(log.Contains("player pos : 8"));
  EXPECT_FALSE(log.Contains("All Unlocked"));
}

TEST(LevelMapRivals, AllUnlockedIsLoggedAtExactlyTen) {
  // The neighbours 9 and 11 show that the message depends on equality and not on reaching ten.
  for (int unlocked : {9, 10, 11}) {
    SCOPED_TRACE(unlocked);
    MapWorld w({unlocked, unlocked});
    sl::debug::LogCapture log;
    // No frame runs after this, so both messages must come from the activation itself.
    w.view.panel->SetActive(true);
    EXPECT_TRUE(log.Contains("playerpos: " + std::to_string(unlocked)));
    EXPECT_EQ(log.Contains("All Unlocked"), unlocked == 10);
  }
}

// ---------------------------------------------------------------- moving the slider

TEST(LevelMapSlider, ArrowsMoveOneSlideAndStopAtTheEnds) {
  MapWorld w({30, 30});
  w.Open();
  // The steps build on each other. From slide 0 they lead to 0, 2, 1, 29 and 28; the forty presses
  // pass the end and must stop at 29 without leaving surplus presses behind for the step back.
  const struct {
    const char* press;
    int times;
    int slide;
  } steps[] = {{"previous", 1, 0}, {"next", 2, 2}, {"previous", 1, 1}, {"next", 40, 29}, {"previous", 1, 28}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.press) + " x" + std::to_string(step.times));
    // No frame runs between the presses, yet each one counts, since two from slide 0 reach slide
    // 2.
    for (int i = 0; i < step.times; ++i)
      std::string(step.press) == "next" ? w.view.slider->NextButton() : w.view.slider->PreviousButton();
    w.Settle();
    EXPECT_EQ(w.Centred(), step.slide);
    EXPECT_EQ(w.view.play->current, step.slide + 1);
    EXPECT_EQ(w.view.rivals->currentPlayerName->text, RivalOf(step.slide + 1));
  }
}

TEST(LevelMapSlider, ALevelButtonBringsItsSlideToTheMiddle) {
  MapWorld w({12, 12});
  w.Open();
  // Button 10 stands for slide 10, which is level 11 and one of the twelve unlocked ones.
  w.Click(*w.view.levelButtons[10]);
  w.Settle();
  EXPECT_EQ(w.Centred(), 10);
  EXPECT_EQ(w.view.play->current, 11);
  w.Click(*w.view.levelButtons[20]);  // locked: nothing moves
  w.Settle();
  EXPECT_EQ(w.Centred(), 10);
}

TEST(LevelMapSlider, ADragHandsTheSliderToThePointerAndSnapsOnRelease) {
  MapWorld w({30, 30});
  w.Open();
  const SliderMenu& s = *w.view.slider;
  const sl::Vector2 from = w.ScreenCentre(*w.Slide(0).GetComponent<sl::UIRect>());
  // One slot to the left, in small moves: the content follows, the slides stay where they are.
  const float slot = s.Element_Width + 2 * s.Element_Margin;
  // The press falls on the next frame, the ten moves on the ten after it, and the 12 frames run
  // below cover them all.
  w.run.PointerDown(w.run.Frame() + 1, from);
  for (int i = 1; i <= 10; ++i)
    w.run.At(w.run.Frame() + 1 + i, [from, slot, i](sl::Input& in) {
      // Each position is measured from the starting point and not from the last move, so the final
      // one is exactly 1.1 slots to the left.
      in.SetMousePosition(from - sl::Vector2{slot * 1.1f * static_cast<float>(i) / 10, 0});
    });
  w.run.RunFrames(12);
  // The slider has given up the target set by a button, otherwise it would pull against the
  // pointer during the drag.
  EXPECT_FALSE(s.ButtonClicked);
  EXPECT_NEAR(w.Bar().Value(), 1.1f / 29, 2e-3f);  // held: no snapping yet
  // Released where the last move ended, so letting go adds no movement. From 1.1 slots the nearest
  // slide is 1, which is where it must snap.
  w.run.PointerUp(w.run.Frame() + 1, from - sl::Vector2{slot * 1.1f, 0});
  w.Settle();
  EXPECT_EQ(w.Centred(), 1);
  EXPECT_NEAR(w.Bar().Value(), 1.0f / 29, 1e-3f);
  // A drag alone does not change the rival in view; the next arrow press does.
  EXPECT_EQ(w.view.play->current, 1);
  // The arrow counts from the slide the drag ended on: the result is slide 2, whereas counting
  // from the rival still shown would give slide 1.
  w.view.slider->NextButton();
  w.Settle();
  EXPECT_EQ(w.Centred(), 2);
  EXPECT_EQ(w.view.play->current, 3);
}

// ---------------------------------------------------------------- starting a level

TEST(LevelMapPlay, ThePlayButtonHandsTheCentredLevelToTheMenu) {
  // In the last case Player_Position is absent and counts as 1, which is not above slide index 1,
  // so the play button is off and the click starts nothing.
  const struct {
    const char* name;
    Save save;
    int nexts;
    std::vector<int> starts;
  } cases[] = {
      {"fresh install, level 1", {}, 0, {1}},
      {"level 2 reached", {3, 3}, 1, {2}},
      {"level 2 not reached", {}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapWorld w(c.save);
    w.Open();
    // The button is found by its object name and clicked through the interface events, so this
    // also covers how the view wires it to the slider.
    for (int i = 0; i < c.nexts; ++i) w.Click(*w.e.FindIncludingInactive("Btn_Next")->GetComponent<sl::Button>());
    w.Settle();
    w.Click(*w.view.rivals->selectLeader.Get());
    EXPECT_EQ(w.menu->starts, c.starts);
    // The rival's name follows the centred slide even when the level cannot be started.
    EXPECT_EQ(MainMenuStatics::opponentName, RivalOf(c.nexts + 1));
    EXPECT_FALSE(GameManager::_justPlayThisLevel);
  }
}

// A second placement with its own rewarded video, used to check that its completion is not taken
// for the level map's.
constexpr int kOtherOffer = 5;

AdSettings RewardedAt6AndOther() {
  AdSettings s;
  s.EngineAdsId = "game-id";
  // The list must be long enough before placements are used as indices; entries without a network
  // listed stay empty.
  s.adPlaceholdersList.resize(kMinimumAdPlacements);
  for (int placement : {selectOpponent::kRewardedPlacement, kOtherOffer})
    s.adPlaceholdersList[static_cast<std::size_t>(placement)].rewardedAds = {RewardedAdNetwork::EngineAds};
  return s;
}

TEST(LevelMapPlay, AFinishedVideoFromTheOfferStartsTheLevelWithoutProgress) {
  const struct {
    const char* name;
    bool ready;  ///< the network has a video
    sl::ads::ShowResult result;
    std::vector<int> starts;
  } cases[] = {
      {"finished", true, sl::ads::ShowResult::Finished, {4}},
      {"skipped", true, sl::ads::ShowResult::Skipped, {}},
      {"failed", true, sl::ads::ShowResult::Failed, {}},
      {"no video to show", false, sl::ads::ShowResult::Finished, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the world so that it outlives the engine, which is given references to its
    // clients.
    testing::ScriptedAds ads;
    MapWorld w({8, 8}, 3);
    w.e.AddSystem<sl::ads::AdClients>(ads.mobile, ads.engine);
    auto* manager = w.e.CreateObject("AdsManager")->AddComponent<AdsManager>();
    manager->Configure(RewardedAt6AndOther());
    manager->Initialize(true);
    w.Open();
    // Drops the calls recorded during setup and opening, so the comparison after the click sees
    // only what the click caused.
    ads.script.calls.clear();
    ads.script.engineRewardedReady = c.ready;

    w.Click(*w.e.FindIncludingInactive("Btn_WatchVideo")->GetComponent<sl::Button>());
    if (c.ready) {
      EXPECT_EQ(ads.script.calls, std::vector<std::string>{"engine.show rewardedVideo"});
      // The test plays the network's part and calls this callback itself, so it must have been
      // set.
      ASSERT_TRUE(ads.script.lastEngineShow.resultCallback);
      ads.script.lastEngineShow.resultCallback(c.result);
    } else {
      manager->RewardedAdCompletedCallback();  // a stray completion: nothing of ours is playing
    }
    EXPECT_EQ(w.menu->starts, c.starts);
    // A start after a video marks the level as played on its own; an unfinished or missing video
    // must leave the flag off.
    EXPECT_EQ(GameManager::_justPlayThisLevel, !c.starts.empty());
    // The offer pays at most once: another offer's video finishing later starts nothing.
    ads.script.engineRewardedReady = true;
    // If the finished case still listened after paying, this second video would turn its starts
    // from {4} into {4, 4}.
    ASSERT_TRUE(manager->ShowRewardedVideo(kOtherOffer));
    ads.script.lastEngineShow.resultCallback(sl::ads::ShowResult::Finished);
    EXPECT_EQ(w.menu->starts, c.starts);
  }
}

// ---------------------------------------------------------------- the rival ladder

struct Ladder {
  Ladder() {
    sl::debug::SetEchoToStderr(false);
    ResetStatics(0);
    e.SetStore(&store);
    sl::GameObject* holder = e.CreateObject("Ladder");
    // The holder stays inactive while its lists are filled, because the ladder arranges its places
    // when it is activated. A test stores the position first and then activates it.
    holder->SetActive(false);
    ladder = holder->AddComponent<LeaderBoard>();
    ladder->Parent_Obj = e.CreateObject("Places");
    for (int i = 0; i < 10; ++i) {
      sl::GameObject* place = e.CreateObject("Place " + std::to_string(i));
      // Each place has its own sprite, so the tests can tell a moved place from one whose picture
      // was merely replaced.
      place->AddComponent<sl::Image>()->sprite = "place" + std::to_string(i);
      ladder->Positions.emplace_back(place);
      ladder->Challenge_Button.emplace_back(
          e.CreateObject("Challenge " + std::to_string(i))->AddComponent<sl::Button>());
    }
    player = e.CreateObject("Player");
    player->AddComponent<sl::Image>()->sprite = "me";
    ladder->Player = player;
  }

  sl::MemoryStore store;
  // A step of 0.05 seconds puts ten frames into each half-second reveal.
  sl::HeadlessRuntime run{0.05f};
  sl::Engine& e = run.GetEngine();
  LeaderBoard* ladder = nullptr;
  sl::GameObject* player = nullptr;
};

TEST(LeaderBoardTest, PutsThePlayerOnItsPlaceAndClampsProgressPastTheLadder) {
  // The place is 9 minus the stored position, but not below 0: position 3 gives place 6, and 12
  // stays at 0. An absent position counts as 0.
  const struct {
    std::optional<int> stored;
    int place;
  } cases[] = {{std::nullopt, 9}, {0, 9}, {3, 6}, {9, 0}, {10, 0}, {12, 0}, {30, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    Ladder l;
    if (c.stored) l.store.SetInt(keys::PlayerPosition, *c.stored);
    // The order is complete as soon as the activation returns; only the reveal needs time.
    l.ladder->gameObject.SetActive(true);
    ASSERT_EQ(l.ladder->Player_Position, c.place);
    // Inserting the player must not lengthen the list. With place 6, entries 7 to 9 hold Place 6
    // to Place 8, and Place 9 is gone.
    ASSERT_EQ(l.ladder->Positions.size(), 10u);
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(i);
      const sl::GameObject* at = l.ladder->Positions[static_cast<std::size_t>(i)].Get();
      // The places below the player move down one; the last one drops off the ladder.
      const std::string expected = i < c.place ? "Place " + std::to_string(i) : "Place " + std::to_string(i - 1);
      EXPECT_EQ(at->name, i == c.place ? "Player" : expected);
      EXPECT_EQ(at->GetComponent<sl::Image>()->sprite, i == c.place ? "me" : "place" + std::to_string(i));
    }
    // The tenth place appears after 4.5 seconds, so five seconds are enough to show them all.
    l.run.RunSeconds(5);
    for (int i = 0; i < 10; ++i) {
      const sl::GameObject* at = l.ladder->Positions[static_cast<std::size_t>(i)].Get();
      EXPECT_TRUE(at->ActiveSelf());
      EXPECT_EQ(at->transform.Parent(), &l.ladder->Parent_Obj->transform);
      // Challenges are open from the place directly above the player downwards: at place 6 these
      // are buttons 5 to 9, at place 0 all ten.
      EXPECT_EQ(l.ladder->Challenge_Button[static_cast<std::size_t>(i)]->gameObject.ActiveSelf(), i >= c.place - 1);
    }
  }
}

TEST(LeaderBoardTest, RevealsThePlacesTopFirstHalfASecondApart) {
  Ladder l;
  l.store.SetInt(keys::PlayerPosition, 5);
  l.ladder->gameObject.SetActive(true);
  const auto shown = [&] {
    int n = 0;
    for (const auto& p : l.ladder->Positions) n += p->ActiveSelf() ? 1 : 0;
    return n;
  };
  // Together with the count this proves the order: if n places are shown and the first hidden one
  // has index n, there is no gap.
  const auto firstHidden = [&] {
    std::size_t i = 0;
    while (i < l.ladder->Positions.size() && l.ladder->Positions[i]->ActiveSelf()) ++i;
    return i;
  };
  // Takes an absolute time and runs only the remainder, so small overshoots do not add up over the
  // nine steps.
  const auto runTo = [&](double t) { l.run.RunSeconds(t - l.e.Time().time); };
  EXPECT_EQ(shown(), 1);
  for (int n = 2; n <= 10; ++n) {
    SCOPED_TRACE(n);
    // The first place shows at once, so the second is due at 0.5 seconds and the tenth at 4.5. The
    // margin of 0.08 on either side is wider than one 0.05 step.
    const double due = 0.5 * (n - 1);
    runTo(due - 0.08);
    EXPECT_EQ(shown(), n - 1);
    runTo(due + 0.08);
    EXPECT_EQ(shown(), n);
    EXPECT_EQ(firstHidden(), static_cast<std::size_t>(n));
  }
}

TEST(LeaderBoardTest, AChallengeLoadsTheSceneBeforeItsPlaceOrIsRefused) {
  const struct {
    int index;
    const char* scene;  ///< the active scene afterwards
    const char* refusal;
  } cases[] = {
      {2, "One", nullptr},
      {1, "Zero", nullptr},
      {0, "Two", "no scene has build index -1; load ignored"},
      {40, "Two", "no scene has build index 39; load ignored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Ladder l;
    int ladderScene = 0;
    // Registration numbers the scenes 0, 1 and 2. A challenge loads its index minus one, so index
    // 2 opens "One".
    for (const char* name : {"Zero", "One", "Two"})
      l.e.RegisterScene(name, ladderScene++, [](sl::Engine& e) { e.CreateObject("Scenery"); });
    // "Two" is not the target of any accepted case, so finding it active afterwards means that the
    // load was refused.
    l.e.LoadScene("Two");
    l.run.RunFrames(1);
    // The ladder lives in the scene that is loaded: rebuild it there.
    auto* ladder = l.e.CreateObject("Ladder")->AddComponent<LeaderBoard>();
    sl::debug::LogCapture log;
    ladder->Btn_Challenge(c.index);
    l.run.RunFrames(2);
    EXPECT_EQ(l.e.ActiveSceneName(), c.scene);
    // The enemy index is set even when the scene load is refused, so index 0 leaves it at -1.
    EXPECT_EQ(GameManager::Enemy_Index, c.index - 1);
    if (c.refusal) {
      EXPECT_TRUE(log.Contains(c.refusal));
    }
  }
}

}  // namespace
}  // namespace game
