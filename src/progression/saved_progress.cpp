/*
 * Gives the saved values typed accessors that go straight to the store under fixed keys, so the
 * usual defaults for a fresh save are chosen here and not at the call sites. The setters write
 * what they are given, without a range check. AddCoins is the one helper that reads before it
 * writes, going through Coins and SetCoins.
 */
#include "progression/saved_progress.h"

#include <cstdint>
#include <limits>

namespace game {

// The level is written unpadded, so level 12 uses "12 race_Time"; changing this text would leave
// existing best times unread.
std::string RaceTimeKey(int level) { return std::to_string(level) + " race_Time"; }

int SavedProgress::LevelsUnlocked() const { return store_.GetInt(keys::LevelsUnlocked, 1); }
void SavedProgress::SetLevelsUnlocked(int count) { store_.SetInt(keys::LevelsUnlocked, count); }

int SavedProgress::PlayerPosition(int defaultValue) const { return store_.GetInt(keys::PlayerPosition, defaultValue); }
void SavedProgress::SetPlayerPosition(int position) { store_.SetInt(keys::PlayerPosition, position); }

int SavedProgress::FailureIndex() const { return store_.GetInt(keys::FailureIndex, 0); }
void SavedProgress::SetFailureIndex(int index) { store_.SetInt(keys::FailureIndex, index); }

int SavedProgress::Coins() const { return store_.GetInt(keys::CoinsGame, 0); }
void SavedProgress::SetCoins(int coins) { store_.SetInt(keys::CoinsGame, coins); }

void SavedProgress::AddCoins(int delta) {
  // Summed in 64 bits: a reward on top of a huge balance must not overflow.
  const std::int64_t sum = std::int64_t{Coins()} + delta;
  const std::int64_t low = std::numeric_limits<int>::min();
  const std::int64_t high = std::numeric_limits<int>::max();
  // Clamping before the cast keeps the narrowing in range: 2147483600 plus 100 is stored as
  // 2147483647. There is no floor at zero, so 50 coins with a delta of -80 store -30.
  SetCoins(static_cast<int>(sum < low ? low : sum > high ? high : sum));
}

int SavedProgress::CarsUnlocked() const { return store_.GetInt(keys::Cars, 1); }
void SavedProgress::SetCarsUnlocked(int count) { store_.SetInt(keys::Cars, count); }

std::string SavedProgress::CarSaved(std::string_view defaultValue) const {
  return store_.GetString(keys::CarSaved, defaultValue);
}
void SavedProgress::SetCarSaved(std::string_view car) { store_.SetString(keys::CarSaved, car); }

float SavedProgress::BestRaceTime(int level, float defaultValue) const {
  return store_.GetFloat(RaceTimeKey(level), defaultValue);
}
// Writes without comparing: a slower time replaces a faster one, so a record test has to come
// before the call.
void SavedProgress::SetBestRaceTime(int level, float seconds) { store_.SetFloat(RaceTimeKey(level), seconds); }

// The stored sense is the reverse of the key's name: 1 means no ads.
bool SavedProgress::NoAds() const { return store_.GetInt(keys::ShowAds, 0) != 0; }
void SavedProgress::SetNoAds(bool noAds) { store_.SetInt(keys::ShowAds, noAds ? 1 : 0); }

bool SavedProgress::TutorialDone() const { return store_.GetInt(keys::Tutorial, 0) != 0; }
void SavedProgress::SetTutorialDone() { store_.SetInt(keys::Tutorial, 1); }

std::string SavedProgress::QuitTime() const { return store_.GetString(keys::SysStringTime); }
void SavedProgress::SetQuitTime(std::string_view serialText) { store_.SetString(keys::SysStringTime, serialText); }

std::string SavedProgress::AssetBundleHash() const { return store_.GetString(keys::AssetBundleHash); }
void SavedProgress::SetAssetBundleHash(std::string_view hash) { store_.SetString(keys::AssetBundleHash, hash); }

}  // namespace game
