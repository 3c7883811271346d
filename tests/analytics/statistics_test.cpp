/*
 * Checks calculate_all_stats on hand-worked histories whose index 0 is the newest spin. It covers
 * the hot, cold and dormant lists, the hit counts and percentages for the four named sectors, and
 * each number's gap record. A change to rounding, window length or list order shows up here as a
 * mismatch.
 */
#include "backtester/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ravoline {
namespace {

// Returns the numbers 0 to 36 in ascending order, minus those in `excluded`. This is the shape the
// cold and dormant lists take when they hold every unseen number.
std::vector<uint8_t> all_numbers_except(std::initializer_list<uint8_t> excluded) {
  std::vector<uint8_t> out;
  for (int n = 0; n < 37; ++n)
    if (std::find(excluded.begin(), excluded.end(), n) == excluded.end()) out.push_back(static_cast<uint8_t>(n));
  return out;
}

TEST(AllStats, TwelveSpinHistory) {
  const std::vector<uint8_t> history = {5, 5, 5, 17, 0, 32, 5, 26, 3, 17, 8, 0};
  const AllStatsResult r = calculate_all_stats(history);
  // Only 5, which falls four times, is hot; 17 and 0 fall twice each and are not.
  EXPECT_EQ(r.hot_numbers, std::vector<uint8_t>{5});
  const auto absent = all_numbers_except({0, 3, 5, 8, 17, 26, 32});
  EXPECT_EQ(r.cold_numbers, absent);
  EXPECT_EQ(r.dormant_numbers, absent);

  struct Sector {
    const char* name;
    const SectorStat& stat;
    uint32_t hits, total;
    double pct, expected, deviation;
  };
  const auto& s = r.sector_stats;
  // Each total is the sector's size, and pct is hits over the 12 spins, kept to one decimal. For
  // voisins, 5/12 = 41.67 gives 41.7, and 17/37 = 45.95 gives 45.9. The deviation is taken before
  // rounding, 41.67 - 45.95 = -4.28, giving -4.3, which is why it is not 41.7 - 45.9.
  const Sector sectors[] = {
      {"voisins", s.voisins, 5, 17, 41.7, 45.9, -4.3},
      {"tier", s.tier, 5, 12, 41.7, 32.4, 9.2},
      {"orphelins", s.orphelins, 2, 8, 16.7, 21.6, -5.0},
      {"zero", s.zero, 5, 7, 41.7, 18.9, 22.7},
  };
  for (const auto& k : sectors) {
    EXPECT_EQ(k.stat.hits, k.hits) << k.name;
    EXPECT_EQ(k.stat.total, k.total) << k.name;
    EXPECT_DOUBLE_EQ(k.stat.pct, k.pct) << k.name;
    EXPECT_DOUBLE_EQ(k.stat.expected, k.expected) << k.name;
    EXPECT_DOUBLE_EQ(k.stat.deviation, k.deviation) << k.name;
  }

  struct Gap {
    int number;
    uint64_t current, max;
  };
  // current is the index of the number's newest fall, or the history length if it never fell, so 1
  // gives 12. max is the widest spacing between two consecutive falls: 0 falls at indices 4 and
  // 11, giving 7. max stays 0 for a single fall or none.
  for (const Gap& g : {Gap{0, 4, 7}, Gap{5, 0, 4}, Gap{17, 3, 6}, Gap{3, 8, 0}, Gap{1, 12, 0}}) {
    EXPECT_EQ(r.number_gaps[g.number].current, g.current) << g.number;
    EXPECT_EQ(r.number_gaps[g.number].max, g.max) << g.number;
  }
  for (const auto& gap : r.number_gaps) {
    EXPECT_EQ(gap.avg, 37.0);
    EXPECT_FALSE(gap.alert);
  }
  EXPECT_TRUE(r.max_gap_alerts.empty());
}

TEST(AllStats, EmptyHistory) {
  const AllStatsResult r = calculate_all_stats({});
  EXPECT_TRUE(r.hot_numbers.empty());
  EXPECT_TRUE(r.cold_numbers.empty());
  // An empty history leaves all 37 numbers dormant, while the cold list stays empty.
  EXPECT_EQ(r.dormant_numbers.size(), 37u);
  const auto& s = r.sector_stats;
  const std::pair<const SectorStat&, double> deviations[] = {
      {s.voisins, -45.9}, {s.tier, -32.4}, {s.orphelins, -21.6}, {s.zero, -18.9}};
  for (const auto& [stat, deviation] : deviations) {
    EXPECT_EQ(stat.hits, 0u);
    EXPECT_EQ(stat.pct, 0);
    EXPECT_DOUBLE_EQ(stat.deviation, deviation);
  }
  for (const auto& gap : r.number_gaps) {
    EXPECT_EQ(gap.current, 0u);
    EXPECT_EQ(gap.max, 0u);
  }
}

TEST(AllStats, GapAlertFromSeventyFourSpinsWithoutTheNumber) {
  // The alert starts at 74 spins without the number and not at 73. Putting 9 oldest makes its
  // current gap equal absent_for.
  for (const auto& [absent_for, alert] : {std::pair{73, false}, std::pair{74, true}}) {
    std::vector<uint8_t> history(absent_for, 1);
    history.push_back(9);
    const AllStatsResult r = calculate_all_stats(history);
    EXPECT_EQ(r.number_gaps[9].current, static_cast<uint64_t>(absent_for));
    EXPECT_EQ(r.number_gaps[9].alert, alert) << absent_for;
    // Numbers that never fell count the whole history as their gap.
    EXPECT_TRUE(r.number_gaps[2].alert);
    EXPECT_EQ(std::count(r.max_gap_alerts.begin(), r.max_gap_alerts.end(), 9), alert ? 1 : 0);
  }
}

TEST(AllStats, ColdNumbersNeedTenSpinsAndTheWindowIsTheNewestFifty) {
  EXPECT_TRUE(calculate_all_stats(std::vector<uint8_t>(9, 4)).cold_numbers.empty());
  EXPECT_EQ(calculate_all_stats(std::vector<uint8_t>(10, 4)).cold_numbers.size(), 36u);

  // 50 newest spins of 4, then older spins of 6: 6 is cold and dormant, and not hot.
  std::vector<uint8_t> history(50, 4);
  history.insert(history.end(), 20, 6);
  history.push_back(200);  // above 36: skipped
  // Only the newest 50 spins feed the hot list and the sector stats, so 4 is hot and voisins takes
  // all 50 hits. Gaps see the whole history: the newest 6 is 50 spins back, and consecutive 6s lie
  // 1 apart.
  const AllStatsResult r = calculate_all_stats(history);
  EXPECT_EQ(r.hot_numbers, std::vector<uint8_t>{4});
  EXPECT_TRUE(std::count(r.cold_numbers.begin(), r.cold_numbers.end(), 6));
  EXPECT_EQ(r.sector_stats.voisins.hits, 50u);
  EXPECT_DOUBLE_EQ(r.sector_stats.voisins.pct, 100);
  EXPECT_EQ(r.sector_stats.tier.hits, 0u);
  EXPECT_EQ(r.number_gaps[6].current, 50u);
  EXPECT_EQ(r.number_gaps[6].max, 1u);
}

TEST(AllStats, HotNumbersMostFrequentFirstAtMostTen) {
  std::vector<uint8_t> history;
  for (int n = 0; n < 12; ++n)
    for (int k = 0; k < 4; ++k) history.push_back(static_cast<uint8_t>(n));
  history[0] = 11;  // 11 now falls 5 times, 0 three times
  const AllStatsResult r = calculate_all_stats(history);
  // The list holds at most ten numbers, most frequent first, with ties in ascending order. Numbers
  // 1 to 10 tie at four falls, so the cap cuts 10, and 0, with three falls, is left out.
  EXPECT_EQ(r.hot_numbers, (std::vector<uint8_t>{11, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace ravoline
