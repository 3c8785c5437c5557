/*
 * Plays out the end of a race on screen: a banner sequence, the results text and two running
 * counters. The banner's sequence and its per-frame update share isLerping: the sequence raises it
 * and waits, and the update moves the fill and lowers it when the picture is full. The read-out
 * takes its numbers from the current GameManager and also writes a new best time to the store. The
 * counters run as named sequences of their own.
 */
#include "race_ui/results_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/presentation.h"
#include "platform/ui/graphic.h"
#include "progression/saved_progress.h"

namespace game {

// ---------------------------------------------------------------- finish banner

void GameEndingAnim::changePic(int no) {
  // With two pictures, 0 and 1 are accepted, while -1 and 2 leave the current sprite in place.
  if (no < 0 || no >= static_cast<int>(imagesOfFinish.size())) {
    sl::debug::Log(fmt::format("GameEndingAnim: no finish picture {} (it has {})", no, imagesOfFinish.size()));
    return;
  }
  if (sl::Image* image = textImage.Get()) image->sprite = imagesOfFinish[static_cast<std::size_t>(no)];
}

void GameEndingAnim::SetPanelToReveal(sl::GameObject* panel) { levelComplete = panel; }

void GameEndingAnim::Start() { StartSequence("Animate", Animate()); }

// The fill is drawn before the time advances, so the full picture is drawn once before the wipe
// ends. At speed 1 and 0.25 s a frame it draws 0, 0.25, 0.5, 0.75 and 1, then lowers the flag. The
// exact comparison works because clamp returns the bound itself. A speed of 0 would keep the
// sequence waiting.
void GameEndingAnim::Update() {
  if (!isLerping) return;
  const float fill = std::clamp(timeTaken, 0.0f, 1.0f);
  if (sl::Image* image = textImage.Get()) image->SetFillAmount(fill);
  timeTaken += speed * GetEngine().Time().deltaTime;
  if (fill == 1.0f) isLerping = false;
}

sl::Sequence GameEndingAnim::Animate() {
  co_await sl::Wait(0.5f);
  if (sl::GameObject* o = car.Get()) o->SetActive(true);
  co_await sl::Wait(0.1f);
  isLerping = true;
  co_await sl::WaitWhile([this] { return isLerping; });
  co_await sl::Wait(2);
  if (sl::GameObject* o = car2.Get()) o->SetActive(true);
  co_await sl::Wait(0.1f);
  if (sl::Image* image = textImage.Get()) image->SetEnabled(false);
  // The rest of the banner (its backing, its words) goes out with its picture: the panel it
  // reveals is drawn over it, and the banner would show through the panel's dim.
  for (sl::Graphic* graphic : gameObject.GetComponentsInChildren<sl::Graphic>()) graphic->SetEnabled(false);
  // The panel is looked up here and not when the sequence starts, so SetPanelToReveal takes effect
  // up to this moment.
  if (sl::GameObject* panel = levelComplete.Get()) panel->SetActive(true);
}

// ---------------------------------------------------------------- results read-out

std::string GameEndValues::FormatTime(float time) { return GameManager::ClockText(time); }

// Halves round away from zero: 7.5 gives "08 KM/H" and 182.4 gives "182 KM/H".
std::string GameEndValues::SpeedText(float topSpeed) { return fmt::format("{:02} KM/H", std::lround(topSpeed)); }

void GameEndValues::OnEnable() {
  const GameManager* gm = GameManager::GM.Get();
  if (!gm) return;
  const racerValues& player = gm->playerValues;
  if (sl::Text* t = playerInfo.player_Name.Get()) t->text = player.player_Name;
  if (sl::Text* t = playerInfo.race_Time.Get()) t->text = FormatTime(player.race_Time) + " sec";
  if (sl::Text* t = playerInfo.top_Speed.Get()) t->text = SpeedText(player.top_Speed);

  sl::Store* store = GetEngine().GetStore();
  if (!store) return;
  SavedProgress progress(*store);
  // By level number: every level is raced on the same scene, whose build index would give all
  // thirty levels one record.
  const int level = GameManager::CurrentLevelNo;
  float best = 0;
  // With nothing stored, a race of 28.4 s beats the default of 30 and is saved and shown. One of
  // 31 s saves nothing, and the line reads "00 : 00 sec". Equalling the record does not count as
  // beating it.
  if (player.race_Time < progress.BestRaceTime(level, kNoRecordSeconds)) {
    progress.SetBestRaceTime(level, player.race_Time);
    best = player.race_Time;
  } else {
    best = progress.GetFloat(RaceTimeKey(level));  // no default: 0 when nothing is stored
  }
  if (sl::Text* t = best_Record.Get()) t->text = FormatTime(best) + " sec";
}

// The opponent's values are read again each frame, so a change made after the panel opens still
// shows. The player's line stays as OnEnable wrote it.
void GameEndValues::Update() {
  const GameManager* gm = GameManager::GM.Get();
  if (!gm) return;
  const racerValues& opponent = gm->opponentValues;
  if (sl::Text* t = opponentInfo.race_Time.Get()) t->text = FormatTime(opponent.race_Time) + " sec";
  if (sl::Text* t = opponentInfo.top_Speed.Get()) t->text = SpeedText(opponent.top_Speed);
}

// ---------------------------------------------------------------- coin count-ups

void CoinMeter::Start() {
  // Stops at the largest balance, as the coin store does, instead of wrapping past it.
  finalNumber =
      static_cast<int>(std::min<std::int64_t>(std::int64_t{totalCoins} + kCountSteps, std::numeric_limits<int>::max()));
  if (sl::Text* t = coinText.Get()) t->text = std::to_string(totalCoins);
  StartSequence("Count", Count());
  if (sl::AudioSource* sound = coinChangeSound.Get()) sound->Play();
}

// Waiting before the check means that Stop cannot come ahead of the Play that Start issues after
// launching this sequence. From 100 the text climbs to 300, and the sound stops one delay after
// the last step. If the start is already the largest int, the loop ends after one wait.
sl::Sequence CoinMeter::Count() {
  for (;;) {
    co_await sl::Wait(delayCoinUpdate);
    if (totalCoins >= finalNumber) break;
    ++totalCoins;
    if (sl::Text* t = coinText.Get()) t->text = std::to_string(totalCoins);
  }
  if (sl::AudioSource* sound = coinChangeSound.Get()) sound->Stop();
}

void CoinCounter::OnEnable() {
  if (sl::Text* old = _oldText.Get()) old->gameObject.SetActive(false);
  StopSequence("Cycle");  // enabled again: one cycle, not two
  StartSequence("Cycle", Cycle());
}

// This loop has no end of its own; it runs until it is stopped. Resetting Val does not touch the
// text, so 201 stays visible through the pause between rounds.
sl::Sequence CoinCounter::Cycle() {
  for (;;) {
    sl::debug::Log(std::to_string(Val));
    Val = 0;
    co_await sl::WaitRealtime(0.1f);
    while (Val < kLastValue) {
      ++Val;
      if (sl::Text* t = _CoinText.Get()) t->text = std::to_string(Val);
      co_await sl::NextFrame();
    }
  }
}

}  // namespace game
