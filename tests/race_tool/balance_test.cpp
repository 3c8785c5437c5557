// The balance of the shipped content: every level raced with the car the earlier wins buy, by the
// perfect and the sloppy driver (the balance sub-command's table).
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <vector>

#include "scenario/scenario_support.h"

namespace game {
namespace {

using testing::ShippedContent;

// Sixty races: computed once, for the one test that reads them.
const std::vector<BalanceRow>& Table() {
  static const std::vector<BalanceRow> rows = RunBalance(ShippedContent(), {DriverKind::perfect, DriverKind::sloppy});
  return rows;
}

std::map<int, const BalanceRow*> Rows(DriverKind driver) {
  std::map<int, const BalanceRow*> out;
  for (const BalanceRow& r : Table())
    if (r.driver == driver) out[r.level] = &r;
  return out;
}

double MeanMargin(const std::map<int, const BalanceRow*>& rows, int from, int to) {
  double sum = 0;
  for (int level = from; level <= to; ++level) sum += rows.at(level)->slip.Margin().value_or(0);
  return sum / (to - from + 1);
}

TEST(Balance, TheShippedLevelsMeetTheirTargets) {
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

  // The perfect driver wins every level, and nobody's race lasts over 25 s.
  for (const BalanceRow& r : Table()) {
    SCOPED_TRACE(std::string(DriverName(r.driver)) + " level " + std::to_string(r.level));
    ASSERT_TRUE(r.slip.decided);
    ASSERT_TRUE(r.slip.player.time);
    EXPECT_LE(*r.slip.player.time, 25);
    if (r.slip.rival.Quarter()) {
      EXPECT_LE(*r.slip.rival.Quarter(), 25);
    }
    if (r.driver == DriverKind::perfect) {
      EXPECT_EQ(r.slip.outcome, "win");
      EXPECT_GT(r.slip.Margin().value_or(0), 0);
    }
  }

  // The sloppy driver wins the first levels, loses some from level 5 on and most from 20 on.
  int lostFrom5 = 0, wonFrom5 = 0, lostFrom20 = 0;
  for (int level = 1; level <= 30; ++level) {
    const bool won = sloppy.at(level)->slip.outcome == "win";
    if (level < 5) {
      EXPECT_TRUE(won) << "level " << level;
    }
    if (level >= 5) (won ? wonFrom5 : lostFrom5) += 1;
    if (level >= 20 && !won) ++lostFrom20;
  }
  EXPECT_GT(lostFrom5, 0);
  EXPECT_GT(wonFrom5, 0) << "\"some\", not all";
  EXPECT_GT(lostFrom20, 11 / 2);

  // The perfect driver's margin shrinks as the levels rise: within each chapter of ten levels, and
  // from the first chapter to the last. (Levels 11..20 meet the rivals of 1..10 again, with a
  // better car: the second chapter starts wider than the first ends.)
  for (int chapter = 0; chapter < 3; ++chapter) {
    const int first = chapter * 10 + 1;
    EXPECT_GT(MeanMargin(perfect, first, first + 4), MeanMargin(perfect, first + 5, first + 9))
        << "chapter " << chapter + 1;
  }
  EXPECT_GT(MeanMargin(perfect, 1, 10), MeanMargin(perfect, 21, 30));
  EXPECT_GT(perfect.at(1)->slip.Margin().value_or(0), perfect.at(30)->slip.Margin().value_or(0));

  // The sub-command's table shows it all.
  const std::string table = FormatBalance(Table());
  for (const char* s : {"perfect", "sloppy", "Sable Quinn", "Dex Marlow", "margin", "30 of 30 won"})
    EXPECT_NE(table.find(s), std::string::npos) << s;
}

}  // namespace
}  // namespace game
