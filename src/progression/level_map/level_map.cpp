/*
 * Drives the level map from stored progress: a snapping slide strip, the rival panel, the play and
 * rewarded-video buttons, the level locks and a ladder revealed place by place. In SliderMenu,
 * buttons and drags set the target k, and Update eases the scrollbar towards it and finds the
 * centred slide. SlideChanged then passes that slide on, zero-based to the New_LeaderBoard panels
 * and one-based to selectOpponent, whose current is the level that gets played. LevelChecker and
 * LeaderBoard work apart from the slider and read the store themselves.
 */
#include "progression/level_map/level_map.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "effects/fades.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/math/mathf.h"
#include "platform/store/store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_rect.h"
#include "progression/saved_progress.h"
#include "race/game_manager.h"
#include "services/ads_manager.h"

namespace game {

namespace {

// The map only reads the store. Without one (a bare test scene) every key reads as absent.
int ReadInt(const sl::Component& c, std::string_view key, int defaultValue) {
  const sl::Store* store = c.GetEngine().GetStore();
  return store ? store->GetInt(key, defaultValue) : defaultValue;
}
int ReadIntNoDefault(const sl::Component& c, std::string_view key) {
  const sl::Store* store = c.GetEngine().GetStore();
  return store ? store->GetInt(key) : 0;
}

// A count read from the store, limited to a list of `size` entries.
std::size_t Limit(int count, std::size_t size) {
  // Negative counts must be caught before the cast, which would turn them into huge sizes. For a
  // list of 10, -1 gives 0, 4 gives 4 and 30 gives 10.
  return count <= 0 ? 0 : std::min(static_cast<std::size_t>(count), size);
}

void Show(const sl::Ref<sl::GameObject>& o, bool shown) {
  if (sl::GameObject* g = o.Get()) g->SetActive(shown);
}

// The slide's interpolation towards a centre or a scale (the slider's fixed 10 % a frame).
constexpr float kSnapFactor = 0.1f;

}  // namespace

// ---------------------------------------------------------------- SliderMenu

void SliderMenu::Start() {
  // The content is two slots wider than the slides need: five slides of width 300 and margin 10
  // give 320 × 7 = 2240. The bar's 0..1 range is split into n - 1 steps, here 0.25 each.
  const auto n = static_cast<float>(LevelThumbnails.size());
  if (sl::UIRect* content = ScrollContent.Get())
    content->sizeDelta = {(Element_Width + 2 * Element_Margin) * (n + 2), Element_Height};
  // With a single slide there is nowhere to scroll: one step covers the whole bar.
  ScrollSteps = n > 1 ? 1 / (n - 1) : 1;
  // Must follow the ScrollSteps assignment, because each Advance multiplies by it.
  showNext();
}

// Moves just the target; Update does the visible slide while ButtonClicked is set. The clamp makes
// presses at either end stay on the end slide.
void SliderMenu::Advance(float steps) {
  k = std::clamp(k + steps * ScrollSteps, 0.0f, 1.0f);
  ButtonClicked = true;
}

void SliderMenu::NextButton() { Advance(1); }
void SliderMenu::PreviousButton() { Advance(-1); }

// A drag takes over from a button slide: clearing the flag stops the pull towards k, and k follows
// the bar so that the next button press steps on from where the finger left it.
void SliderMenu::ContentDrag() {
  ButtonClicked = false;
  if (sl::Scrollbar* bar = HorizontalScrollBar.Get()) k = std::clamp(bar->Value(), 0.0f, 1.0f);
}

void SliderMenu::showNext() {
  // The first read has no default on purpose: on a save without the key the comparison is
  // against −1 and the map opens on the highest unlocked level (slide 0).
  const int unlocked = ReadIntNoDefault(*this, keys::LevelsUnlocked);
  const int last = MainMenuStatics::currentLevel;
  // Amounts to the smaller of the last level and the highest unlocked slide: with 6 unlocked, last
  // level 3 gives 3 advances and last level 8 gives 5.
  const int advances = last < unlocked - 1 ? last : ReadInt(*this, keys::LevelsUnlocked, 1) - 1;
  for (int i = 0; i < advances; ++i) Advance(1);
}

// Each slide owns half a step either side of its centre, with the upper edge included. With five
// slides (step 0.25), 0.4 falls in (0.375, 0.625] and gives slide 2, while 0.375 itself gives
// slide 1. Returns -1 when no slide owns the value, as with an empty list, so callers must check
// the sign.
int SliderMenu::SlideAt(float value) const {
  const float s = ScrollSteps;
  for (std::size_t j = 0; j < LevelThumbnails.size(); ++j) {
    const float jf = static_cast<float>(j);
    if (value > s * (jf - 0.5f) && value <= std::min(s * (jf + 0.5f), 1.0f)) return static_cast<int>(j);
  }
  return -1;
}

void SliderMenu::Update() {
  sl::Scrollbar* bar = HorizontalScrollBar.Get();
  if (bar && bar->gameObject.ActiveSelf() != Enable_Show_ScrollBar) bar->gameObject.SetActive(Enable_Show_ScrollBar);
  float v = bar ? bar->Value() : 0;
  // Keeps v equal to the bar within the frame, so later steps build on the value just written;
  // without a bar, v still carries the result.
  const auto setV = [&](float value) {
    v = value;
    if (bar) bar->SetValue(value);
  };

  // On the desktop a held left button is the finger (the platform reports the first touch there).
  const sl::Input& input = GetEngine().GetInput();
  const bool fingerDown = input.TouchCount() > 0 || input.GetMouseButton(0);
  if (!DesktopPlatform && !fingerDown)
    if (const int j = SlideAt(v); j >= 0) setV(sl::mathf::Lerp(v, ScrollSteps * static_cast<float>(j), kSnapFactor));
  if (const int j = SlideAt(k); j >= 0) k = sl::mathf::Lerp(k, ScrollSteps * static_cast<float>(j), kSnapFactor);

  if (const int centred = SlideAt(v); centred >= 0) {
    // Set at the end of the previous Update while a button slide runs. Nothing in Update clears
    // ButtonClicked, so this repeats each frame, and SlideChanged has to cope with being called
    // again for the same slide.
    if (inTransition) {
      SlideChanged(centred);
      inTransition = false;
    }
    for (std::size_t j = 0; j < LevelThumbnails.size(); ++j) {
      sl::GameObject* slide = LevelThumbnails[j].Get();
      if (!slide) continue;
      const bool isCentred = static_cast<int>(j) == centred;
      const float target = isCentred ? Element_Scale : 1.0f;
      const float factor = isCentred ? Transition_In : Transition_Out;
      const sl::Vector3 scale = slide->transform.LocalScale();
      slide->transform.SetLocalScale(
          {sl::mathf::Lerp(scale.x, target, factor), sl::mathf::Lerp(scale.y, target, factor), 0});
      // Reordering the children is harmless to the indices here, which come from LevelThumbnails
      // and not from sibling order.
      if (isCentred) slide->transform.SetAsLastSibling();
    }
  }

  if (ButtonClicked) {
    setV(sl::mathf::Lerp(v, k, kSnapFactor));
    inTransition = true;
  }
}

void SliderMenu::SlideChanged(int index) {
  const auto typingOf = [](const sl::Ref<sl::GameObject>& slide) -> AutoType_Org* {
    sl::GameObject* o = slide.Get();
    return o ? o->GetComponentInChildren<AutoType_Org>(true) : nullptr;
  };
  const auto faderOf = [](const sl::Ref<sl::GameObject>& slide) -> FadeImage* {
    sl::GameObject* o = slide.Get();
    return o ? o->GetComponentInChildren<FadeImage>(true) : nullptr;
  };
  const auto i = static_cast<std::size_t>(index);
  // Also turns away a negative index, which the cast has made huge.
  if (i >= LevelThumbnails.size()) return;
  AutoType_Org* typing = typingOf(LevelThumbnails[i]);
  // An enabled typing component marks the slide as already current, which ends repeated calls
  // before they restart the fades.
  if (typing && typing->IsEnabled()) return;

  for (std::size_t j = 0; j < LevelThumbnails.size(); ++j) {
    if (AutoType_Org* t = typingOf(LevelThumbnails[j])) t->SetEnabled(false);
    if (j != i)
      if (FadeImage* f = faderOf(LevelThumbnails[j])) f->fadeOut();
  }
  // Comes after the loop has disabled the typing on all slides, so this slide's is the one left
  // running.
  if (typing) typing->SetEnabled(true);
  if (FadeImage* f = faderOf(LevelThumbnails[i])) f->fadeIn();

  if (New_LeaderBoard* rivals = leaderboard.Get()) rivals->setCurrentReferences(index);
  if (selectOpponent* play = sO.Get()) {
    // Levels count from 1 and slides from 0, so slide 0 plays level 1.
    play->current = index + 1;
    if (New_LeaderBoard* panel = newLeaderBoard.Get()) panel->checkLeaderOpen(index);
  }
}

// ---------------------------------------------------------------- New_LeaderBoard

void New_LeaderBoard::OnEnable() { openRivals(); }

// Closes all buttons before opening the first ones, so a lower stored count takes effect too. With
// 4 levels unlocked, buttons 0 to 3 open and defeated marks 0 to 2 appear.
void New_LeaderBoard::openRivals() {
  playerPosition = ReadInt(*this, keys::LevelsUnlocked, 1);
  for (const auto& b : Challenge_Button)
    if (sl::Button* button = b.Get()) button->interactable = false;
  for (std::size_t i = 0; i < Limit(playerPosition, Challenge_Button.size()); ++i)
    if (sl::Button* button = Challenge_Button[i].Get()) button->interactable = true;
  // The rivals of the levels already won: every level below the highest unlocked one.
  for (std::size_t i = 0; i < Limit(playerPosition - 1, defeatedText.size()); ++i) Show(defeatedText[i], true);
  sl::debug::Log("playerpos: " + std::to_string(playerPosition));
  if (playerPosition == 10) sl::debug::Log("All Unlocked");
}

// Names and cars are bounded separately, so a short list of one does not block the other. All cars
// are hidden first, which leaves at most the chosen one showing.
void New_LeaderBoard::setCurrentReferences(int index) {
  if (index < 0) return;
  const auto i = static_cast<std::size_t>(index);
  if (i < opponentNames.size()) {
    MainMenuStatics::opponentName = opponentNames[i];
    if (sl::Text* t = currentPlayerName.Get()) t->text = opponentNames[i];
    sl::debug::Log(opponentNames[i]);
  }
  for (const auto& car : cars) Show(car, false);
  if (index <= 29 && i < cars.size()) Show(cars[i], true);
}

void New_LeaderBoard::checkLeaderOpen(int leaderNumber) {
  const int reached = ReadInt(*this, keys::PlayerPosition, 1);
  sl::debug::Log("leader num : " + std::to_string(leaderNumber));
  sl::debug::Log("player pos : " + std::to_string(reached));
  // leaderNumber counts from 0 and the stored position from 1: position 3 allows leaders 0, 1 and
  // 2, and the default of 1 allows just the first.
  if (sl::Button* play = selectLeader.Get()) play->interactable = leaderNumber < reached;
}

// ---------------------------------------------------------------- selectOpponent

void selectOpponent::Awake() { instance = this; }

void selectOpponent::OnDestroy() {
  if (AdsManager* ads = rewardSource_.Get()) ads->onRewardedVideoCompleted.RemoveListener(rewardListener_);
  // Cleared only if it still points here, so a selector that has since registered itself is kept.
  if (instance.Get() == this) instance = nullptr;
}

void selectOpponent::PlaySelectedOpponent() {
  if (MenuNavigation* menu = MC.Get()) menu->TrackSelection_To_GamePlay(current);
}

void selectOpponent::WatchRewardedVideoToPlayLevel() {
  AdsManager* ads = AdsManager::Instance.Get();
  // Drops any earlier request first, so leaving early for want of an ad manager cannot leave an
  // old one waiting.
  awaitingReward_ = false;
  if (!ads) return;
  // The ad manager persists across scenes; this handler listens only while its scene lives.
  if (rewardSource_.Get() != ads) {
    // The listener holds a Ref instead of a bare this and checks it on each call, since the ad
    // manager can outlive this object.
    const sl::Ref<selectOpponent> self = this;
    rewardListener_ = ads->onRewardedVideoCompleted.AddListener([self] {
      selectOpponent* handler = self.Get();
      if (!handler || !handler->awaitingReward_) return;
      // Spent before the reward is given, so one request pays out at most once.
      handler->awaitingReward_ = false;
      // A video another offer showed since ours supersedes ours (a skipped video reports nothing).
      const AdsManager* source = handler->rewardSource_.Get();
      if (source && source->rewardedPlacement == kRewardedPlacement) handler->RewardGain_WatchVideoAndPlayLevel();
    });
    rewardSource_ = ads;
  }
  // If this returns false, the listener ignores later completions.
  awaitingReward_ = ads->ShowRewardedVideo(kRewardedPlacement);
}

void selectOpponent::RewardGain_WatchVideoAndPlayLevel() {
  // Must be set before the call below starts the move to gameplay.
  GameManager::_justPlayThisLevel = true;
  PlaySelectedOpponent();
}

// ---------------------------------------------------------------- LevelChecker

void LevelChecker::Refresh() {
  for (const auto& l : Levels)
    if (sl::Image* image = l.Get()) image->raycastTarget = false;
  for (const auto& lock : Levels_Lock) Show(lock, true);
  // Everything was locked above, so this reopens just the unlocked levels: a count of 4 lets
  // images 0 to 3 take presses and hides locks 0 to 3.
  const int unlocked = ReadInt(*this, keys::LevelsUnlocked, 1);
  for (std::size_t i = 0; i < Limit(unlocked, Levels.size()); ++i)
    if (sl::Image* image = Levels[i].Get()) image->raycastTarget = true;
  for (std::size_t i = 0; i < Limit(unlocked, Levels_Lock.size()); ++i) Show(Levels_Lock[i], false);
}

// ---------------------------------------------------------------- LeaderBoard

void LeaderBoard::OnEnable() {
  Position_Sprite.clear();
  for (const auto& place : Positions) {
    const sl::Image* image = place ? place->GetComponent<sl::Image>() : nullptr;
    // A place without an image still adds an entry, which keeps sprite i matched to place i.
    Position_Sprite.push_back(image ? image->sprite : std::string());
  }
  for (const auto& b : Challenge_Button)
    if (sl::Button* button = b.Get()) button->gameObject.SetActive(false);

  // The ladder has ten places (0..9 from the bottom); progress goes up to 30, and a player past
  // the ladder stands at its top.
  const int fromBottom = std::clamp(ReadInt(*this, keys::PlayerPosition, 0), 0, 9);
  // Position_Sprite must be filled before this point. The list runs from the top down, so 3 from
  // the bottom is index 6: the player goes in there, the old places 6 to 8 move down one and the
  // last drops out, keeping the length.
  Player_Position = 9 - fromBottom;
  if (!Positions.empty()) {
    const auto at = std::min(static_cast<std::size_t>(Player_Position), Positions.size() - 1);
    Player_Position = static_cast<int>(at);
    Positions.insert(Positions.begin() + static_cast<std::ptrdiff_t>(at), Player);
    Positions.pop_back();
  }
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    sl::GameObject* place = Positions[i].Get();
    if (!place) continue;
    place->SetActive(false);
    // Gives each shifted rival the picture of the place it now holds; the player's own object
    // keeps its image.
    if (place != Player.Get())
      if (auto* image = place->GetComponent<sl::Image>()) image->sprite = Position_Sprite[i];
  }
  StartSequence("Reveal", Reveal());
}

sl::Sequence LeaderBoard::Reveal() {
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    // The first place appears without a wait. Objects are looked up again after each pause, as
    // they may have gone meanwhile.
    if (i > 0) co_await sl::Wait(kRevealSeconds);
    if (sl::GameObject* place = Positions[i].Get()) {
      if (sl::GameObject* parent = Parent_Obj.Get()) place->transform.SetParent(&parent->transform, false);
      place->SetActive(true);
    }
    // Opens buttons from the place just above the player downwards: a player at 6 gets button 5
    // and later ones. The signed cast matters at position 0, where the bound is -1 and every place
    // passes.
    if (static_cast<int>(i) >= Player_Position - 1 && i < Challenge_Button.size())
      if (sl::Button* button = Challenge_Button[i].Get()) button->gameObject.SetActive(true);
  }
}

// Index counts from 1, and the same zero-based number picks both rival and scene: 1 gives enemy 0
// and scene 0.
void LeaderBoard::Btn_Challenge(int Index) {
  GameManager::Enemy_Index = Index - 1;
  GetEngine().LoadScene(Index - 1);
}

}  // namespace game
