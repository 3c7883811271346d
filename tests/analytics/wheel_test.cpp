/*
 * Checks the wheel tables and helpers. wheel_position inverts WHEEL_ORDER, a sector neighbourhood
 * takes four pockets on either side of its number, and distances are measured along the wheel. The
 * three named sectors split the 37 numbers between them with no overlap.
 */
#include "backtester/wheel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ravoline {
namespace {

TEST(Wheel, PositionsInvertTheOrder) {
  for (int p = 0; p < kPockets; ++p) EXPECT_EQ(wheel_position(WHEEL_ORDER[p]), p);
  EXPECT_EQ(wheel_position(26), 36);
  EXPECT_EQ(wheel_position(32), 1);
}

TEST(Wheel, SectorNeighbourhoods) {
  struct Case {
    int n;
    std::set<uint8_t> expected;
  };
  const Case cases[] = {
      {17, {4, 21, 2, 25, 17, 34, 6, 27, 13}},
      {26, {28, 12, 35, 3, 26, 0, 32, 15, 19}},  // wraps over the end of the table
      {0, {12, 35, 3, 26, 0, 32, 15, 19, 4}},
      {40, {12, 35, 3, 26, 0, 32, 15, 19, 4}},  // out of range centres on zero
  };
  for (const auto& c : cases) EXPECT_EQ(get_sector_from_number(c.n), c.expected) << c.n;
}

TEST(Wheel, Distances) {
  struct Case {
    int from, to, signed_d, arc;
  };
  // Signed distance takes the shorter way round and is positive in table order. At exactly half a
  // turn, 18 pockets, the sign depends on the target (10 gives 18, 5 gives -18). Arc distance is
  // the magnitude.
  const Case cases[] = {
      {0, 32, 1, 1}, {32, 0, -1, 1}, {0, 26, -1, 1}, {0, 10, 18, 18}, {0, 5, -18, 18}, {7, 7, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signed_distance(c.from, c.to), c.signed_d) << c.from << "->" << c.to;
    EXPECT_EQ(arc_distance(c.from, c.to), c.arc) << c.from << "-" << c.to;
  }
}

TEST(Wheel, NamedSectorsPartitionTheWheel) {
  std::vector<int> all;
  for (auto n : VOISINS) all.push_back(n);
  for (auto n : TIERS) all.push_back(n);
  for (auto n : ORPHELINS) all.push_back(n);
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), 37u);
  for (int i = 0; i < 37; ++i) EXPECT_EQ(all[i], i);
  for (auto n : ZERO_SECTOR) EXPECT_TRUE(sector_contains(VOISINS, n));
  EXPECT_EQ(std::count_if(WHEEL_ORDER.begin(), WHEEL_ORDER.end(), [](int n) { return is_red(n); }), 18);
}

}  // namespace
}  // namespace ravoline
