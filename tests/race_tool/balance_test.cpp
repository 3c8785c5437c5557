// The balance of the shipped content: every level raced with the car the earlier wins buy, by the
// perfect and the sloppy driver, and what skill is worth in each car (the balance sub-command's
// tables). A change to the car data or the rivals that breaks the curve fails here.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scenario/scenario_support.h"

namespace game {
namespace {

using testing::ShippedContent;

// Sixty races, and the cars' runs, each computed once. The test runner starts every test in a
// process of its own, so each test below reads one of the two and groups its checks.
const std::vector<BalanceRow>& Table() {
  static const std::vector<BalanceRow> rows = RunBalance(ShippedContent(), {DriverKind::perfect, DriverKind::sloppy});
  return rows;
}

const std::vector<CarBalance>& Cars() {
  static const std::vector<CarBalance> cars = RunCarBalance(ShippedContent());
  return cars;
}

std::map<int, const BalanceRow*> Rows(DriverKind driver) {
  std::map<int, const BalanceRow*> out;
  for (const BalanceRow& r : Table())
    if (r.driver == driver) out[r.level] = &r;
  return out;
}

double MarginOf(const std::map<int, const BalanceRow*>& rows, int level) {
  const auto m = rows.at(level)->slip.Margin();
  EXPECT_TRUE(m) << "level " << level << ": both cars reach the line";
  return m.value_or(0);
}

TEST(Balance, TheLadderOfLevelsMeetsItsTargets) {
  const auto perfect = Rows(DriverKind::perfect);
  const auto sloppy = Rows(DriverKind::sloppy);
  ASSERT_EQ(perfect.size(), 30u);
  ASSERT_EQ(sloppy.size(), 30u);

  // Each ladder buys its cars with its own wins: 200 coins a win, the best car the coins reach.
  for (const auto* ladder : {&perfect, &sloppy}) {
    int coins = 0;
    for (int level = 1; level <= 30; ++level) {
      const BalanceRow& r = *ladder->at(level);
      EXPECT_EQ(r.coinsBefore, coins) << "level " << level;
      EXPECT_EQ(r.slip.car, BestAffordableCar(*ShippedContent(), coins)) << "level " << level;
      coins += r.slip.outcome == "win" ? 200 : 0;
    }
  }
  EXPECT_EQ(perfect.at(30)->slip.car, 9) << "the perfect ladder affords the best car by the end";

  // Nobody's race lasts over 25 s.
  for (const BalanceRow& r : Table()) {
    SCOPED_TRACE(std::string(DriverName(r.driver)) + " level " + std::to_string(r.level));
    ASSERT_TRUE(r.slip.decided);
    ASSERT_TRUE(r.slip.player.time);
    EXPECT_LE(*r.slip.player.time, 25);
    if (r.slip.rival.Quarter()) {
      EXPECT_LE(*r.slip.rival.Quarter(), 25);
    }
  }

  // The perfect driver wins every level, and the races close up within each chapter.
  for (int level = 1; level <= 30; ++level) {
    EXPECT_EQ(perfect.at(level)->slip.outcome, "win") << "level " << level;
    EXPECT_GT(MarginOf(perfect, level), 0) << "level " << level;
  }
  for (int chapter = 0; chapter < 3; ++chapter) {
    const int first = chapter * 10 + 1;
    const int last = first + 9;
    SCOPED_TRACE("chapter " + std::to_string(chapter + 1));
    EXPECT_LT(MarginOf(perfect, last), 0.6) << "the chapter's last race is close";
    for (int level = first + 1; level <= last; ++level)
      EXPECT_LE(MarginOf(perfect, level) - MarginOf(perfect, level - 1), 0.3) << "level " << level;
    if (chapter > 0) {
      EXPECT_LT(MarginOf(perfect, first), MarginOf(perfect, first - 10)) << "each chapter opens harder";
    }
  }

  // The sloppy driver wins the first three levels and loses most from level 5 on.
  int lostFrom5 = 0;
  for (int level = 1; level <= 30; ++level) {
    const bool won = sloppy.at(level)->slip.outcome == "win";
    if (level <= 3) {
      EXPECT_TRUE(won) << "sloppy, level " << level;
    }
    if (level >= 5 && !won) ++lostFrom5;
  }
  EXPECT_GT(lostFrom5, 26 / 2) << "of the 26 levels from 5 on";

  // The sub-command's table shows it all.
  const std::string table = FormatBalance(Table());
  for (const char* s : {"perfect", "sloppy", "Sable Quinn", "Dex Marlow", "margin", "30 of 30 won", "chapter 3"})
    EXPECT_NE(table.find(s), std::string::npos) << s;
}

TEST(Balance, EveryCarRewardsSkillOnAStripThatReadsLikeARealOne) {
  ASSERT_EQ(Cars().size(), ShippedContent()->cars.size());
  std::optional<double> slower;
  for (const CarBalance& c : Cars()) {
    SCOPED_TRACE("car " + std::to_string(c.car));
    ASSERT_EQ(c.perfect.shifts.size(), 4u) << "the perfect driver uses every gear";
    for (const ShiftRecord& s : c.perfect.shifts) EXPECT_EQ(s.judgement, "perfect");
    EXPECT_GE(c.LastShiftShare(), 0.55) << "the shifts spread down the strip";
    ASSERT_EQ(c.bandSeconds.size(), 4u);
    for (double band : c.bandSeconds) EXPECT_GE(band, 0.35);
    EXPECT_GE(c.boostValue, 0.1) << "boost 0.30 against 0.15";
    EXPECT_GE(c.launchCost, 0.15) << "the perfect launch";
    EXPECT_GT(c.MeanEarlyCost(), 0);
    EXPECT_GT(c.MeanLateCost(), 0);
    // Held on the mean over the upshifts, not at each one: the shift penalties are fixed (drag 0.5
    // for an early shift, 0.2 for a late one, fading by 0.1 every 0.25 s), which takes about 31 %
    // against 7 % of the speed. Into top gear, where the car wins speed back slowly, that alone
    // makes an early shift cost three to four times a late one on any gearing that keeps the
    // shifts spread down the strip.
    EXPECT_LE(c.MeanEarlyCost(), 3 * c.MeanLateCost()) << "an early shift against a late one";

    const RacerSlip& p = c.perfect.player;
    ASSERT_EQ(p.splits.size(), 5u);
    ASSERT_TRUE(p.splits.front().time && p.splits.back().time && p.splits.back().speedKmh);
    const double sixty = *p.splits.front().time, quarter = *p.splits.back().time, trap = *p.splits.back().speedKmh;
    EXPECT_GE(sixty, 2.0);
    EXPECT_LE(sixty, 2.6);
    // On a real strip time × trap speed stays near 2,200 s·km/h across cars of every power.
    EXPECT_NEAR(quarter * trap, 2200, 250) << quarter << " s at " << trap << " km/h";
    if (slower) {
      EXPECT_LT(quarter, *slower) << "each car beats the one before";
    }
    slower = quarter;
  }
  EXPECT_NEAR(*Cars().front().perfect.player.Quarter(), 15, 0.6);
  EXPECT_NEAR(*Cars().back().perfect.player.Quarter(), 10, 0.6);

  const std::string table = FormatBalance({}, Cars());
  for (const char* s : {"early", "late", "launch", "boost", "band"}) EXPECT_NE(table.find(s), std::string::npos) << s;
}

}  // namespace
}  // namespace game
