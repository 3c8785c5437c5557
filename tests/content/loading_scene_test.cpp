// The loading scene against a web client of the test's own: files in memory, transfers the test
// finishes by hand where it steps their progress, failures and reachability on request.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/assets_loading_script.h"
#include "content/bundle.h"
#include "platform/core/headless.h"
#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "race/game_manager.h"
#include "scenes/loading_scene.h"
#include "scenes/scenes.h"
#include "support/temp_dir.h"

namespace game {
namespace {

using content::APPCONSTANTS;
using content::AssetsLoadingScript;
using content::ContentHash;

constexpr const char* kServer = "https://content.test/3d/Kelvarun/";

// A transfer whose state the test writes directly. The loading script holds the same object as
// const and can only poll it.
struct FakeTransfer : sl::net::Transfer {
  bool done = false, failed = false;
  float progress = 0;
  int status = 0;
  std::string error, body;
  bool IsDone() const override { return done; }
  // A finished transfer reports full progress whatever the test last set.
  float Progress() const override { return done ? 1.0f : progress; }
  bool Failed() const override { return failed; }
  std::string Error() const override { return error; }
  int Status() const override { return status; }
  const std::string& Body() const override { return body; }
  // A failure also counts as done, so code that waits for the end does not wait for ever.
  void Fail(std::string why) {
    done = failed = true;
    error = std::move(why);
  }
};

class FakeHttp : public sl::net::Http {
 public:
  struct File {
    std::string body;
    int status = 200;
    bool byHand = false;  ///< stays running until the test finishes it
  };
  // A name that is missing here is answered with a 404.
  std::map<std::string, File> files;  ///< by file name under kServer
  std::vector<std::string> requests;  ///< file names, in order
  // The newest transfer for each name; a retry replaces the entry, while the script may still hold
  // the older one.
  std::map<std::string, std::shared_ptr<FakeTransfer>> last;
  bool reachable = true;
  bool honourLimits = true;  ///< false: deliver oversized bodies anyway (a client that does not check)
  std::string watched;

  std::shared_ptr<const sl::net::Transfer> Get(std::string url, sl::net::Limits limits) override {
    // Addresses are expected to begin with kServer, and what follows is taken as the file name.
    const std::string name = url.substr(std::string(kServer).size());
    // Requests are noted before reachability is looked at, so attempts made offline are counted
    // too.
    requests.push_back(name);
    auto t = std::make_shared<FakeTransfer>();
    last[name] = t;
    auto f = files.find(name);
    if (!reachable)
      t->Fail("could not connect");
    else if (f == files.end())
      Answer(*t, {.body = {}, .status = 404, .byHand = false}, limits);
    else if (!f->second.byHand)
      Answer(*t, f->second, limits);
    // Unless the file is marked byHand, the transfer is already finished or failed when it is
    // returned, so a whole attempt can run through in very few frames.
    return t;
  }
  void WatchReachability(std::string url) override { watched = std::move(url); }
  bool Reachable() const override { return reachable; }

  // Completes the latest transfer of a file with whatever the files map holds now, not what it
  // held at the request.
  void Finish(const std::string& name, sl::net::Limits limits = {}) { Answer(*last.at(name), files.at(name), limits); }
  int Count(const std::string& name) const {
    return static_cast<int>(std::count(requests.begin(), requests.end(), name));
  }

 private:
  void Answer(FakeTransfer& t, const File& f, sl::net::Limits limits) const {
    t.status = f.status;
    if (f.status != 200) return t.Fail("HTTP " + std::to_string(f.status));
    // A limit of zero means no limit. With honourLimits off the oversized body is delivered, which
    // leaves the refusal to the code under test.
    if (honourLimits && limits.maxBytes && f.body.size() > limits.maxBytes) return t.Fail("too large");
    t.body = f.body;
    t.done = true;
  }
};

std::string ShippedBundle() { return content::WriteBundle(PackContent(SL_ASSET_DIR)); }

/// The shipped content with level 1's rival renamed: what a server update brings.
std::string UpdatedBundle(const std::string& rival = "Nova Quill") {
  content::Bundle b = PackContent(SL_ASSET_DIR);
  // Searches from the start after each replacement until the name is gone, so the new rival must
  // not contain the old name or the loop would not end.
  for (auto& [name, text] : b.entries)
    if (name == kLevelsEntry)
      for (std::size_t at; (at = text.find("Dex Marlow")) != std::string::npos;) text.replace(at, 10, rival);
  return content::WriteBundle(b);
}

// The hash is taken from the bundle given, so serving other bytes under this manifest makes a
// mismatch.
std::string ManifestFor(const std::string& bundle) {
  return content::WriteManifest({{APPCONSTANTS::AS_BUNDLE_NAME, ContentHash(bundle)}});
}

/// One run of the loading scene; "Menu" is a marker scene unless `wholeGame`.
struct LoadingWorld {
  // The directory, the store and the web client are declared before the runtime, and so outlive
  // it. The engine and the delivery keep plain pointers to the last two.
  sl::testing::TempDir dir;
  sl::MemoryStore store;
  FakeHttp http;
  // Mutable so that the const helpers below can ask it for the engine.
  mutable sl::HeadlessRuntime run;
  std::shared_ptr<ContentHolder> holder;
  std::shared_ptr<ContentDelivery> delivery = std::make_shared<ContentDelivery>();
  std::string shipped = ShippedBundle();

  explicit LoadingWorld(std::string server = kServer, bool wholeGame = false) {
    sl::debug::SetEchoToStderr(false);
    sl::Engine& e = run.GetEngine();
    e.SetStore(&store);
    auto content = std::make_shared<const GameplayContent>(GameplayContent::Load(SL_ASSET_DIR));
    if (wholeGame) {
      holder = RegisterScenes(e, content);
    } else {
      holder = std::make_shared<ContentHolder>(ContentHolder{content});
      // A marker in place of the real menu is enough to see that the scene changed.
      e.RegisterScene(kMenuScene, kMenuBuildIndex, [](sl::Engine& en) { en.CreateObject("MenuMarker"); });
    }
    delivery->http = &http;
    delivery->serverUrl = std::move(server);
    delivery->cache = std::make_shared<content::BundleCache>(dir / "bundles", 1 << 20);
    // With the shipped bundle built in, its hash is found in the cache even though nothing was
    // stored on disk.
    delivery->cache->SetBuiltIn(shipped);
    RegisterLoadingScene(e, holder, delivery);
  }
  void Open() {
    run.GetEngine().LoadScene(kLoadingScene);
    run.RunFrames(1);  // the scene is built
    run.RunFrames(1);  // its first frame: Start
  }
  AssetsLoadingScript* Script() const { return run.GetEngine().FindObjectOfType<AssetsLoadingScript>(); }
  std::string Status() const { return Script()->ShowText->text; }
  std::string Scene() const { return run.GetEngine().ActiveSceneName(); }
  // Level 1's rival tells which content is in force: Dex Marlow for the shipped bundle, Nova Quill
  // for the update.
  std::string Rival() const { return holder->current->levels->Level(1)->rival; }
  // Puts up a manifest, bundle and version file that agree with each other. Tests for failures
  // change one of them afterwards; byHand holds back the bundle alone.
  void Serve(const std::string& bundle, bool byHand = false) {
    http.files[APPCONSTANTS::AS_BUNDLE_STRING] = {ManifestFor(bundle)};
    http.files[APPCONSTANTS::AS_BUNDLE_NAME] = {bundle, 200, byHand};
    http.files[APPCONSTANTS::AS_BUNDLE_VERSION_FILE_NAME] = {"v\n"};
  }
};

TEST(LoadingScene, OnlineWithTheStoredHashCurrentTakesTheCachedBundleQuietly) {
  LoadingWorld w;
  const std::string update = UpdatedBundle();
  w.Serve(update);
  // The stored hash, the cached bytes and the manifest all name the same update, so nothing has to
  // be downloaded.
  w.store.SetString("AssetBundleHash", ContentHash(update).ToText());
  ASSERT_TRUE(w.delivery->cache->Store(std::string(kServer) + "gameplay", ContentHash(update), update));
  w.Open();
  EXPECT_EQ(w.Status(), "");
  EXPECT_EQ(w.http.requests, std::vector<std::string>{"AssetBundles"}) << "no Version.txt, the bundle from the cache";
  EXPECT_EQ(w.Rival(), "Nova Quill");
  // Two checks, at about 0.9 s and 1.1 s, bracket the one-second delay before the scene changes.
  w.run.RunSeconds(0.9);
  EXPECT_EQ(w.Scene(), kLoadingScene);
  w.run.RunSeconds(0.2);
  EXPECT_EQ(w.Scene(), kMenuScene) << "the scene change follows about 1 s after the bundle is taken";
}

TEST(LoadingScene, FreshInstallDownloadsWithTheBarFollowingAndStoresTheHashAtTheStart) {
  LoadingWorld w;
  const std::string update = UpdatedBundle();
  // The bundle's transfer is held open so that the states during a download can be looked at one
  // by one.
  w.Serve(update, /*byHand=*/true);
  sl::debug::LogCapture log;
  w.Open();
  w.run.RunFrames(2);
  EXPECT_EQ(w.Status(), "A NEW VERSION IS AVAILABLE, DOWNLOADING.");
  EXPECT_EQ(w.http.requests, (std::vector<std::string>{"AssetBundles", "Version.txt", "gameplay"}));
  EXPECT_TRUE(log.Contains("Updating Final"));
  // Since the hash is written this early, a download that breaks off leaves a stored hash with no
  // cached bundle behind it.
  EXPECT_EQ(w.store.GetString("AssetBundleHash"), ContentHash(update).ToText()) << "written as the download starts";
  // The label is rounded but the bar is not: at 0.996 the text already reads 100% while the bar
  // stands at 0.996.
  for (float p : {0.25f, 0.4f, 0.996f}) {
    w.http.last["gameplay"]->progress = p;
    w.run.RunFrames(1);
    EXPECT_FLOAT_EQ(w.Script()->FillBar->Value(), p);
    EXPECT_EQ(w.Script()->percentage->text, std::to_string(std::lround(p * 100)) + "%");
  }
  EXPECT_EQ(w.Rival(), "Dex Marlow") << "nothing replaced before the download is done";
  w.http.Finish("gameplay");
  w.run.RunFrames(1);
  EXPECT_EQ(w.Rival(), "Nova Quill");
  // The downloaded bytes are also in the cache, under the bundle's full address and its hash.
  EXPECT_EQ(w.delivery->cache->Load(std::string(kServer) + "gameplay", ContentHash(update)), update);
}

TEST(LoadingScene, OfflineTakesTheBundleCachedForTheStoredHashAtOnce) {
  struct Case {
    const char* what;
    // With no hash stored, the script falls back on the shipped bundle.
    bool storeUpdate;  ///< the stored hash names the update (cached), or is empty (a fresh install)
  } cases[] = {{"an update cached earlier", true}, {"a fresh install: the shipped bundle", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadingWorld w;
    const std::string update = UpdatedBundle();
    if (c.storeUpdate) {
      w.store.SetString("AssetBundleHash", ContentHash(update).ToText());
      ASSERT_TRUE(w.delivery->cache->Store(std::string(kServer) + "gameplay", ContentHash(update), update));
    }
    w.http.reachable = false;
    w.Open();
    EXPECT_EQ(w.Status(), "");
    EXPECT_FALSE(w.Script()->sceneNames.empty()) << "taken on the first frame";
    EXPECT_EQ(w.Rival(), c.storeUpdate ? "Nova Quill" : "Dex Marlow");
  }
}

TEST(LoadingScene, WithoutAServerTheShippedBundleIsTakenAtOnce) {
  LoadingWorld w("");
  w.Open();
  EXPECT_TRUE(w.http.requests.empty());
  EXPECT_EQ(w.Status(), "");
  EXPECT_EQ(w.Script()->sceneNames, (std::vector<std::string>{"cars.json", "levels.json"}));
  w.run.RunSeconds(1.1);
  EXPECT_EQ(w.Scene(), kMenuScene);
}

TEST(LoadingScene, OfflineWithoutACachedBundleSaysSoAndTriesAgainEvery2s) {
  LoadingWorld w;
  // This hash belongs to neither a cached file nor the built-in bundle, so there is nothing to
  // fall back on.
  w.store.SetString("AssetBundleHash", ContentHash("an interrupted download").ToText());
  w.http.reachable = false;
  w.Open();
  EXPECT_EQ(w.Status(), "UNABLE TO CONNECT TO INTERNET. CHECK YOUR INTERNET FOR DOWNLOADING GAME ASSETS.");
  EXPECT_EQ(w.http.Count("AssetBundles"), 1);
  // The first attempt was made on opening. Looking at 1.9 s, 2.1 s and 4.1 s after it shows one,
  // two and three requests, so the wait is 2 s and it repeats.
  w.run.RunSeconds(1.9);
  EXPECT_EQ(w.http.Count("AssetBundles"), 1);
  w.run.RunSeconds(0.2);
  EXPECT_EQ(w.http.Count("AssetBundles"), 2);
  w.run.RunSeconds(2.0);
  EXPECT_EQ(w.http.Count("AssetBundles"), 3);
  EXPECT_EQ(w.Scene(), kLoadingScene);
}

TEST(LoadingScene, FiveInstructionsStepTheFinalBarBy1PercentEveryTenthOfASecond) {
  LoadingWorld w("");
  w.Open();
  w.Script()->nextScene = "Nowhere";  // refused by the engine: the scene stays and its bar runs on
  ASSERT_EQ(w.Script()->Instructions.size(), 5u);
  // Just past the one-second delay, when the scene change has been tried and refused and the last
  // bar starts to run.
  w.run.RunSeconds(1.02);
  EXPECT_FLOAT_EQ(w.Script()->incrementvalue, 0.01f);
  // Frames are 1/60 s: a step is due every 6 frames.
  std::vector<std::string> shown;
  std::vector<int> framesBetween;
  int sinceChange = 0;
  // Sixty frames are one second, about ten steps. The frames between changes of the label are
  // recorded along with the texts.
  for (int i = 0; i < 60; ++i) {
    w.run.RunFrames(1);
    ++sinceChange;
    if (shown.empty() || shown.back() != w.Script()->percentage->text) {
      if (!shown.empty()) framesBetween.push_back(sinceChange);
      shown.push_back(w.Script()->percentage->text);
      sinceChange = 0;
    }
  }
  ASSERT_GE(shown.size(), 9u);
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], std::to_string(i) + "%");
  // The first interval is left out because watching may begin in the middle of a step. One frame
  // of tolerance allows for rounding of the frame times.
  for (std::size_t i = 1; i < framesBetween.size(); ++i) EXPECT_NEAR(framesBetween[i], 6, 1) << i;
  // The first text shown is 0%, so the bar is one step behind the number of texts: ten texts mean
  // 0.09.
  EXPECT_NEAR(w.Script()->FillBar->Value(), 0.01f * static_cast<float>(shown.size() - 1), 1e-5f);
}

TEST(LoadingScene, ABadDownloadIsDiscardedAndCountsAsAFailedAttempt) {
  const std::string update = UpdatedBundle();
  struct Case {
    const char* what;
    std::string served;    ///< the gameplay body
    int status;            ///< its HTTP status
    bool honourLimits;     ///< whether the client refuses oversized bodies itself
    std::size_t maxBytes;  ///< the limit setting
    // The log tells which check refused the bundle, as the player sees the same message in every
    // case.
    const char* logFragment;
  } cases[] = {
      {"wrong hash", UpdatedBundle("Someone Else"), 200, true, 1 << 20, "does not match the manifest's hash"},
      {"truncated, not noticed by the client", update.substr(0, update.size() - 7), 200, true, 1 << 20,
       "does not match the manifest's hash"},
      {"a server error", update, 500, true, 1 << 20, "the download failed: HTTP 500"},
      {"oversized, refused by the client", update, 200, true, 1024, "the download failed: too large"},
      {"oversized, delivered by the client", update, 200, false, 1024, "is over the limit of 1024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadingWorld w;
    w.delivery->maxBundleBytes = c.maxBytes;
    w.http.honourLimits = c.honourLimits;
    w.Serve(update);
    // The manifest still names the proper update; only the bytes or the status behind it change.
    w.http.files["gameplay"] = {c.served, c.status};
    sl::debug::LogCapture log;
    w.Open();
    EXPECT_TRUE(log.ContainsFragment(c.logFragment));
    EXPECT_EQ(w.Status(), APPCONSTANTS::NO_INTERNET_CONNECTION_MSG);
    // The shipped content stays in force, and an empty sceneNames shows that no bundle was taken.
    EXPECT_EQ(w.Rival(), "Dex Marlow");
    EXPECT_TRUE(w.Script()->sceneNames.empty());
    // The lookup uses the hash of what was served, so a bad body filed under its own hash would be
    // found as well.
    EXPECT_FALSE(w.delivery->cache->Load(std::string(kServer) + "gameplay", ContentHash(c.served)));
    // The next attempt, 2 s later, gets the right file.
    w.http.files["gameplay"] = {update};
    // The running script has its own copy of the limit, so changing the delivery now would come
    // too late. Without this the two oversized cases would fail again on the retry.
    w.Script()->maxBundleBytes = 1 << 20;
    w.run.RunSeconds(2.05);
    EXPECT_EQ(w.Rival(), "Nova Quill");
  }
}

TEST(LoadingScene, ABundleWhoseLevelsFailTheLoadersChecksIsRefused) {
  LoadingWorld w;
  content::Bundle b = PackContent(SL_ASSET_DIR);
  // The replacement has the same 11 characters in length and leaves valid JSON, so the bundle
  // still parses and only the check of the level's values can refuse it.
  for (auto& [name, text] : b.entries)
    if (name == kLevelsEntry) text.replace(text.find("\"drag\": 0.3"), 11, "\"drag\": 99 ");
  const std::string bad = content::WriteBundle(b);
  // The manifest carries the hash of this very bundle, so the download itself is in order.
  w.Serve(bad);
  sl::debug::LogCapture log;
  w.Open();
  EXPECT_TRUE(log.ContainsFragment("bundle refused"));
  EXPECT_EQ(w.Status(), APPCONSTANTS::NO_INTERNET_CONNECTION_MSG);
  EXPECT_EQ(w.Rival(), "Dex Marlow");
  EXPECT_FALSE(w.delivery->cache->Load(std::string(kServer) + "gameplay", ContentHash(bad))) << "not cached either";
}

TEST(LoadingScene, AnErrorOnVersionTxtIsLoggedAndTheAttemptGoesOn) {
  LoadingWorld w;
  const std::string update = UpdatedBundle();
  w.Serve(update);
  // The version file only feeds the log; the manifest decides what is downloaded, so this failure
  // must not end the attempt.
  w.http.files["Version.txt"].status = 500;
  sl::debug::LogCapture log;
  w.Open();
  EXPECT_TRUE(log.Contains("HTTP 500"));
  EXPECT_EQ(w.Rival(), "Nova Quill");
}

TEST(LoadingScene, TheServerGoneMidDownloadRetriesAfter2sWithTheManifestFirst) {
  LoadingWorld w;
  const std::string update = UpdatedBundle();
  w.Serve(update, /*byHand=*/true);
  w.Open();
  w.run.RunFrames(2);
  // Half done and held there: the transfer itself reports no error, so it is the loss of
  // reachability that must end the attempt.
  w.http.last["gameplay"]->progress = 0.5f;
  w.run.RunSeconds(1.0);  // past the first check's grace
  w.http.reachable = false;
  w.run.RunFrames(1);
  EXPECT_EQ(w.Status(), APPCONSTANTS::NO_INTERNET_CONNECTION_MSG);
  w.http.reachable = true;
  // The next request for the bundle is answered at once, so the second attempt can finish without
  // help. The first transfer is simply left open.
  w.http.files["gameplay"].byHand = false;
  w.run.RunSeconds(1.9);
  // The server is back well before the 2 s are up, yet the retry keeps to its time.
  EXPECT_EQ(w.http.Count("AssetBundles"), 1);
  w.run.RunSeconds(0.2);
  EXPECT_EQ(w.http.Count("AssetBundles"), 2);
  EXPECT_EQ(w.Rival(), "Nova Quill");
}

TEST(LoadingScene, ASecondAttemptWhileOneRunsIsIgnored) {
  LoadingWorld w;
  const std::string update = UpdatedBundle();
  w.Serve(update, /*byHand=*/true);
  w.Open();
  w.run.RunFrames(2);
  sl::debug::LogCapture log;
  // The first attempt is still waiting for its bundle here. A second one running beside it would
  // request the manifest again, which the count below rules out.
  w.Script()->LoadDLCButton();
  EXPECT_TRUE(log.Contains("LoadDLCFromCache: an attempt is running; this one is ignored"));
  // The first attempt must be undisturbed and still take its bundle when the transfer ends.
  w.http.Finish("gameplay");
  w.run.RunFrames(1);
  EXPECT_EQ(w.http.Count("AssetBundles"), 1);
  EXPECT_EQ(w.Rival(), "Nova Quill");
  EXPECT_FALSE(w.Script()->sceneNames.empty());
}

TEST(LoadingScene, ANewBundleChangesWhatTheNextRaceShows) {
  // The real scenes are registered, and they share the content holder that the loading scene
  // updates.
  LoadingWorld w(kServer, /*wholeGame=*/true);
  w.Serve(UpdatedBundle());
  w.Open();
  w.run.RunSeconds(1.2);
  EXPECT_EQ(w.Scene(), kMenuScene);
  StartRaceScene(w.run.GetEngine(), 1);
  w.run.RunFrames(2);
  ASSERT_NE(GameManager::GM.Get(), nullptr);
  // The race reads its opponent from the holder when it starts, so the new name appears without a
  // restart of the game.
  EXPECT_EQ(GameManager::GM->opponentValues.player_Name, "Nova Quill");
}

}  // namespace
}  // namespace game
