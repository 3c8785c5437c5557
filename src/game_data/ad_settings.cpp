/*
 * Turns the JSON text of the ad settings into an AdSettings value, or throws AdSettingsError with
 * the place of the first problem. LoadAdSettings fetches the text and passes it to
 * ParseAdSettings, which wraps ReadAdSettings so that exceptions of the JSON library leave as that
 * same error type. ReadAdSettings parses the text, then reads the ids, the optional house ads and
 * the placements, in that order. These steps borrow one Reader, whose checks either return a value
 * of the right kind or throw; it holds just the source name, so no check depends on an earlier
 * one.
 */
#include "game_data/ad_settings.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/data/data_file.h"
#include "platform/data/json_fields.h"

namespace game {

namespace {

using nlohmann::json;

// One row of a name table: the spelling in the file and the value it stands for. Reader::Enum
// takes the first row that matches and lists the rows in table order in its messages.
template <class E>
struct Named {
  const char* name;
  E value;
};

// The count must match the rows: a larger one would leave rows with a null name, and Enum turns
// each name into a std::string.
constexpr std::array<Named<AdScene>, 9> kScenes{{{"Mainmenu", AdScene::Mainmenu},
                                                 {"Loading1", AdScene::Loading1},
                                                 {"Loading2", AdScene::Loading2},
                                                 {"Pause", AdScene::Pause},
                                                 {"Complete", AdScene::Complete},
                                                 {"Fail", AdScene::Fail},
                                                 {"Rewarded", AdScene::Rewarded},
                                                 {"AppExit", AdScene::AppExit},
                                                 {"SelectionScene", AdScene::SelectionScene}}};
constexpr std::array<Named<InterstitialAdNetwork>, 5> kInterstitialNetworks{
    {{"None", InterstitialAdNetwork::None},
     {"Admob", InterstitialAdNetwork::Admob},
     {"Ironsource", InterstitialAdNetwork::Ironsource},
     {"EngineAds", InterstitialAdNetwork::EngineAds},
     {"Applovin", InterstitialAdNetwork::Applovin}}};
// The rows stand in another order than in the interstitial table. Lookup goes by name, so the
// order shows only in error messages.
constexpr std::array<Named<RewardedAdNetwork>, 5> kRewardedNetworks{{{"None", RewardedAdNetwork::None},
                                                                     {"Admob", RewardedAdNetwork::Admob},
                                                                     {"EngineAds", RewardedAdNetwork::EngineAds},
                                                                     {"Ironsource", RewardedAdNetwork::Ironsource},
                                                                     {"Applovin", RewardedAdNetwork::Applovin}}};
// Banners take fewer networks than the other kinds, so "EngineAds" is an error here although it is
// valid for an interstitial.
constexpr std::array<Named<BannerAdNetwork>, 2> kBannerNetworks{
    {{"None", BannerAdNetwork::None}, {"Admob", BannerAdNetwork::Admob}}};
constexpr std::array<Named<BigBannerAdNetwork>, 2> kBigBannerNetworks{
    {{"None", BigBannerAdNetwork::None}, {"Admob", BigBannerAdNetwork::Admob}}};

// The numbers of the file and the values the game can use. The call indices are checked against
// their rotation instead.
constexpr sl::data::NumberField kAdNumbers[] = {
    {"adScene", 0, 99, true},                 // a label: 0 to 8 have names, 9 is the big banner
    {"house_ads.load_delay_seconds", 0, 60},  // real s
    {"house_ads.rewarded_seconds", 0, 600},   // real s
    {"house_ads.reward_amount", 0, 1'000'000},
};

// The JSON library says "number" for whole numbers and fractions alike, so Int32 reports 1.5 as
// "expected a whole number, found number".
const char* TypeName(const json& v) { return v.type_name(); }

class Reader {
 public:
  explicit Reader(std::string_view source) : source_(source) {}

  // Being [[noreturn]], it may end a function that has to return a value, as in Enum. A full
  // message reads like `ads.json: placements[3].bannerAd: expected a string...`.
  [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
    throw AdSettingsError(source_ + ": " + where + ": " + problem);
  }

  const json& Object(const json& v, const std::string& where) const {
    if (!v.is_object()) Fail(where, std::string("expected an object, found ") + TypeName(v));
    return v;
  }

  // Call it once `obj` is known to be an object. It stops at the first key that is not in
  // `allowed`, and says nothing about allowed keys that are absent.
  void OnlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> allowed) const {
    for (const auto& [key, value] : obj.items()) {
      bool known = false;
      for (const char* a : allowed) known = known || key == a;
      if (!known) Fail(where, "unknown key \"" + key + "\"");
    }
  }

  // The reference points into `obj` and is good only while that document lives. A key that is
  // present with null passes here and is left to the type check that follows.
  const json& Required(const json& obj, const char* key, const std::string& where) const {
    const auto it = obj.find(key);
    if (it == obj.end()) Fail(where, std::string("missing \"") + key + "\"");
    return *it;
  }

  std::string String(const json& v, const std::string& where) const {
    if (!v.is_string()) Fail(where, std::string("expected a string, found ") + TypeName(v));
    return v.get<std::string>();
  }

  // There is no conversion: 0, 1 and "true" in quotes are errors, not switches.
  bool Bool(const json& v, const std::string& where) const {
    if (!v.is_boolean()) Fail(where, std::string("expected true or false, found ") + TypeName(v));
    return v.get<bool>();
  }

  /// A number of kAdNumbers; `where` is its place in the file.
  double Ranged(const json& v, std::string_view field, const std::string& where) const {
    // The kind is tested before CheckNumber so that text in place of a number is reported with the
    // type that was found.
    if (!v.is_number()) Fail(where, std::string("expected a number, found ") + TypeName(v));
    const auto checked = sl::data::CheckNumber(v, sl::data::FieldNamed(kAdNumbers, field));
    // "= 90 is outside 0..60" reads as "90 is outside 0..60" after this file's "<where>: ".
    if (!checked.problem.empty()) Fail(where, checked.problem.substr(checked.problem.rfind("= ", 0) == 0 ? 2 : 0));
    return checked.value;
  }

  // Accepts whole numbers only as the parser classes them: 2 passes, while 2.0 is stored as
  // floating point and is refused.
  std::int32_t Int32(const json& v, const std::string& where) const {
    if (!v.is_number_integer()) Fail(where, std::string("expected a whole number, found ") + TypeName(v));
    // The parser stores numbers without a minus sign as unsigned. They must be compared as such:
    // 18446744073709551615 read as int64_t would turn into -1 and pass the signed test below.
    if (v.is_number_unsigned()) {
      if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        Fail(where, "out of range");
      return static_cast<std::int32_t>(v.get<std::uint64_t>());
    }
    const std::int64_t i = v.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
      Fail(where, "out of range");
    return static_cast<std::int32_t>(i);
  }

  template <class E, std::size_t N>
  E Enum(const json& v, const std::string& where, const std::array<Named<E>, N>& names) const {
    // Built before any check because both messages below use it. For the banner table it becomes
    // `"None" or "Admob"`; longer tables get commas up to the last name.
    std::string expected;
    for (std::size_t i = 0; i < N; ++i) expected += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + Quote(names[i].name);
    if (!v.is_string()) Fail(where, "expected " + expected + ", found " + TypeName(v));
    const std::string s = v.get<std::string>();
    // The match is exact, so "admob" is not "Admob".
    for (const auto& n : names)
      if (s == n.name) return n.value;
    Fail(where, "unknown value " + Quote(s) + " (expected " + expected + ")");
  }

  template <class E, std::size_t N>
  std::vector<E> EnumArray(const json& v, const std::string& where, const std::array<Named<E>, N>& names) const {
    // An empty array passes and gives an empty vector. Order and duplicates are kept, since a call
    // index is a position in this list.
    if (!v.is_array()) Fail(where, std::string("expected an array, found ") + TypeName(v));
    std::vector<E> out;
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(Enum(v[i], where + "[" + std::to_string(i) + "]", names));
    return out;
  }

  static std::string Quote(const std::string& s) { return "\"" + s + "\""; }

 private:
  std::string source_;
};

// A number is cast after its range check alone, so the result may be a value without an
// enumerator, such as 9 or 42. Code that switches over AdScene has to allow for that.
AdScene ReadScene(const Reader& r, const json& v, const std::string& where) {
  if (v.is_number()) return static_cast<AdScene>(r.Ranged(v, "adScene", where));  // index 9 has no name
  return r.Enum(v, where, kScenes);
}

// `rotation` is the length of the list that the index points into, so that list must be read
// first. An absent key gives 0, which fits a list of any length.
std::int32_t ReadCallIndex(const Reader& r, const json& obj, const char* key, std::size_t rotation,
                           const std::string& where) {
  const auto it = obj.find(key);
  if (it == obj.end()) return 0;
  const std::string at = where + "." + key;
  const std::int32_t index = r.Int32(*it, at);
  // With two networks 0 and 1 pass, and 2 fails with "2 is outside its rotation (0 to 1)". An
  // empty list has no position at all, yet 0 is accepted for it.
  const bool inside = rotation == 0 ? index == 0 : index >= 0 && static_cast<std::size_t>(index) < rotation;
  if (!inside)
    r.Fail(at, std::to_string(index) + " is outside its rotation" +
                   (rotation == 0 ? std::string(" (empty: use 0)") : " (0 to " + std::to_string(rotation - 1) + ")"));
  return index;
}

AdPlaceholder ReadPlacement(const Reader& r, const json& v, const std::string& where) {
  r.Object(v, where);
  // Runs before the required fields are fetched, so a misspelt key is reported under its own
  // spelling and not as a missing field.
  r.OnlyKeys(v, where,
             {"adScene", "interstitialAds", "interstitialFailAd", "interstitialAdCallIndex", "rewardedAds",
              "rewardedFailAd", "rewardedAdCallIndex", "bannerAd", "bigBannerAd"});
  AdPlaceholder p;
  p.adScene = ReadScene(r, r.Required(v, "adScene", where), where + ".adScene");
  p.interstitialAds =
      r.EnumArray(r.Required(v, "interstitialAds", where), where + ".interstitialAds", kInterstitialNetworks);
  p.interstitialFailAd =
      r.Enum(r.Required(v, "interstitialFailAd", where), where + ".interstitialFailAd", kInterstitialNetworks);
  // Needs interstitialAds filled in by now, because its size is the limit; rewardedAdCallIndex
  // depends on rewardedAds in the same way.
  p.interstitialAdCallIndex = ReadCallIndex(r, v, "interstitialAdCallIndex", p.interstitialAds.size(), where);
  p.rewardedAds = r.EnumArray(r.Required(v, "rewardedAds", where), where + ".rewardedAds", kRewardedNetworks);
  p.rewardedFailAd = r.Enum(r.Required(v, "rewardedFailAd", where), where + ".rewardedFailAd", kRewardedNetworks);
  p.rewardedAdCallIndex = ReadCallIndex(r, v, "rewardedAdCallIndex", p.rewardedAds.size(), where);
  p.bannerAd = r.Enum(r.Required(v, "bannerAd", where), where + ".bannerAd", kBannerNetworks);
  p.bigBannerAd = r.Enum(r.Required(v, "bigBannerAd", where), where + ".bigBannerAd", kBigBannerNetworks);
  return p;
}

void ReadIds(const Reader& r, const json& v, AdSettings& s) {
  r.Object(v, "ids");
  const std::pair<const char*, std::string*> ids[] = {{"AdmobAppId", &s.AdmobAppId},
                                                      {"AdmobInterstitialId", &s.AdmobInterstitialId},
                                                      {"AdmobBannerId", &s.AdmobBannerId},
                                                      {"AdmobBigBannerId", &s.AdmobBigBannerId},
                                                      {"AdmobRewardedVideoId", &s.AdmobRewardedVideoId},
                                                      {"EngineAdsId", &s.EngineAdsId}};
  // Keep this list and the table above in step: a key only in the table would be refused as
  // unknown, and one only here would be accepted and then ignored.
  r.OnlyKeys(v, "ids",
             {"AdmobAppId", "AdmobInterstitialId", "AdmobBannerId", "AdmobBigBannerId", "AdmobRewardedVideoId",
              "EngineAdsId"});
  for (const auto& [key, out] : ids)
    if (const auto it = v.find(key); it != v.end()) *out = r.String(*it, std::string("ids.") + key);
}

// Overwrites only the members whose key is present, so `c` must come in holding its defaults. A
// key set to null does not count as left out; it fails the type check.
void ReadHouseAds(const Reader& r, const json& v, sl::ads::HouseAdConfig& c) {
  const std::string where = "house_ads";
  r.Object(v, where);
  r.OnlyKeys(v, where,
             {"load_delay_seconds", "fail_interstitials", "fail_banners", "fail_rewarded_videos", "fail_engine_ads",
              "rewarded_seconds", "reward_type", "reward_amount", "engine_placements"});
  // The path it builds serves twice for the numbers, as the place in messages and as the name
  // looked up in kAdNumbers, so key and table entry must be spelt alike.
  auto at = [&](const char* key) { return where + "." + key; };
  if (auto it = v.find("load_delay_seconds"); it != v.end())
    c.loadDelaySeconds = static_cast<float>(r.Ranged(*it, at("load_delay_seconds"), at("load_delay_seconds")));
  const std::pair<const char*, bool*> switches[] = {{"fail_interstitials", &c.failInterstitials},
                                                    {"fail_banners", &c.failBanners},
                                                    {"fail_rewarded_videos", &c.failRewardedVideos},
                                                    {"fail_engine_ads", &c.failEngineAds}};
  for (const auto& [key, out] : switches)
    if (auto it = v.find(key); it != v.end()) *out = r.Bool(*it, at(key));
  if (auto it = v.find("rewarded_seconds"); it != v.end())
    c.rewardedSeconds = static_cast<float>(r.Ranged(*it, at("rewarded_seconds"), at("rewarded_seconds")));
  if (auto it = v.find("reward_type"); it != v.end()) c.rewardType = r.String(*it, at("reward_type"));
  if (auto it = v.find("reward_amount"); it != v.end())
    c.rewardAmount = r.Ranged(*it, at("reward_amount"), at("reward_amount"));
  if (auto it = v.find("engine_placements"); it != v.end()) {
    if (!it->is_array()) r.Fail(at("engine_placements"), std::string("expected an array, found ") + TypeName(*it));
    // The list in the file replaces the one in `c`; without this its entries would be added behind
    // the existing ones. An empty array therefore leaves no placements.
    c.enginePlacements.clear();
    for (std::size_t i = 0; i < it->size(); ++i)
      c.enginePlacements.push_back(r.String((*it)[i], at("engine_placements") + "[" + std::to_string(i) + "]"));
  }
}

}  // namespace

namespace {

AdSettings ReadAdSettings(std::string_view text, std::string_view source) {
  const Reader r(source);
  json root;
  try {
    root = sl::data::ParseJson(text);
  } catch (const sl::data::JsonError& e) {
    throw AdSettingsError(std::string(source) + ": " + e.what());
  }
  // The whole document has the wrong kind here, so there is no key to name as the place.
  if (!root.is_object()) r.Fail("line 1", std::string("expected a JSON object, found ") + TypeName(root));
  r.OnlyKeys(root, "top level", {"ids", "house_ads", "placements"});

  AdSettings s;
  ReadIds(r, r.Required(root, "ids", "top level"), s);
  if (auto it = root.find("house_ads"); it != root.end()) ReadHouseAds(r, *it, s.houseAds);
  const json& placements = r.Required(root, "placements", "top level");
  if (!placements.is_array()) r.Fail("placements", std::string("expected an array, found ") + TypeName(placements));
  // More entries than the minimum are accepted. Nine give "9 entries; the game addresses
  // placements 0 to 9, so at least 10 are needed".
  if (placements.size() < kMinimumAdPlacements)
    r.Fail("placements", std::to_string(placements.size()) + " entries; the game addresses placements 0 to " +
                             std::to_string(kMinimumAdPlacements - 1) + ", so at least " +
                             std::to_string(kMinimumAdPlacements) + " are needed");
  // File order is kept, as the position in this list is the index by which callers address a
  // placement.
  for (std::size_t i = 0; i < placements.size(); ++i)
    s.adPlaceholdersList.push_back(ReadPlacement(r, placements[i], "placements[" + std::to_string(i) + "]"));
  return s;
}

}  // namespace

AdSettings ParseAdSettings(std::string_view text, std::string_view source) {
  try {
    // An AdSettingsError thrown inside is not a JSON exception, so it passes the handler below
    // with its message unchanged.
    return ReadAdSettings(text, source);
  } catch (const nlohmann::json::exception& e) {  // every value is checked before use; this is the net
    throw AdSettingsError(std::string(source) + ": " + sl::data::JsonProblem(e));
  }
}

AdSettings LoadAdSettings(const std::filesystem::path& file) {
  std::string text;
  try {
    text = sl::data::ReadDataFile(file, sl::data::kAssetFileLimit);
  } catch (const sl::data::FileError& e) {
    // A file error goes on with its own text; the source name is put in front only for problems
    // found while parsing.
    throw AdSettingsError(e.what());
  }
  return ParseAdSettings(text, file.string());
}

}  // namespace game
