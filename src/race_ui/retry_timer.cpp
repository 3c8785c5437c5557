/*
 * Runs the retry wait and ends it early or on time. ApplyPenaltyOnFailure refills the remaining
 * time and starts the countdown; the countdown or a completed video then calls
 * GetRewardForWaiting, which releases the player through the interface controller. The quit time
 * goes through the store: it is saved on leaving and subtracted in Start. That subtraction lasts
 * only if the penalty was applied before Start, since a penalty overwrites the remaining time.
 */
#include "race_ui/retry_timer.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "progression/saved_progress.h"
#include "progression/serial_time.h"
#include "race_ui/ui_controller.h"
#include "services/ads_manager.h"

namespace game {

namespace {

std::string DateText(std::chrono::system_clock::time_point time) {
  const LocalDateTime t = ToLocal(time);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// A time span as "[-][d.]hh:mm:ss", whole seconds.
std::string SpanText(double seconds) {
  // The sign is set aside so that the divisions work on a positive number. For -93784 s, one day
  // leaves 7384 s, which gives "-1.02:03:04".
  const bool negative = seconds < 0;
  auto s = static_cast<std::int64_t>(std::llround(std::fabs(seconds)));
  const std::int64_t days = s / 86400;
  s %= 86400;
  std::string out = negative ? "-" : "";
  if (days > 0) out += fmt::format("{}.", days);
  return out + fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

std::string LifeTimer::RemainingText(float seconds) {
  // The comparison also turns a NaN into zero. Rounding to milliseconds comes first, so 299.9996 s
  // reads 00:05:00, while 299.9 s reads 00:04:59.
  const double clamped = seconds > 0 ? static_cast<double>(seconds) : 0.0;
  const auto ms = static_cast<std::int64_t>(std::llround(clamped * 1000));
  const std::int64_t totalSeconds = ms / 1000;
  return fmt::format("{:02}:{:02}:{:02}", totalSeconds / 3600 % 24, totalSeconds / 60 % 60, totalSeconds % 60);
}

void LifeTimer::ApplyPenaltyOnFailure() {
  TimeRemainInNewLife = TimeToNewLifeInMinutes * 60;
  sl::debug::Log(std::string("apply penelty for failure ") + (_b_isUserWaitingForLife ? "True" : "False"));
  if (_b_isUserWaitingForLife) {
    StopSequence("DecreaseTimer");  // a second penalty restarts the count instead of doubling its pace
    StartSequence("DecreaseTimer", DecreaseTimer());
  }
}

sl::Sequence LifeTimer::DecreaseTimer() {
  sl::debug::Log("IEnumerator DecreaseTimer Started");
  for (;;) {
    sl::debug::Log("starting life timer and decreasing value");
    co_await sl::WaitRealtime(1);
    TimeRemainInNewLife -= 1;
    if (sl::Text* t = _txtTimer.Get()) t->text = RemainingText(TimeRemainInNewLife);
    // The test is for zero or less because time away can leave a fraction or a negative rest. With
    // 300 s to wait and 400 s away, the first tick already ends the wait.
    if (TimeRemainInNewLife <= 0) {
      GetRewardForWaiting();
      // Hiding the timer panel ends this count; ending it here too keeps a timer placed elsewhere
      // from forgiving the streak again every second.
      co_return;
    }
  }
}

// Without the reset of the streak, the next loss would start another penalty at once. The flag is
// lowered even if no store or controller is found.
void LifeTimer::GetRewardForWaiting() {
  if (sl::Store* store = GetEngine().GetStore()) SavedProgress(*store).SetFailureIndex(0);
  UIController* ui = _uic.Get();
  if (!ui) ui = UIController::Loaded();
  if (ui) ui->LetTheUserPlayAgain();
  _b_isUserWaitingForLife = false;
}

void LifeTimer::WatchRewardedVideoToUnlockLevel() {
  if (!_b_isUserWaitingForLife) return;
  AdsManager* ads = AdsManager::Instance.Get();
  if (ads && ads->ShowRewardedVideo(rewardedPlacement)) {
    // A kept id means that a listener is already registered, for example after a skipped video.
    // Asking again reuses it, so one video cannot pay out twice.
    if (rewardListener_ == 0) {
      // The ad manager can outlive this component, so the callback holds a Ref, which reads null
      // once the timer is gone.
      const sl::Ref<LifeTimer> self = this;
      rewardListener_ = ads->onRewardedVideoCompleted.AddListener([self] {
        LifeTimer* timer = self.Get();
        // The countdown may have finished while the video was playing; the lowered flag then
        // prevents a second reward.
        if (!timer || !_b_isUserWaitingForLife) return;
        timer->StopListening();
        timer->StopSequence("DecreaseTimer");
        sl::debug::Log("rewarded video watched: the wait is over");
        timer->GetRewardForWaiting();
      });
    }
    return;
  }
  sl::debug::Log("no rewarded video to end the wait with");
  if (sl::GameObject* note = _go_VideoNotAvailable.Get()) {
    note->SetActive(true);
    // Another request restarts the two seconds, so an earlier hide cannot cut the note short.
    StopSequence("HideVideoNotAvailable");
    StartSequence("HideVideoNotAvailable", HideVideoNotAvailable());
  }
}

sl::Sequence LifeTimer::HideVideoNotAvailable() {
  co_await sl::WaitRealtime(2);
  if (sl::GameObject* note = _go_VideoNotAvailable.Get()) note->SetActive(false);
}

void LifeTimer::StopListening() {
  if (rewardListener_ == 0) return;
  if (AdsManager* ads = AdsManager::Instance.Get()) ads->onRewardedVideoCompleted.RemoveListener(rewardListener_);
  rewardListener_ = 0;
}

// Leaving the scene must take the listener off the ad manager, which stays.
void LifeTimer::OnDestroy() { StopListening(); }

void LifeTimer::Start() {
  currentDate = now();
  sl::Store* store = GetEngine().GetStore();
  if (!store) return;
  const auto quit = ParseSerialText(SavedProgress(*store).QuitTime());
  if (!quit) return;  // never quit, or an unreadable note: the full wait applies
  // Both times are wall-clock points, so 120 s away turns a wait of 300 s into 180 s.
  const double away = std::chrono::duration<double>(currentDate - *quit).count();
  TimeRemainInNewLife -= static_cast<float>(away);
  sl::debug::Log("oldDate: " + DateText(*quit));
  sl::debug::Log("Difference: " + SpanText(away));
}

void LifeTimer::Update() {
  if (GetEngine().GetInput().GetKey(sl::Key::B)) SaveQuitTime();
}

void LifeTimer::OnApplicationQuit() { SaveQuitTime(); }

void LifeTimer::SaveQuitTime() {
  // The clock is read once so that the stored time and the logged one agree.
  const auto time = now();
  if (sl::Store* store = GetEngine().GetStore()) SavedProgress(*store).SetQuitTime(ToSerialText(time));
  sl::debug::Log("Saving this date to prefs: " + DateText(time));
  sl::debug::Log("application Quit woring");
}

}  // namespace game
