/*
 * Runs the consent dialog and the rate-us panel on top of persisted integers. A consent answer
 * hides the dialog, is stored, starts the ad manager and lets time run again; a later start reads
 * the stored answer instead of asking. The rating side re-reads its counters at each offer, then
 * either counts the offer as skipped or opens the panel. Both buttons close the panel through a
 * timed sequence, and the rate button's sequence ends by opening the store page. The manager
 * copies the menu's store address every frame, because the menu may be gone by then.
 */
#include "services/consent_and_rating.h"

#include <string>

#include "game_data/settings.h"
#include "menu/main_menu_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "platform/tween/panel_tween.h"
#include "platform/ui/selectable.h"
#include "progression/saved_progress.h"
#include "services/ads_manager.h"
#include "services/analytics.h"
#include "services/analytics_events.h"

namespace game {

namespace {

// Without a store the fallback is the result, so callers pass the value that suits a first run.
int ReadInt(const sl::Engine& engine, std::string_view key, int fallback) {
  const sl::Store* store = engine.GetStore();
  return store ? store->GetInt(key, fallback) : fallback;
}

void WriteInt(sl::Engine& engine, std::string_view key, int value) {
  if (sl::Store* store = engine.GetStore()) store->SetInt(key, value);
}

void SetActive(const sl::Ref<sl::GameObject>& object, bool active) {
  if (sl::GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------- consent

bool ConsentScript::showConsent(const sl::Engine& engine) { return ReadInt(engine, keys::ShowConsent, 0) == 0; }

// Counts any non-zero value as consent, whereas Start tests for exactly 1; the two agree on the 0
// and 1 that Answer writes.
bool ConsentScript::getuserconsent(const sl::Engine& engine) { return ReadInt(engine, keys::SetConsent, 0) != 0; }

void ConsentScript::InitializeForDirectStart(sl::Engine& engine) {
  AdsManager* ads = AdsManager::Instance.Get();
  if (!ads) return;
  const sl::Store* store = engine.GetStore();
  // getuserconsent returns false both for a stored refusal and for no answer, so the key is looked
  // up separately. It only decides which message is logged.
  const bool answered = store && store->HasKey(keys::SetConsent);
  const bool consent = getuserconsent(engine);
  if (answered)
    sl::debug::Log(std::string("Consent: direct start without the dialog; the ads start with the stored answer, ") +
                   (consent ? "consent given" : "consent refused"));
  else
    sl::debug::Log("Consent: direct start without the dialog and no answer stored; the ads start with consent refused");
  ads->Initialize(consent);
}

void ConsentScript::Start() {
  sl::Engine& e = GetEngine();
  const bool ask = showConsent(e);
  e.SetTimeScale(ask ? 0 : 1);
  const int comingFromOtherScene = ReadInt(e, keys::ComingFromOtherScene, 0);
  if (comingFromOtherScene == 0) {
    SetActive(dialog, ask);
    if (!ask) {
      // With nothing stored under the key, the default 0 starts the ads without consent.
      const bool consent = ReadInt(e, keys::SetConsent, 0) == 1;
      StartAds(consent);
      sl::debug::Log(consent ? "Consent Given as True" : "Consent Given as False");
    }
    sl::debug::Log("Initailizing start called...");
  } else {
    // Consent handling is skipped this once: there is no answer to wait for here.
    if (comingFromOtherScene == 1) WriteInt(e, keys::ComingFromOtherScene, 0);
    // StartAds, which sets this on the other paths, is not called in this branch.
    settled = true;
  }
}

// The flag is persisted, so one still at 1 when the game closes would make the next run skip its
// consent handling.
void ConsentScript::OnApplicationQuit() {
  if (ReadInt(GetEngine(), keys::ComingFromOtherScene, 0) == 1) WriteInt(GetEngine(), keys::ComingFromOtherScene, 0);
}

void ConsentScript::ShowConsentDialog() { SetActive(dialog, true); }

void ConsentScript::Yes() { Answer("Yes", 1, true); }
void ConsentScript::No() { Answer("No", 0, true); }
void ConsentScript::Decline() { Answer("Decline", 0, false); }

// Common path of the three answers. The ads start from the argument, not from a value read back,
// so the answer also counts in a run without a store. The closing log line does read the store and
// falls back to the same argument.
void ConsentScript::Answer(const char* name, int consent, bool rememberShown) {
  sl::Engine& e = GetEngine();
  SetActive(dialog, false);
  if (rememberShown) WriteInt(e, keys::ShowConsent, 1);
  WriteInt(e, keys::SetConsent, consent);
  StartAds(consent == 1);
  e.SetTimeScale(1);
  sl::debug::Log(std::string("Consent: ") + name + " pressed Consent Given " +
                 std::to_string(ReadInt(e, keys::SetConsent, consent)));
}

void ConsentScript::openPrivacyPolicy() {
  WriteInt(GetEngine(), keys::ShowConsent, 1);
  GetEngine().OpenAddress(PrivacyPolicy);
}

// Marks the start as settled even when there is no ad manager, since nothing is left to wait for
// in that case either.
void ConsentScript::StartAds(bool consent) {
  if (AdsManager* ads = AdsManager::Instance.Get())
    ads->Initialize(consent);
  else
    sl::debug::Log("Consent: no ad manager in this run; the ads are not started");
  settled = true;
}

// ---------------------------------------------------------------- rate-us

void SC_Manager::Awake() {
  // A manager already marked for destruction does not count as the existing one, so this one can
  // take its place instead of destroying itself.
  if (SC_Manager* other = SC_Instance.Get(); other && other != this && !other->IsDestroyPending()) {
    GetEngine().Destroy(&gameObject);
    return;
  }
  SC_Instance = this;
  GetEngine().DontDestroyOnLoad(&gameObject);
  ReadCounters();
}

// A rejected copy is destroyed too, and it must not clear the reference to the manager that was
// kept.
void SC_Manager::OnDestroy() {
  if (SC_Instance.Get() == this) SC_Instance = nullptr;
}

void SC_Manager::Update() {
  if (SC_Instance.Get() != this) return;  // a copy about to go
  // The menu's controller goes with its scene; its store page is what Rate() opens after that.
  if (MainMenuController* menu = MainMenuController::MMC.Get()) {
    // Copied on each update while the controller exists, so a changed address is picked up and the
    // last values remain once it has gone.
    menuSeen_ = true;
    storeAddress_ = menu->storeAddress;
    rateLink_ = menu->Rate_Link;
  }
}

void SC_Manager::ReadCounters() {
  const sl::Engine& e = GetEngine();
  const sl::Store* store = e.GetStore();
  // A missing store or key means the panel may be offered. Once the key exists only the value 1
  // allows it, so the 0 written by RPU_RateUsWait silences it.
  ShowRateUs = !store || !store->HasKey(keys::IsShowRateUs) || store->GetInt(keys::IsShowRateUs) == 1;
  LevelsUnlocked = ReadInt(e, keys::LevelsUnlocked, 1);
  RPU_LevelsPlayed = ReadInt(e, keys::PlayedLevelsCount, 0);
}

// Starting from a count of 0, three offers raise it to 1, 2 and 3, and the fourth finds 3 < 3
// false, resets it to 0 and opens the panel. Opening because two levels are unlocked leaves the
// count as it was. The counters are read again first, because other code may have changed the
// stored values since Awake.
void SC_Manager::RateUsPanelEvent() {
  ReadCounters();
  if (!ShowRateUs) return;
  if (LevelsUnlocked == 2) {
    Open();
  } else if (RPU_LevelsPlayed < kSkippedOffers) {
    RPU_LevelsPlayed += 1;
    WriteInt(GetEngine(), keys::PlayedLevelsCount, RPU_LevelsPlayed);
  } else {
    RPU_LevelsPlayed = 0;
    WriteInt(GetEngine(), keys::PlayedLevelsCount, 0);
    Open();
  }
}

// The box lies under the root, so the root is activated before the opening tween starts.
void SC_Manager::Open() {
  SetActive(RPU_Root, true);
  if (sl::PanelTween* panel = RPU_Panel.Get()) panel->PlayOpen();
}

bool SC_Manager::IsOpen() const {
  const sl::GameObject* root = RPU_Root.Get();
  return root && root->ActiveSelf();
}

void SC_Manager::SetButtonsInteractable(bool interactable) {
  if (sl::Button* b = RPU_RateButton.Get()) b->interactable = interactable;
  if (sl::Button* b = RPU_NotNowButton.Get()) b->interactable = interactable;
}

// Only starts the closing. The root stays active, so IsOpen remains true until the sequence
// started by the caller hides it and makes the buttons usable again for the next opening.
void SC_Manager::BeginClose() {
  SetButtonsInteractable(false);
  if (sl::PanelTween* panel = RPU_Panel.Get()) panel->PlayClose();
}

void SC_Manager::RPU_NotNow() {
  BeginClose();
  StartSequence("RPU_NotNowWait", RPU_NotNowWait());
}

void SC_Manager::RPU_RateUS() {
  BeginClose();
  StartSequence("RPU_RateUsWait", RPU_RateUsWait());
}

sl::Sequence SC_Manager::RPU_NotNowWait() {
  // Waits in real time because a time scale of 0 would hold up a scaled wait and leave the panel
  // on screen.
  co_await sl::WaitRealtime(kCloseSeconds);
  SetActive(RPU_Root, false);
  SetButtonsInteractable(true);
}

sl::Sequence SC_Manager::RPU_RateUsWait() {
  // Stored before the wait, so the choice is kept even if the game closes while the panel is still
  // closing.
  WriteInt(GetEngine(), keys::IsShowRateUs, 0);
  co_await sl::WaitRealtime(kCloseSeconds);
  SetActive(RPU_Root, false);
  SetButtonsInteractable(true);
  Rate();
}

// A living menu controller handles the whole request. Otherwise the address comes from the values
// Update copied, and menuSeen_ tells a menu that has gone from one that never existed, for which
// there is no address to open.
void SC_Manager::Rate() {
  if (MainMenuController* menu = MainMenuController::MMC.Get()) {
    menu->Rate();
    return;
  }
  if (!menuSeen_) {
    sl::debug::Log("SC_Manager: no menu controller yet; the store page is not opened");
    return;
  }
  GetEngine().OpenAddress(AppDetailsAddress(storeAddress_, rateLink_));
  if (Analytics* a = Analytics::Of(GetEngine())) a->SendCustom(analytics::kMainMenuRateclicked);
}

}  // namespace game
