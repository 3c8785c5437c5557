// The results screen: the finish banner's timeline, the read-out with the level's best time, and
// the coin count-ups. Each test builds a small scene of its own with a bare race session, whose
// result records the read-out shows.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/core/presentation.h"
#include "platform/store/memory_store.h"
#include "platform/ui/graphic.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "race_ui/results_screen.h"

namespace game {
namespace {

// A scene of its own at a chosen build index, with a bare race session.
struct Scene {
  // The scene callback captures this, so a Scene must stay at its address once built. The callback
  // only runs when Load asks for the scene, and gm is null until then.
  explicit Scene(int buildIndex = 1, float frameSeconds = 0.05f) : run(frameSeconds) {
    sl::debug::SetEchoToStderr(false);
    // GM is static and outlives each scene, so it is cleared here and again in the destructor;
    // otherwise the next test could meet a pointer into a destroyed engine.
    GameManager::GM = nullptr;
    engine.SetStore(&store);
    engine.RegisterScene("Results", buildIndex, [this](sl::Engine& e) {
      gm = e.CreateObject("Race")->AddComponent<GameManager>();
      if (build) build(e);
    });
  }
  ~Scene() { GameManager::GM = nullptr; }

  void Load(std::function<void(sl::Engine&)> builder) {
    // The builder is kept in a member because LoadScene only queues the load; the callback calls
    // it later, during the first frame below.
    build = std::move(builder);
    engine.LoadScene("Results");
    run.RunFrames(1);  // the load happens at the end of this frame
    run.RunFrames(1);  // the scene's first frame: Start hooks
  }

  sl::Text* TextOn(sl::GameObject* parent, const std::string& name) {
    return engine.CreateObject(name, parent)->AddComponent<sl::Text>();
  }

  // Member order matters: the store is declared before the runtime so that it is destroyed after
  // the engine that holds its address, and run comes before engine, which is initialized from it.
  sl::MemoryStore store;
  sl::HeadlessRuntime run;
  sl::Engine& engine = run.GetEngine();
  std::function<void(sl::Engine&)> build;
  GameManager* gm = nullptr;
};

// ---------------------------------------------------------------- finish banner

struct BannerScene : Scene {
  BannerScene() {
    Load([this](sl::Engine& e) {
      banner = e.CreateObject("levelFinishShashka");
      // The banner is made inactive before its component is added, so its timeline starts when a
      // test activates it and not during Load.
      banner->SetActive(false);
      anim = banner->AddComponent<GameEndingAnim>();
      picture = e.CreateObject("textImage", banner)->AddComponent<sl::Image>();
      picture->SetFillAmount(0);
      anim->textImage = picture;
      backing = banner->AddComponent<sl::Image>();
      words = e.CreateObject("words", banner)->AddComponent<sl::Text>();
      anim->imagesOfFinish = {"win banner", "loss banner"};
      // The wipe takes 1 / speed, here 0.5 s.
      anim->speed = 2;
      car = e.CreateObject("car");
      car->SetActive(false);
      car2 = e.CreateObject("car2");
      car2->SetActive(false);
      anim->car = car;
      anim->car2 = car2;
      panel = e.CreateObject("Level_Fail");
      panel->SetActive(false);
    });
  }
  // These null initializers run before the constructor body. As Load is called from that body, the
  // pointers the builder stores are not overwritten afterwards.
  sl::GameObject* banner = nullptr;
  GameEndingAnim* anim = nullptr;
  sl::Image* picture = nullptr;
  sl::Image* backing = nullptr;
  sl::Text* words = nullptr;
  sl::GameObject *car = nullptr, *car2 = nullptr, *panel = nullptr;
};

TEST(GameEndingAnim, TheRaceFindsItBehindTheFinishBannerLink) {
  BannerScene s;
  links::FinishBanner* link = links::Find<links::FinishBanner>(s.banner);
  ASSERT_EQ(link, s.anim);
  link->changePic(1);
  EXPECT_EQ(s.picture->sprite, "loss banner");
  // Going back to picture 0 proves that the choice can change, and leaves a known sprite for the
  // refused index below.
  link->changePic(0);
  EXPECT_EQ(s.picture->sprite, "win banner");
  sl::debug::LogCapture log;
  // There are two pictures, so index 2 is the first one out of range: the sprite stays and a
  // message is logged.
  link->changePic(2);
  EXPECT_EQ(s.picture->sprite, "win banner");
  EXPECT_TRUE(log.ContainsFragment("no finish picture 2"));
  link->SetPanelToReveal(s.panel);
  EXPECT_EQ(s.anim->levelComplete.Get(), s.panel);
}

// The runs add up, so the checks fall at about 0.45, 0.55, 0.65, 0.9, 1.25, 3.05 and 3.35 s after
// activation. In that order the first car appears, the wipe starts and fills, and then the second
// car and the panel appear together.
TEST(GameEndingAnim, WipesInThenRevealsThePanelAboutTwoPointSevenSecondsPlusTheWipeLater) {
  BannerScene s;
  s.anim->changePic(1);
  s.anim->SetPanelToReveal(s.panel);
  s.banner->SetActive(true);
  s.run.RunSeconds(0.45);
  EXPECT_FALSE(s.car->ActiveSelf());
  s.run.RunSeconds(0.1);
  EXPECT_TRUE(s.car->ActiveSelf());
  EXPECT_FALSE(s.anim->isLerping);
  s.run.RunSeconds(0.1);
  EXPECT_TRUE(s.anim->isLerping);
  // A frame of 0.05 s adds about 0.1 of fill at speed 2, so the bounds leave room for the wipe to
  // start a frame or two early or late.
  s.run.RunSeconds(0.25);  // half of the 0.5 s wipe
  EXPECT_GT(s.picture->FillAmount(), 0.3f);
  EXPECT_LT(s.picture->FillAmount(), 0.8f);
  s.run.RunSeconds(0.35);
  // The fill must end at exactly 1, not just close to it, and the wipe flag must drop with it.
  EXPECT_EQ(s.picture->FillAmount(), 1);
  EXPECT_FALSE(s.anim->isLerping);
  EXPECT_FALSE(s.car2->ActiveSelf());
  s.run.RunSeconds(1.8);  // 3.05 s in
  EXPECT_FALSE(s.car2->ActiveSelf());
  EXPECT_FALSE(s.panel->ActiveSelf());
  s.run.RunSeconds(0.3);  // 3.35 s in: 2.7 s + 1 / speed, and a frame or two
  EXPECT_TRUE(s.car2->ActiveSelf());
  EXPECT_TRUE(s.panel->ActiveSelf());
  EXPECT_FALSE(s.picture->IsEnabled());
  EXPECT_FALSE(s.backing->IsEnabled()) << "nothing of the banner shows through the panel";
  EXPECT_FALSE(s.words->IsEnabled());
}

// ---------------------------------------------------------------- results read-out

struct ReadOutScene : Scene {
  explicit ReadOutScene(int buildIndex = 1) : Scene(buildIndex) {
    Load([this](sl::Engine& e) {
      panel = e.CreateObject("Level_Complete");
      panel->SetActive(false);
      values = panel->AddComponent<GameEndValues>();
      values->playerInfo = {TextOn(panel, "name"), TextOn(panel, "time"), TextOn(panel, "speed")};
      values->opponentInfo = {TextOn(panel, "rival name"), TextOn(panel, "rival time"), TextOn(panel, "rival speed")};
      values->best_Record = TextOn(panel, "best");
    });
    // The records can only be filled after Load, which creates gm. They are set before Show
    // because the player's line is read when the panel opens.
    gm->playerValues = {"You", 24.5f, 153.6f};
    gm->opponentValues = {"Rival", 26.25f, 7.4f};
  }
  void Show() {
    panel->SetActive(true);
    run.RunFrames(1);
  }
  sl::GameObject* panel = nullptr;
  GameEndValues* values = nullptr;
};

TEST(GameEndValues, TimeTextShowsSecondsAndHundredthsOnly) {
  struct Case {
    float time;
    const char* text;
  };
  // Whole minutes are dropped, so 75.5 s reads as 15 seconds and 50 hundredths. Hundredths are
  // rounded, 5.257 giving 26, and both parts are padded to two digits.
  for (const Case c : {Case{24.5f, "24 : 50"}, Case{75.5f, "15 : 50"}, Case{29.996f, "29 : 00"},
                       Case{5.257f, "05 : 26"}, Case{0, "00 : 00"}}) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(GameEndValues::FormatTime(c.time), c.text);
  }
}

TEST(GameEndValues, TheLinesOfBothRacers) {
  ReadOutScene s;
  s.Show();
  EXPECT_EQ(s.values->playerInfo.player_Name->text, "You");
  EXPECT_EQ(s.values->playerInfo.race_Time->text, "24 : 50 sec");
  // Speeds are rounded to whole numbers and padded to two digits: 153.6 gives 154 and 7.4 gives
  // 07.
  EXPECT_EQ(s.values->playerInfo.top_Speed->text, "154 KM/H");
  EXPECT_EQ(s.values->opponentInfo.race_Time->text, "26 : 25 sec");
  EXPECT_EQ(s.values->opponentInfo.top_Speed->text, "07 KM/H");
  EXPECT_EQ(s.values->opponentInfo.player_Name->text, "") << "the rival's name is not written here";

  // The rival's line follows its record every frame; the player's only when the screen opens.
  s.gm->opponentValues.race_Time = 27.5f;
  // Both records change before the same frame, so the checks show which of the two lines is live.
  s.gm->playerValues.race_Time = 40;
  s.run.RunFrames(1);
  EXPECT_EQ(s.values->opponentInfo.race_Time->text, "27 : 50 sec");
  EXPECT_EQ(s.values->playerInfo.race_Time->text, "24 : 50 sec");
  // Closing and reopening the panel reads the player's record again, so the line is refreshed on
  // each opening, not just the first.
  s.panel->SetActive(false);
  s.Show();
  EXPECT_EQ(s.values->playerInfo.race_Time->text, "40 : 00 sec");
}

TEST(GameEndValues, OnlyAStrictlyFasterRaceSetsTheLevelsRecord) {
  // No race time is negative, so -1 can stand for a missing key and stays distinct from a stored
  // zero.
  constexpr float kNone = -1;
  struct Case {
    const char* name;
    int level;
    float recordBefore;  ///< kNone: never set
    float raceTime;
    float recordAfter;  ///< kNone: still not set
    const char* text;
  };
  // With no stored record the time to beat is 30 s, so 24.5 is saved and 31 is not. A stored
  // record replaces that default even when it is slower: 35 beats 40 although it is over 30.
  const Case cases[] = {
      {"a first race under 30 s sets the record", 1, kNone, 24.5f, 24.5f, "24 : 50 sec"},
      {"a first race over 30 s sets none and shows zero", 1, kNone, 31, kNone, "00 : 00 sec"},
      {"a slower race keeps the record", 1, 20, 24.5f, 20, "20 : 00 sec"},
      {"a faster race replaces it", 1, 25, 24.5f, 24.5f, "24 : 50 sec"},
      {"a record above the default is beaten by any race under it", 1, 40, 35, 35, "35 : 00 sec"},
      {"each level keeps its own record", 5, kNone, 24.5f, 24.5f, "24 : 50 sec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadOutScene s;  // every level is raced on the same scene
    // The level number is static and is set before Show, since the record's key is built from it.
    // The scene keeps build index 1 throughout, so the level 5 case shows that the key doesn't
    // come from the scene.
    GameManager::CurrentLevelNo = c.level;
    const std::string key = std::to_string(c.level) + " race_Time";
    if (c.recordBefore != kNone) s.store.SetFloat(key, c.recordBefore);
    s.gm->playerValues.race_Time = c.raceTime;
    s.Show();
    EXPECT_EQ(s.values->best_Record->text, c.text);
    // The key's presence is checked as well as its value, so a race that sets no record must not
    // leave a zero behind.
    EXPECT_EQ(s.store.HasKey(key), c.recordAfter != kNone);
    if (c.recordAfter != kNone) {
      EXPECT_EQ(s.store.GetFloat(key), c.recordAfter);
    }
    const std::string otherKey = c.level == 1 ? "5 race_Time" : "1 race_Time";
    EXPECT_FALSE(s.store.HasKey(otherKey));
  }
  // The static level number outlives the scenes, so it is put back for the tests that follow.
  GameManager::CurrentLevelNo = 0;
}

TEST(GameEndValues, TwoLevelsOnTheSameSceneKeepTwoRecords) {
  sl::MemoryStore saved;              // one save across the races
  saved.SetFloat("1 race_Time", 21);  // a level-1 record from before records were kept per level
  struct Race {
    int level;
    float time;
    const char* shown;
  };
  // In turn: level 3 and level 7 each save a first time under 30 s, level 1 keeps its 21 against a
  // 22, and the second race on level 3 keeps 24.5 against a 25.
  for (const Race r : {Race{3, 24.5f, "24 : 50 sec"}, Race{7, 27.25f, "27 : 25 sec"}, Race{1, 22, "21 : 00 sec"},
                       Race{3, 25, "24 : 50 sec"}}) {
    SCOPED_TRACE("level " + std::to_string(r.level));
    ReadOutScene s;
    // The shared save replaces the scene's own empty store before the panel opens, so records
    // carry over from one pass of the loop to the next.
    s.engine.SetStore(&saved);
    GameManager::CurrentLevelNo = r.level;
    s.gm->playerValues.race_Time = r.time;
    s.Show();
    EXPECT_EQ(s.values->best_Record->text, r.shown);
  }
  EXPECT_EQ(saved.GetFloat("1 race_Time"), 21) << "level 1 keeps its old key and record";
  EXPECT_EQ(saved.GetFloat("3 race_Time"), 24.5f);
  EXPECT_EQ(saved.GetFloat("7 race_Time"), 27.25f);
  GameManager::CurrentLevelNo = 0;
}

// ---------------------------------------------------------------- coin count-ups

struct CoinScene : Scene {
  // Load also runs the Start hooks, so the count has already begun and its sound is playing when
  // the constructor returns.
  CoinScene(int start, float delay) {
    Load([this, start, delay](sl::Engine& e) {
      sl::GameObject* o = e.CreateObject("CoinMeter");
      meter = o->AddComponent<CoinMeter>();
      meter->coinText = TextOn(o, "coins");
      meter->totalCoins = start;
      meter->delayCoinUpdate = delay;
      sound = o->AddComponent<sl::AudioSource>();
      sound->clip = sl::MakeClip("coins", 0.2f);
      // The clip lasts only 0.2 s, so it has to loop to cover the whole count. It then never ends
      // by itself, and silence means that the meter stopped it.
      sound->loop = true;
      meter->coinChangeSound = sound;
    });
  }
  const std::string& Text() const { return meter->coinText->text; }
  CoinMeter* meter = nullptr;
  sl::AudioSource* sound = nullptr;
};

TEST(CoinMeter, CountsTwoHundredStepsFromItsStartWithItsSound) {
  for (const int start : {0, 50}) {
    SCOPED_TRACE(start);
    CoinScene s(start, 0.05f);
    EXPECT_EQ(s.meter->finalNumber, start + 200);
    EXPECT_EQ(s.Text(), std::to_string(start));
    EXPECT_TRUE(s.sound->IsPlaying());
    // At 0.05 s a step, 200 steps take 10 s. After 5 s about 100 are done, with a margin of 2 for
    // frame timing; after 9.8 s the end isn't reached yet, and after 10.2 s it is.
    s.run.RunSeconds(5);
    EXPECT_NEAR(std::stoi(s.Text()), start + 100, 2);
    EXPECT_TRUE(s.sound->IsPlaying());
    s.run.RunSeconds(4.8);
    EXPECT_LT(std::stoi(s.Text()), start + 200);
    s.run.RunSeconds(0.4);  // about 10 s of game time in all
    EXPECT_EQ(s.Text(), std::to_string(start + 200));
    EXPECT_FALSE(s.sound->IsPlaying());
    s.run.RunSeconds(1);
    EXPECT_EQ(s.Text(), std::to_string(start + 200));
  }
}

TEST(CoinMeter, TheCountStopsAtTheLargestBalanceInsteadOfWrapping) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // Adding 200 to either start would overflow an int, so the final number is held at the maximum.
  // That leaves 50 steps from the first start and none from the second.
  for (const int start : {kMax - 50, kMax}) {
    SCOPED_TRACE(start);
    CoinScene s(start, 0);
    EXPECT_EQ(s.meter->finalNumber, kMax);
    // With no delay the meter takes one step a frame, so 60 frames cover the 50 steps with some to
    // spare.
    s.run.RunFrames(60);
    EXPECT_EQ(s.Text(), std::to_string(kMax));
    EXPECT_EQ(s.meter->totalCoins, kMax);
    EXPECT_FALSE(s.sound->IsPlaying()) << "the count has ended";
  }
}

TEST(CoinMeter, EveryStepTakesAFrameEvenWithoutADelay) {
  CoinScene s(0, 0);
  // Load has already run a frame of the scene, so the test measures the difference instead of
  // assuming that the count stands at zero.
  const int before = std::stoi(s.Text());
  s.run.RunFrames(10);
  EXPECT_EQ(std::stoi(s.Text()) - before, 10);
}

TEST(CoinMeter, TheCountStandsWhileTheGameIsPaused) {
  CoinScene s(0, 0.05f);
  s.run.RunSeconds(1);
  s.engine.SetTimeScale(0);
  const std::string before = s.Text();
  // Unpaused, 2 s would add about 40 steps. The text stays the same because the delay between
  // steps runs on game time, which a time scale of 0 stops.
  s.run.RunSeconds(2);
  EXPECT_EQ(s.Text(), before);
}

TEST(CoinCounter, HidesTheOldTextAndCountsToTwoHundredAndOneOverAndOver) {
  Scene s;
  CoinCounter* counter = nullptr;
  sl::Text* old = nullptr;
  s.Load([&](sl::Engine& e) {
    sl::GameObject* o = e.CreateObject("CoinCounter");
    o->SetActive(false);
    counter = o->AddComponent<CoinCounter>();
    // The old text is a root object, so hiding it leaves the counter and its own text active.
    old = s.TextOn(nullptr, "old coins");
    counter->_oldText = old;
    counter->_CoinText = s.TextOn(o, "coins");
  });
  counter->gameObject.SetActive(true);
  // This is checked before any frame runs, so the old text must be hidden by the activation
  // itself.
  EXPECT_FALSE(old->gameObject.ActiveSelf());
  ASSERT_TRUE(s.run.RunUntil([&] { return counter->_CoinText->text == "201"; }, 400));
  EXPECT_EQ(counter->Val, 201);
  // The count starts again by itself after 201, and the first number of the new round is 1. The
  // last wait shows that this round also runs to its end.
  ASSERT_TRUE(s.run.RunUntil([&] { return counter->_CoinText->text == "1"; }, 20)) << "a new round";
  ASSERT_TRUE(s.run.RunUntil([&] { return counter->_CoinText->text == "201"; }, 400));
}

}  // namespace
}  // namespace game
