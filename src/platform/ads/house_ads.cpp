/*
 * Serves both ad client interfaces with placeholder ads drawn by the engine's own interface. One
 * HouseStage owns the two clients, the queue of delayed tasks and the open full-screen panels. A
 * load queues a task that later marks the ad as ready; a full-screen show opens a panel whose
 * buttons call End(), and that closes the panel and passes the result back.
 * HouseAds::AfterUpdate() drives it all through Tick(), without which no load would finish. Delays
 * and countdowns use unscaled time, because an open panel holds game time at 0.
 */
#include "platform/ads/house_ads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace sl::ads {

namespace {

constexpr double kTimeSlack = 1e-6;  // frame times are sums of float deltas
const Color kPanelColour{0.04f, 0.05f, 0.09f, 0.94f};
const Color kBannerColour{0.13f, 0.16f, 0.24f, 1.0f};
const Color kButtonColour{0.92f, 0.55f, 0.12f, 1.0f};
const Color kButtonTextColour{0.05f, 0.05f, 0.08f, 1.0f};  // white on the orange would be under 4.5:1
constexpr float kRightViewFoot = 0.375f;                   // of the screen height: above the bottom band of buttons

void Say(const std::string& line) { debug::Log("house ads: " + line); }

std::string Quoted(std::string_view placement) {
  return placement.empty() ? std::string("default placement") : "placement \"" + std::string(placement) + "\"";
}

GameObject* Element(Engine& engine, const char* name, GameObject& parent, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 pivot, Vector2 sizeDelta, Vector2 offset) {
  GameObject* o = engine.CreateObject(name, &parent);
  auto* r = o->AddComponent<UIRect>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->pivot = pivot;
  r->sizeDelta = sizeDelta;
  r->SetAnchoredPosition(offset);
  return o;
}

GameObject* FullScreen(Engine& engine, const char* name, GameObject& parent) {
  // Anchors on opposite corners with a zero size delta make the element follow its parent's size.
  return Element(engine, name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

Text* Label(Engine& engine, GameObject& parent, const char* name, std::string text, float fontSize) {
  GameObject* o = FullScreen(engine, name, parent);
  auto* t = o->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  return t;
}

/// A button that its key presses too (keys no game screen uses, so one press never reaches a
/// game button under the panel as well).
Button* MakeButton(Engine& engine, GameObject& parent, const char* name, const char* label, Key key, Vector2 corner,
                   Vector2 offset) {
  // The corner serves as both anchors and as pivot, so the offset runs from that corner of the
  // panel to the same corner of the button. With corner {1, 0} and offset {-24, 24} the button
  // sits 24 units in from the right and 24 up from the bottom.
  GameObject* o = Element(engine, name, parent, corner, corner, corner, {200, 64}, offset);
  o->AddComponent<Image>()->color = kButtonColour;
  Label(engine, *o, "Label", std::string(label) + " (" + std::string(KeyName(key)) + ")", 28)->color =
      kButtonTextColour;
  o->AddComponent<KeyShortcut>()->keys = {key};
  return o->AddComponent<Button>();
}

}  // namespace

// ---------------------------------------------------------------- the stage

namespace detail {

// State shared by both clients. They and the button listeners keep its address, so it is never
// copied and has to stay where it was made.
struct HouseStage {
  HouseStage(Engine& e, HouseAdConfig c);
  ~HouseStage();
  HouseStage(const HouseStage&) = delete;
  HouseStage& operator=(const HouseStage&) = delete;

  /// Runs `run` after `seconds` of real time, unless `owner` has gone by then.
  void After(double seconds, std::weak_ptr<const void> owner, std::function<void()> run);
  /// Opens a full-screen panel; `done` gets the answer once (Failed when the panel vanishes).
  void OpenFullScreen(const char* name, std::string title, bool rewarded, std::function<void(ShowResult)> done);
  void End(std::uint64_t session, ShowResult result);
  GameObject& CanvasRoot();
  void Tick();

  struct Task {
    double due;
    // Breaks ties: tasks due at the same moment run in the order they were queued.
    std::uint64_t order;
    // Watches the owner's alive_ token without keeping it alive; once it has expired the task is
    // dropped, since `run` holds a bare pointer to that owner.
    std::weak_ptr<const void> owner;
    std::function<void()> run;
  };
  struct Session {
    std::uint64_t id;
    Ref<GameObject> panel;
    Ref<Text> countdown;  // rewarded panels only
    Ref<Button> finish;   // rewarded panels only
    double endsAt;
    std::function<void(ShowResult)> done;
  };
  void UpdateCountdown(Session& s, double now);

  Engine& engine;
  HouseAdConfig config;
  std::vector<Task> tasks;
  std::uint64_t nextOrder = 0;
  std::vector<Session> sessions;
  std::uint64_t nextSession = 0;
  float heldTimeScale = 1;               // the game's time scale, restored when the last full-screen panel closes
  std::vector<Ref<GameObject>> orphans;  // overlays of banner views that were destroyed
  Ref<GameObject> canvas;
  // The clients are declared last and so destroyed first, while the task list, the sessions and
  // the orphans still exist.
  std::unique_ptr<MobileAdsClient> mobile;
  std::unique_ptr<EngineAdService> service;
};

}  // namespace detail

using detail::HouseStage;

namespace {

// ---------------------------------------------------------------- phone-style client

class HouseInterstitial final : public InterstitialAd {
 public:
  HouseInterstitial(HouseStage& stage, std::string unit) : stage_(stage), unit_(std::move(unit)) {}

  void LoadAd(const AdRequest& request) override {
    // Each load takes a new number and its task remembers it. After two quick calls the first task
    // holds 1 while generation_ is 2, so it returns and only the second can set loaded_.
    const unsigned generation = ++generation_;
    // The ad held so far is given up as the new load starts; if that load fails, there is nothing
    // to show.
    loaded_ = false;
    Say("interstitial " + unit_ + " loading, extras: " + request.DescribeExtras());
    stage_.After(stage_.config.loadDelaySeconds, alive_, [this, generation] {
      if (generation != generation_) return;  // a newer load replaced this one
      if (stage_.config.failInterstitials) {
        Say("interstitial " + unit_ + " failed to load (no fill)");
        return;
      }
      loaded_ = true;
      Say("interstitial " + unit_ + " loaded");
    });
  }

  bool IsLoaded() const override { return loaded_; }

  void Show() override {
    if (!loaded_) {
      Say("interstitial " + unit_ + " is not loaded; nothing shown");
      return;
    }
    // Cleared before the panel opens, so a second Show() needs a new load first.
    loaded_ = false;
    Say("interstitial " + unit_ + " shown");
    // The panel outlives this object if the game drops it while the player looks at the ad.
    stage_.OpenFullScreen("HouseInterstitial", "Shiftlight house ad\n" + unit_, false,
                          [unit = unit_](ShowResult) { Say("interstitial " + unit + " closed"); });
  }

 private:
  HouseStage& stage_;
  std::string unit_;
  bool loaded_ = false;
  unsigned generation_ = 0;
  // Lifetime token: its address and content mean nothing, only whether it still exists. Queued
  // tasks hold it weakly and are skipped once this object is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// A banner is never a session: it neither stops game time nor reports a result. Loading and
// showing are independent and may come in either order, with Refresh() bringing the overlay in
// line after each change.
class HouseBanner final : public BannerView {
 public:
  HouseBanner(HouseStage& stage, std::string unit, AdSize size, AdPosition position)
      : stage_(stage), unit_(std::move(unit)), size_(size), position_(position) {}
  // Destructors must not touch the engine (they may run while it tears down): the stage removes
  // the overlay on its next frame.
  ~HouseBanner() override {
    // Only a banner that has been drawn has an overlay to hand over. The stage must still exist
    // here, which is why views may not outlive their client.
    if (overlay_) stage_.orphans.push_back(overlay_);
  }
  HouseBanner(const HouseBanner&) = delete;
  HouseBanner& operator=(const HouseBanner&) = delete;

  void LoadAd(const AdRequest& request) override {
    // loaded_ is left alone, unlike in an interstitial: an ad already on screen stays there while
    // the next one loads, and also when that load fails.
    const unsigned generation = ++generation_;
    Say(Describe() + " loading, extras: " + request.DescribeExtras());
    stage_.After(stage_.config.loadDelaySeconds, alive_, [this, generation] {
      if (generation != generation_) return;
      if (stage_.config.failBanners) {
        Say(Describe() + " failed to load (no fill)");
        return;
      }
      loaded_ = true;
      Say(Describe() + " loaded");
      Refresh();
    });
  }

  void Show() override {
    visible_ = true;
    Refresh();
  }

  void Hide() override {
    visible_ = false;
    Refresh();
  }

 private:
  std::string Describe() const {
    return std::string(size_ == AdSize::Banner ? "banner " : "medium rectangle ") + unit_ + " (" + ToString(size_) +
           ", " + ToString(position_) + ")";
  }

  // Drawn while shown and holding a loaded ad, as a real banner view is.
  void Refresh() {
    const bool wanted = visible_ && loaded_;
    GameObject* o = overlay_.Get();
    // An overlay waiting to be destroyed counts as gone, so a banner that is still wanted gets a
    // new one instead of losing its picture at the end of the frame.
    if (o && o->IsDestroyPending()) o = nullptr;
    if (!o && wanted) {
      const bool top = position_ == AdPosition::Top;
      // Game screens keep their buttons in the corners and along the bottom, so the "bottom-right"
      // view stands on the right edge above that band (its foot at kRightViewFoot of the screen's
      // height, growing with it) instead of covering the corner's buttons.
      const Vector2 anchor = top ? Vector2{0.5f, 1.0f} : Vector2{1.0f, kRightViewFoot};
      // The pivot decides which way the view grows from its anchor: down from the top edge, or up
      // and to the left from the right edge. On a canvas 720 units high, the medium rectangle's
      // foot is at 270 and its top at 520.
      const Vector2 pivot = top ? Vector2{0.5f, 1.0f} : Vector2{1.0f, 0.0f};
      o = Element(stage_.engine, size_ == AdSize::Banner ? "HouseBanner" : "HouseMediumRectangle", stage_.CanvasRoot(),
                  anchor, anchor, pivot, {AdWidth(size_), AdHeight(size_)}, {0, 0});
      o->AddComponent<Image>()->color = kBannerColour;
      Label(stage_.engine, *o, "Label", "Shiftlight house ad", size_ == AdSize::Banner ? 20.0f : 28.0f);
      // Under every full-screen ad, whenever it was made: an interstitial covers the banners too.
      o->transform.SetAsFirstSibling();
      overlay_ = o;
    }
    // The overlay is built the first time it is wanted and only switched on and off after that. A
    // view hidden or still loading before then has none, so there is nothing to switch.
    if (o) o->SetActive(wanted);
  }

  HouseStage& stage_;
  std::string unit_;
  AdSize size_;
  AdPosition position_;
  bool loaded_ = false;
  bool visible_ = false;
  unsigned generation_ = 0;
  Ref<GameObject> overlay_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

class HouseRewardedVideo final : public RewardedVideoAd {
 public:
  explicit HouseRewardedVideo(HouseStage& stage) : stage_(stage) {}

  void LoadAd(const AdRequest& request, std::string_view adUnitId) override {
    const unsigned generation = ++generation_;
    loaded_ = false;
    // The one object serves any ad unit, so the name changes with each load and is kept for the
    // later log lines.
    unit_ = std::string(adUnitId);
    Say("rewarded video " + unit_ + " loading, extras: " + request.DescribeExtras());
    stage_.After(stage_.config.loadDelaySeconds, alive_, [this, generation] {
      if (generation != generation_) return;
      if (stage_.config.failRewardedVideos) {
        Say("rewarded video " + unit_ + " failed to load (no fill)");
        onAdFailedToLoad.Invoke("No fill");
        return;
      }
      loaded_ = true;
      Say("rewarded video " + unit_ + " loaded");
      onAdLoaded.Invoke();
    });
  }

  bool IsLoaded() const override { return loaded_; }

  void Show() override {
    if (!loaded_) {
      Say("rewarded video " + unit_ + " is not loaded; nothing shown");
      return;
    }
    loaded_ = false;
    Say("rewarded video " + unit_ + " shown");
    // The stage owns this object, so the panel's answer can always reach it.
    stage_.OpenFullScreen("HouseRewarded", "Shiftlight house ad\nwatch to the end for a reward", true,
                          [this](ShowResult result) {
                            Say("rewarded video " + unit_ + " " + ToString(result));
                            // Only a video watched to the end pays. onAdClosed follows for every
                            // result, after the reward, so a listener to the closing can already
                            // know whether there was one.
                            if (result == ShowResult::Finished)
                              onAdRewarded.Invoke(Reward{stage_.config.rewardType, stage_.config.rewardAmount});
                            onAdClosed.Invoke();
                          });
    // These two fire inside Show() with the panel already open; the reward and closing events wait
    // for the panel's answer.
    onAdOpening.Invoke();
    onAdStarted.Invoke();
  }

 private:
  HouseStage& stage_;
  std::string unit_;
  bool loaded_ = false;
  unsigned generation_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

class HouseMobileAds final : public MobileAdsClient {
 public:
  explicit HouseMobileAds(HouseStage& stage) : stage_(stage), rewarded_(stage) {}

  void Initialize(std::string_view appId) override {
    // Starting the client only affects this log line; loads do not depend on it.
    Say(std::string(initialized_ ? "phone-style client already started; app " : "phone-style client started for app ") +
        std::string(appId));
    initialized_ = true;
  }

  std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override {
    return std::make_unique<HouseInterstitial>(stage_, std::string(adUnitId));
  }

  std::unique_ptr<BannerView> CreateBannerView(std::string_view adUnitId, AdSize size, AdPosition position) override {
    return std::make_unique<HouseBanner>(stage_, std::string(adUnitId), size, position);
  }

  RewardedVideoAd& RewardedVideo() override { return rewarded_; }

 private:
  HouseStage& stage_;
  HouseRewardedVideo rewarded_;
  bool initialized_ = false;
};

// ---------------------------------------------------------------- engine ad service

class HouseEngineService final : public EngineAdService {
 public:
  explicit HouseEngineService(HouseStage& stage) : stage_(stage) {}

  bool IsInitialized() const override { return initialized_; }

  void Initialize(std::string_view gameId, bool testMode) override {
    if (initialized_) {
      Say("engine ad service already started");
      return;
    }
    initialized_ = true;
    Say("engine ad service started for game " + std::string(gameId) + (testMode ? " (test mode)" : ""));
    Load(std::string(kDefaultPlacement));
    for (const std::string& p : stage_.config.enginePlacements) Load(p);
  }

  bool IsReady(std::string_view placementId) const override {
    if (!initialized_) return false;
    // find() adds no entry for an unknown placement, which simply counts as not ready. std::less<>
    // allows the lookup by string_view without building a string.
    const auto it = placements_.find(placementId);
    return it != placements_.end() && it->second.ready;
  }

  void Show(std::string_view placementId, ShowOptions options) override {
    auto callback = std::move(options.resultCallback);
    // Copied because the callbacks below run after this call, when the caller's string_view may no
    // longer be valid.
    const std::string name(placementId);
    if (!IsReady(name)) {
      Say("engine " + Quoted(name) + " is not ready; nothing shown");
      // Results always arrive after the call returns, as they do from a real service.
      if (callback) stage_.After(0, alive_, [callback] { callback(ShowResult::Failed); });
      return;
    }
    // Taken before the panel opens, so the same ad cannot be shown twice.
    placements_[name].ready = false;
    Say("engine " + Quoted(name) + " shown");
    // Any named placement gets the panel with a countdown and a skip button; the default one gets
    // the plain panel, whose close button reports Finished.
    const bool rewarded = name != kDefaultPlacement;
    stage_.OpenFullScreen(rewarded ? "HouseRewarded" : "HouseInterstitial", "Shiftlight house ad\nengine service",
                          rewarded, [this, name, callback](ShowResult result) {
                            Say("engine " + Quoted(name) + " " + ToString(result));
                            // Comes before the callback, which therefore already finds the
                            // placement not ready. If it calls Show() for the same placement at
                            // once, it gets Failed on a later tick.
                            Load(name);  // the service fetches the next ad for the placement by itself
                            if (callback) callback(result);
                          });
  }

 private:
  struct Placement {
    bool ready = false;
    unsigned generation = 0;
  };

  void Load(const std::string& name) {
    Placement& p = placements_[name];
    p.ready = false;
    // Counted per placement, so reloading one leaves the pending loads of the others valid.
    const unsigned generation = ++p.generation;
    // With this setting no task is queued at all, so the placement stays not ready until another
    // Load() finds the setting off.
    if (stage_.config.failEngineAds) {
      Say("engine " + Quoted(name) + " has no ad (no fill)");
      return;
    }
    stage_.After(stage_.config.loadDelaySeconds, alive_, [this, name, generation] {
      Placement& q = placements_[name];
      if (q.generation != generation) return;
      q.ready = true;
      Say("engine " + Quoted(name) + " ready");
    });
  }

  HouseStage& stage_;
  bool initialized_ = false;
  std::map<std::string, Placement, std::less<>> placements_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace

// ---------------------------------------------------------------- stage implementation

namespace detail {

HouseStage::HouseStage(Engine& e, HouseAdConfig c) : engine(e), config(std::move(c)) {
  // Both clients take a reference to a stage still under construction. That works because their
  // constructors only store it; using the stage there would reach it before it is complete.
  mobile = std::make_unique<HouseMobileAds>(*this);
  service = std::make_unique<HouseEngineService>(*this);
}

HouseStage::~HouseStage() = default;

void HouseStage::After(double seconds, std::weak_ptr<const void> owner, std::function<void()> run) {
  // A negative, infinite or NaN delay becomes 0. Even then the task is only queued: it runs in a
  // Tick(), never inside this call.
  const double delay = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
  tasks.push_back({engine.Time().unscaledTime + delay, nextOrder++, std::move(owner), std::move(run)});
}

GameObject& HouseStage::CanvasRoot() {
  GameObject* root = canvas.Get();
  // Built on first use and again if something has destroyed it. It is kept across scene loads, so
  // a panel or banner does not vanish with the scene it was opened in.
  if (!root || root->IsDestroyPending()) {
    root = engine.CreateObject(HouseAds::kCanvasName);
    root->AddComponent<Canvas>()->sortOrder = config.sortOrder;
    engine.DontDestroyOnLoad(root);
    canvas = root;
  }
  return *root;
}

void HouseStage::OpenFullScreen(const char* name, std::string title, bool rewarded,
                                std::function<void(ShowResult)> done) {
  const std::uint64_t id = ++nextSession;
  GameObject* panel = FullScreen(engine, name, CanvasRoot());
  panel->AddComponent<Image>()->color = kPanelColour;
  // Like a phone's full-screen ad, it takes every key and click and holds the game still under it.
  panel->AddComponent<Modal>();
  // Only the first panel saves the scale. With the game at 1, the first saves 1 and sets 0; a
  // second one saving again would store that 0, and the game would stay frozen after the last
  // close.
  if (sessions.empty()) {
    heldTimeScale = engine.TimeScale();
    engine.SetTimeScale(0);
  }
  Label(engine, *panel, "Title", std::move(title), 36);
  // endsAt is filled in for both kinds of panel but read only where there is a countdown. A
  // negative length counts as 0, so the reward is ready at once.
  Session s{id,
            panel,
            nullptr,
            nullptr,
            engine.Time().unscaledTime + std::max(0.0f, config.rewardedSeconds),
            std::move(done)};
  if (rewarded) {
    GameObject* countdown =
        Element(engine, "Countdown", *panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 60}, {0, -80});
    Text* text = countdown->AddComponent<Text>();
    text->fontSize = 32;
    Button* skip = MakeButton(engine, *panel, "Skip", "skip", Key::S, {0, 0}, {24, 24});
    Button* finish = MakeButton(engine, *panel, "Finished", "finished", Key::F, {1, 0}, {-24, 24});
    // The listeners carry the id, not a pointer to the session, because entries move when the
    // vector grows or shrinks. A late click finds no such id and does nothing.
    skip->onClick.AddListener([this, id] { End(id, ShowResult::Skipped); });
    finish->onClick.AddListener([this, id] { End(id, ShowResult::Finished); });
    s.countdown = text;
    s.finish = finish;
  } else {
    Button* close = MakeButton(engine, *panel, "Close", "close", Key::X, {1, 1}, {-24, -24});
    // The plain panel has one way out and no skipped result.
    close->onClick.AddListener([this, id] { End(id, ShowResult::Finished); });
  }
  UpdateCountdown(s, engine.Time().unscaledTime);  // right from the first frame
  sessions.push_back(std::move(s));
}

void HouseStage::UpdateCountdown(Session& s, double now) {
  Text* text = s.countdown.Get();
  // Plain panels have no countdown and leave here.
  if (!text) return;
  const double left = s.endsAt - now;
  const bool ready = left <= kTimeSlack;
  // Rounded up, so the text never reads 0 while the button is still blocked: with 2.7 s left it
  // says 3, with 0.2 s left it says 1.
  text->text = ready ? std::string("Reward ready") : "Reward in " + std::to_string(static_cast<int>(std::ceil(left)));
  if (Button* finish = s.finish.Get()) finish->interactable = ready;
}

void HouseStage::End(std::uint64_t id, ShowResult result) {
  const auto it = std::find_if(sessions.begin(), sessions.end(), [id](const Session& s) { return s.id == id; });
  if (it == sessions.end()) return;  // already answered
  // Moved out and erased before the callback runs, because `done` may open another panel and
  // change the vector. It also means that each session answers once.
  Session s = std::move(*it);
  sessions.erase(it);
  if (GameObject* panel = s.panel.Get()) engine.Destroy(panel);
  // While another panel is open the game stays stopped. Restoring before the callback also lets a
  // panel opened from it save the game's real scale instead of 0.
  if (sessions.empty()) engine.SetTimeScale(heldTimeScale);  // before the answer, which may change it
  if (s.done) s.done(result);
}

// Steps in a fixed order: remove abandoned overlays, run due tasks, hold game time at 0 again,
// then refresh or fail the sessions. Tasks come before the time scale check, so a change they make
// is caught in the same tick.
void HouseStage::Tick() {
  for (Ref<GameObject>& o : orphans)
    if (GameObject* g = o.Get()) engine.Destroy(g);
  orphans.clear();

  // Due loads, in the order they fall due. Taken out first: a task may schedule more.
  const double now = engine.Time().unscaledTime;
  std::vector<Task> due;
  for (auto it = tasks.begin(); it != tasks.end();) {
    // With the slack, a task due at 2.0 runs in a frame whose clock reads 1.9999995 instead of
    // waiting one frame more.
    if (it->due <= now + kTimeSlack) {
      due.push_back(std::move(*it));
      it = tasks.erase(it);
    } else {
      ++it;
    }
  }
  // After a long frame several tasks may be due together. One due at 4.0 then runs before one due
  // at 5.0, even if it was queued later.
  std::stable_sort(due.begin(), due.end(),
                   [](const Task& a, const Task& b) { return a.due < b.due || (a.due == b.due && a.order < b.order); });
  // Checked right before each run, since an earlier task in this list may have destroyed the owner
  // of a later one.
  for (Task& t : due)
    if (!t.owner.expired()) t.run();

  // The game set its own time scale under the panel (a scene it loaded): that is the one to go back to.
  if (!sessions.empty() && engine.TimeScale() != 0) {
    // If the game sets 0.5 under an open panel, 0.5 becomes the scale to restore and time stops
    // again.
    heldTimeScale = engine.TimeScale();
    engine.SetTimeScale(0);
  }

  // Ids are collected first and ended after the loop, because End() erases from the vector being
  // walked and its callback may add to it.
  std::vector<std::uint64_t> vanished;
  for (Session& s : sessions) {
    GameObject* panel = s.panel.Get();
    if (!panel || panel->IsDestroyPending()) {
      vanished.push_back(s.id);
      continue;
    }
    UpdateCountdown(s, now);
  }
  for (std::uint64_t id : vanished) End(id, ShowResult::Failed);
}

}  // namespace detail

// ---------------------------------------------------------------- HouseAds

HouseAds::HouseAds(Engine& engine, HouseAdConfig config)
    : stage_(std::make_unique<detail::HouseStage>(engine, std::move(config))) {}

// Defined here because destroying stage_ needs the complete HouseStage, which only this source
// file has.
HouseAds::~HouseAds() = default;

// The stage owns both clients, so the references handed out here and below are good only as long
// as this HouseAds.
MobileAdsClient& HouseAds::Mobile() { return *stage_->mobile; }

EngineAdService& HouseAds::Service() { return *stage_->service; }

const HouseAdConfig& HouseAds::Config() const { return stage_->config; }

// The stage has no other clock: loads, countdowns and the removal of abandoned overlays all wait
// for this call.
void HouseAds::AfterUpdate() { stage_->Tick(); }

AdClients& InstallHouseAds(Engine& engine, HouseAdConfig config) {
  // Goes in first, because AdClients stores only references to the clients that this system owns.
  // As an engine system it also lives as long as the engine, which AdClients requires.
  HouseAds& house = engine.AddSystem<HouseAds>(engine, std::move(config));
  return engine.AddSystem<AdClients>(house.Mobile(), house.Service());
}

}  // namespace sl::ads
