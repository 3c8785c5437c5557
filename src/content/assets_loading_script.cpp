/*
 * Obtains the race content in one attempt at a time and then leaves for the next scene.
 * LoadDLCButton starts LoadDLCFromCache, which ends in TakeBundle when a bundle is accepted and in
 * FailAttempt otherwise; FailAttempt schedules the next try through DisableInternetPanel, back to
 * LoadDLCButton. TakeBundle publishes the bundle and starts Start_Disclaimer, which leads to
 * StartLoading, the final bar and the scene load. Both endings clear `running_`, so a new exit
 * path must pass through one of them or later attempts stay blocked.
 */
#include "content/assets_loading_script.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/store.h"

namespace game::content {

namespace {
// A real reachability check answers some time after it starts and reads false until then; the
// first attempt gives it this long before it counts the server as gone.
constexpr double kReachabilityGraceSeconds = 1.0;
constexpr float kRetrySeconds = 2.0f;
}  // namespace

void AssetsLoadingScript::Start() {
  if (http && !serverUrl.empty()) http->WatchReachability(serverUrl);
  reachabilityKnownAt_ = GetEngine().Time().unscaledTime + kReachabilityGraceSeconds;
  LoadDLCButton();
}

void AssetsLoadingScript::OnDestroy() {
  if (http && !serverUrl.empty()) http->WatchReachability({});
}

void AssetsLoadingScript::LoadDLCButton() {
  if (running_) {
    sl::debug::Log("LoadDLCFromCache: an attempt is running; this one is ignored");
    return;
  }
  // Set before the sequence starts: an attempt that finished at once would clear the flag, and
  // setting it afterwards would leave it stuck.
  running_ = true;
  StartSequence("LoadDLCFromCache", LoadDLCFromCache());
}

std::string AssetsLoadingScript::StoredHashText() const {
  const sl::Store* store = GetEngine().GetStore();
  return store ? store->GetString(APPCONSTANTS::AS_BUNDLE_HASH, "") : std::string();
}

// The text follows the value read back from the bar, so the two agree even if the slider adjusts
// what it is given; without a bar the argument is used. 0.256 shows as 26%.
void AssetsLoadingScript::SetProgress(float fill) {
  if (FillBar) {
    FillBar->SetValue(fill);
    fill = FillBar->Value();
  }
  if (percentage) percentage->text = std::to_string(std::lround(fill * 100.0f)) + "%";
}

// `running_` clears at once, not after the delay, so LoadDLCButton can start an attempt sooner;
// the delayed call is ignored if that one is still running.
void AssetsLoadingScript::FailAttempt() {
  if (ShowText) ShowText->text = APPCONSTANTS::NO_INTERNET_CONNECTION_MSG;
  Invoke("DisableInternetPanel", kRetrySeconds, [this] { DisableInternetPanel(); });
  running_ = false;
}

// Nothing is published until both parsing and `takeContent` succeed, so a refusal leaves
// `assetBundle` and `sceneNames` as they were. With no `takeContent` set, parsing alone decides.
// On false `running_` is still set, and the caller must call FailAttempt.
bool AssetsLoadingScript::TakeBundle(const std::string& bytes) {
  auto bundle = std::make_shared<Bundle>();
  try {
    *bundle = ParseBundle(bytes);
  } catch (const BundleError& e) {
    sl::debug::Log(std::string("content: ") + e.what() + "; bundle refused");
    return false;
  }
  if (takeContent && !takeContent(*bundle)) {
    sl::debug::Log("content: the bundle's race content failed its checks; bundle refused");
    return false;
  }
  assetBundle = bundle;
  for (const auto& [name, text] : bundle->entries) sceneNames.push_back(name);
  running_ = false;
  StartSequence("Start_Disclaimer", Start_Disclaimer());
  return true;
}

sl::Sequence AssetsLoadingScript::LoadDLCFromCache() {
  sceneNames.clear();
  assetBundle.reset();
  const bool haveServer = http != nullptr && !serverUrl.empty();
  const std::string bundleUrl = serverUrl + APPCONSTANTS::AS_BUNDLE_NAME;
  // Reads `http`, so it may be called only when there is a server. Started at 10.0 s, an
  // unreachable server counts as offline from 11.0 s.
  auto offline = [&] { return !http->Reachable() && GetEngine().Time().unscaledTime >= reachabilityKnownAt_; };

  std::shared_ptr<const sl::net::Transfer> manifestGet;
  if (haveServer) manifestGet = http->Get(serverUrl + APPCONSTANTS::AS_BUNDLE_STRING, {.maxBytes = kMaxManifestBytes});
  // The loop is left downwards only with a manifest that arrived. Waiting goes round once per
  // frame; no server, a failed transfer or being offline takes the fallback below, which always
  // ends the attempt. Testing `haveServer` first keeps the null `manifestGet` from being used.
  while (!haveServer || !manifestGet->IsDone() || manifestGet->Failed()) {
    const bool failed = haveServer && manifestGet->IsDone();
    if (haveServer && !failed && !offline()) {
      co_await sl::NextFrame();
      continue;
    }
    if (failed) sl::debug::Log("content: the manifest did not arrive: " + manifestGet->Error());
    // Offline: the bundle cached for the stored hash; a fresh install's empty hash names the
    // shipped bundle.
    const std::string stored = StoredHashText();
    std::optional<Hash128> hash = stored.empty() && cache->HasBuiltIn() ? cache->BuiltInHash() : Hash128::Parse(stored);
    if (hash)
      if (auto bytes = cache->Load(bundleUrl, *hash); bytes && TakeBundle(*bytes)) co_return;
    FailAttempt();
    co_return;
  }

  Manifest manifest;
  // A malformed manifest is only logged here: `manifest` stays empty, so the lookup below finds
  // nothing and fails the attempt.
  try {
    manifest = ParseManifest(manifestGet->Body());
  } catch (const BundleError& e) {
    sl::debug::Log(std::string("content: ") + e.what());
  }
  manifestGet.reset();
  const auto entry = manifest.find(APPCONSTANTS::AS_BUNDLE_NAME);
  if (entry == manifest.end()) {
    sl::debug::Log("content: the manifest announces no \"" + APPCONSTANTS::AS_BUNDLE_NAME + "\" bundle");
    FailAttempt();
    co_return;
  }
  const Hash128 announced = entry->second;

  if (Hash128::Parse(StoredHashText()) != announced) {
    if (ShowText) ShowText->text = APPCONSTANTS::DOWNLOADING_GAME_ASSETS_MSG_NEW_AS_BUNDLE;
    auto version = http->Get(serverUrl + APPCONSTANTS::AS_BUNDLE_VERSION_FILE_NAME, {.maxBytes = 64u << 10});
    while (!version->IsDone()) co_await sl::NextFrame();
    // A failed version request does not end the attempt.
    if (version->Failed()) sl::debug::Log(version->Error());
  }

  sl::debug::Log("Updating Final");
  // The cache decides whether to download, not the stored hash: an unchanged hash whose file is
  // gone is fetched again, and a new hash that names the built-in bundle needs no transfer.
  std::optional<std::string> cached = cache->Load(bundleUrl, announced);
  std::shared_ptr<const sl::net::Transfer> bundleGet;
  if (!cached) bundleGet = http->Get(bundleUrl, {.maxBytes = maxBundleBytes});
  if (sl::Store* store = GetEngine().GetStore()) store->SetString(APPCONSTANTS::AS_BUNDLE_HASH, announced.ToText());

  if (cached) {
    if (!TakeBundle(*cached)) FailAttempt();
    co_return;
  }
  while (!bundleGet->IsDone()) {
    SetProgress(bundleGet->Progress());
    if (offline()) {
      FailAttempt();
      co_return;
    }
    co_await sl::NextFrame();
  }
  const std::string& body = bundleGet->Body();
  std::string problem;
  // The transfer error comes first, since a failed body is not worth checking; the size test
  // precedes hashing, so an oversized body is never hashed.
  if (bundleGet->Failed())
    problem = "the download failed: " + bundleGet->Error();
  else if (body.size() > maxBundleBytes)
    problem = std::to_string(body.size()) + " bytes is over the limit of " + std::to_string(maxBundleBytes);
  else if (ContentHash(body) != announced)
    problem = "it does not match the manifest's hash " + announced.ToText();
  if (!problem.empty()) {
    sl::debug::Log("content: " + bundleUrl + " discarded: " + problem);
    FailAttempt();
    co_return;
  }
  SetProgress(1);
  // Copied before the transfer is released, because `body` may refer into it.
  const std::string bytes = body;
  bundleGet.reset();
  if (!TakeBundle(bytes)) {
    FailAttempt();
    co_return;
  }
  // Stored only after the content was accepted, so a refused download is not kept. The result is
  // ignored: the content is already in use, and a failed write leaves no new file.
  cache->Store(bundleUrl, announced, bytes);
}

sl::Sequence AssetsLoadingScript::Start_Disclaimer() {
  co_await sl::Wait(1);
  StartLoading();
  co_await sl::Wait(5);
}

void AssetsLoadingScript::StartLoading() {
  SetProgress(0);
  // Each tip is worth 20 ticks of 0.1 s, or 2 s: five tips give 1 / (5 × 20) = 0.01 per tick, a
  // full bar in 10 s. The minimum of one avoids dividing by zero when there are no tips.
  incrementvalue = 1.0f / (static_cast<float>(std::max<std::size_t>(Instructions.size(), 1)) * 20.0f);
  StartSequence("waitforchange", WaitForChange());
  // The bar itself holds the running total: each tick reads it and adds one step. WaitForChange
  // does not look at it, so the scene load does not depend on a full bar.
  InvokeRepeating("barset", 0.1f, 0.1f, [this] {
    const float fill = (FillBar ? FillBar->Value() : 0.0f) + incrementvalue;
    SetProgress(fill);
  });
}

sl::Sequence AssetsLoadingScript::WaitForChange() {
  co_await sl::Wait(0);
  GetEngine().LoadScene(nextScene);
}

}  // namespace game::content
