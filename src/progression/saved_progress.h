#pragma once
// What the game remembers between sessions, and the store keys it is remembered under.
//
// The key text is what existing saves hold: never change it. Values are read and written through
// the store at once (each Set is saved before it returns); nothing is cached here. Booleans are
// stored as 0/1 ints. Created by the app at start-up over the game's store and handed to scenes.

#include <string>
#include <string_view>

#include "platform/store/store.h"

namespace game {

namespace keys {
inline constexpr std::string_view LevelsUnlocked = "LevelsUnlocked";                // int
inline constexpr std::string_view PlayerPosition = "Player_Position";               // int
inline constexpr std::string_view FailureIndex = "FailureIndex";                    // int
inline constexpr std::string_view CoinsGame = "CoinsGame";                          // int
inline constexpr std::string_view Cars = "Cars";                                    // int
inline constexpr std::string_view CarSaved = "carSaved";                            // string
inline constexpr std::string_view SysStringTime = "sysStringtime";                  // string, serial time
inline constexpr std::string_view ShowAds = "ShowAds";                              // int, non-zero: no ads
inline constexpr std::string_view Tutorial = "Tutorial_";                           // int, non-zero: done
inline constexpr std::string_view TutorialOffered = "TutorialOffered";              // int, non-zero: asked at Play
inline constexpr std::string_view PlayedLevelsCount = "PlayedLevelsCount";          // int
inline constexpr std::string_view IsShowRateUs = "isShowRateUs";                    // int, presence matters
inline constexpr std::string_view RateClicked = "RateClicked";                      // int
inline constexpr std::string_view SetConsent = "setConsent";                        // int
inline constexpr std::string_view ShowConsent = "showConsent";                      // int
inline constexpr std::string_view ComingFromOtherScene = "Coming_From_OtherScene";  // int
inline constexpr std::string_view OneTime = "oneTime";                              // int
inline constexpr std::string_view DidBoth = "DidBoth";                              // int
inline constexpr std::string_view IsFirstTime = "IsFirsttime";                      // int
inline constexpr std::string_view AssetBundleHash = "AssetBundleHash";              // string
}  // namespace keys

/// The same text as keys::AssetBundleHash, under the name the content-download code uses.
inline constexpr std::string_view AS_BUNDLE_HASH = keys::AssetBundleHash;

/// Key of the best time (float seconds) of a level, by level number: "1 race_Time" for level 1.
std::string RaceTimeKey(int level);

/// A thin view of the store: the raw operations plus named helpers with the game's usual
/// defaults. Keeps a reference: the store must outlive it.
class SavedProgress {
 public:
  explicit SavedProgress(sl::Store& store) : store_(store) {}

  int GetInt(std::string_view key) const { return store_.GetInt(key); }
  int GetInt(std::string_view key, int defaultValue) const { return store_.GetInt(key, defaultValue); }
  float GetFloat(std::string_view key) const { return store_.GetFloat(key); }
  float GetFloat(std::string_view key, float defaultValue) const { return store_.GetFloat(key, defaultValue); }
  std::string GetString(std::string_view key) const { return store_.GetString(key); }
  std::string GetString(std::string_view key, std::string_view defaultValue) const {
    return store_.GetString(key, defaultValue);
  }
  void SetInt(std::string_view key, int value) { store_.SetInt(key, value); }
  void SetFloat(std::string_view key, float value) { store_.SetFloat(key, value); }
  void SetString(std::string_view key, std::string_view value) { store_.SetString(key, value); }
  bool HasKey(std::string_view key) const { return store_.HasKey(key); }

  /// Levels the player may start (1 on a fresh save: the first level).
  int LevelsUnlocked() const;
  void SetLevelsUnlocked(int count);

  int PlayerPosition(int defaultValue = 1) const;
  void SetPlayerPosition(int position);

  int FailureIndex() const;
  void SetFailureIndex(int index);

  /// Coin balance (0 on a fresh save).
  int Coins() const;
  void SetCoins(int coins);
  /// Adds `delta` (negative to spend); the balance stops at the int limits instead of wrapping.
  void AddCoins(int delta);

  /// Cars unlocked (1 on a fresh save: car 0).
  int CarsUnlocked() const;
  void SetCarsUnlocked(int count);

  /// Bought cars, one digit per car index in purchase order ("0" unless the caller asks for
  /// another default; two garage reads use "").
  std::string CarSaved(std::string_view defaultValue = "0") const;
  void SetCarSaved(std::string_view car);

  /// Best time in seconds for a level; callers pick the default (30 s when testing for a record,
  /// 0 s for display).
  float BestRaceTime(int level, float defaultValue) const;
  void SetBestRaceTime(int level, float seconds);

  /// True once the player bought ad removal ("ShowAds" non-zero).
  bool NoAds() const;
  void SetNoAds(bool noAds);

  bool TutorialDone() const;
  void SetTutorialDone();

  /// When the player last quit, as serial time text (see serial_time.h); "" when never.
  std::string QuitTime() const;
  void SetQuitTime(std::string_view serialText);

  std::string AssetBundleHash() const;
  void SetAssetBundleHash(std::string_view hash);

 private:
  sl::Store& store_;
};

}  // namespace game
