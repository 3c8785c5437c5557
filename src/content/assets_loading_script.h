#pragma once
// The loading scene's content check: fetches the content server's manifest, takes the race
// content bundle from the cache when the announced hash is cached, downloads it otherwise, falls
// back to the cached bundle while offline, and then moves on with the final progress bar.
//
//   auto* s = obj->AddComponent<AssetsLoadingScript>();
//   s->ShowText = status; s->FillBar = bar; s->percentage = percent; s->Instructions = tips;
//   s->http = &http; s->cache = &cache; s->serverUrl = settings.contentServer;
//   s->takeContent = [](const Bundle& b) { return UseIfValid(b); };   // the range-checked loaders
//   // Start() runs LoadDLCFromCache on the first frame.
//
// Safety: a downloaded bundle is checked against the manifest's hash before it is cached or used,
// a cached one again when read (BundleCache); a mismatch, a failed or cut-short transfer or one
// over `maxBundleBytes` is dropped with a debug line and ends the attempt like an offline failure
// (the no-internet message, a new attempt 2 s later). A bundle that `takeContent` refuses ends it
// the same way. A new attempt while one runs is ignored.
//
// With no server (an empty `serverUrl` or no `http`) the attempt takes the offline path at once.
// The stored "AssetBundleHash" empty (a fresh install) names the built-in bundle while offline.
// Main thread only; the transfers are polled once per frame.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/bundle.h"
#include "content/bundle_cache.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "platform/net/http.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace game::content {

struct APPCONSTANTS {
  static inline const std::string AS_BUNDLE_STRING = "AssetBundles";
  static inline const std::string AS_BUNDLE_NAME = "gameplay";
  static inline const std::string AS_BUNDLE_VERSION_FILE_NAME = "Version.txt";
  static inline const std::string AS_BUNDLE_HASH = "AssetBundleHash";
  static inline const std::string NO_INTERNET_CONNECTION_MSG =
      "UNABLE TO CONNECT TO INTERNET. CHECK YOUR INTERNET FOR DOWNLOADING GAME ASSETS.";
  static inline const std::string DOWNLOADING_GAME_ASSETS_MSG_NEW_AS_BUNDLE =
      "A NEW VERSION IS AVAILABLE, DOWNLOADING.";
};

class AssetsLoadingScript : public sl::Component {
 public:
  // Set per scene.
  sl::Ref<sl::Text> ShowText;             ///< status line
  sl::Ref<sl::Slider> FillBar;            ///< progress, 0..1
  sl::Ref<sl::Text> percentage;           ///< "N%"
  std::vector<std::string> Instructions;  ///< tips; only the count paces the final bar (at least one)
  std::string nextScene = "Menu";         ///< loaded after the final bar starts

  // Set by the scene builder from the application.
  sl::net::Http* http = nullptr;  ///< may be null: no server
  BundleCache* cache = nullptr;   ///< required
  std::string serverUrl;          ///< SERVER_URL; empty: no server. Ends in "/".
  std::size_t maxBundleBytes = 16u << 20;
  /// Applies a checked bundle's content; false refuses it (the attempt fails).
  std::function<bool(const Bundle&)> takeContent;

  // Run-time state.
  float incrementvalue = 0;
  std::vector<std::string> sceneNames;  ///< the entries of the taken bundle
  /// The bundle taken last; kept for the rest of the run, dropped when the next attempt starts.
  static inline std::shared_ptr<const Bundle> assetBundle;

  void Start() override;
  void OnDestroy() override;

  /// Starts an attempt (ignored, with a debug line, while one runs).
  void LoadDLCButton();
  void DisableInternetPanel() { LoadDLCButton(); }
  void StartDisclaimer();
  void StartLoading();
  bool AttemptRunning() const { return running_; }

 private:
  sl::Sequence LoadDLCFromCache();
  sl::Sequence Start_Disclaimer();
  sl::Sequence WaitForChange();
  /// Parses and applies `bytes`; false when they are refused.
  bool TakeBundle(const std::string& bytes);
  /// The no-internet message and a new attempt in 2 s.
  void FailAttempt();
  void SetProgress(float fill);
  std::string StoredHashText() const;

  bool running_ = false;
  double reachabilityKnownAt_ = 0;  ///< real time from which an unreachable server counts as offline
};

}  // namespace game::content
