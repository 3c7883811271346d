/*
 * Checks calculate_kelly_bet(capital, numbers covered, confidence, chip, safety) against a table
 * of expected results, comparing every field of the returned stake. Stakes and caps are compared
 * exactly, the derived rates to five significant digits, and a last test brackets the confidence
 * at which the edge on seven numbers crosses zero.
 */
#include "backtester/kelly.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ravoline {
namespace {

struct KellyCase {
  const char* name;
  double capital;
  uint32_t numbers;
  double confidence, chip, safety;
  double recommended, fraction, edge;
  bool should_bet;
  double percentage, max_safe;
};

class KellyTest : public ::testing::TestWithParam<KellyCase> {};

TEST_P(KellyTest, SizesTheStake) {
  const auto& c = GetParam();
  const auto r = calculate_kelly_bet(c.capital, c.numbers, c.confidence, c.chip, c.safety);
  EXPECT_DOUBLE_EQ(r.recommended_bet, c.recommended);
  // The expected figures are given to five significant digits.
  EXPECT_NEAR(r.kelly_fraction, c.fraction, 5e-5 * c.fraction);
  // Edges can be negative, hence the absolute value; an expected 0 leaves no tolerance, so zero
  // fractions and percentages must come back exactly 0.
  EXPECT_NEAR(r.edge, c.edge, 5e-5 * std::abs(c.edge));
  EXPECT_EQ(r.should_bet, c.should_bet);
  EXPECT_NEAR(r.bet_percentage, c.percentage, 5e-5 * c.percentage);
  EXPECT_DOUBLE_EQ(r.max_safe_bet, c.max_safe);
}

// Worked row: 300 × 0.0042404 ≈ 1.27 rises to 2 chips of 1, or to one chip of 5, and
// bet_percentage is 2 / 300 × 100 = 0.66667; max_safe_bet is 5% of capital in every row that has
// both capital and numbers.
const KellyCase kCases[] = {
    {"RoundedUpToWholeChips", 300, 7, 50, 1, 0.25, 2, 0.0042404, 7.027, true, 0.66667, 15},
    {"LargerChip", 300, 7, 50, 5, 0.25, 5, 0.0042404, 7.027, true, 1.66667, 15},
    {"NoConfidenceIsTheHouseEdge", 300, 7, 0, 1, 0.25, 0, 0, -2.7027, false, 0, 15},
    {"FullConfidence", 300, 7, 100, 1, 0.25, 4, 0.010112, 16.757, true, 1.33333, 15},
    {"FullKelly", 1000, 7, 100, 1, 1, 41, 0.040447, 16.757, true, 4.1, 50},
    // 3 * ceil(80.9 / 3) = 81 is cut to the cap of 50, which is not a multiple of the chip.
    {"CapIsNotRoundedToChips", 1000, 7, 100, 3, 2, 50, 0.080894, 16.757, true, 5, 50},
    {"ThirtySixNumbersHaveNoOdds", 300, 36, 50, 1, 0.25, 0, 0, 7.027, false, 0, 15},
    {"ThirtySevenNumbersHaveNegativeOdds", 300, 37, 50, 1, 0.25, 0, 0, 7.027, false, 0, 15},
    {"NoNumbers", 300, 0, 50, 1, 0.25, 0, 0, -2.7, false, 0, 0},
    {"NoCapital", 0, 7, 50, 1, 0.25, 0, 0, -2.7, false, 0, 0},
    {"NegativeCapital", -10, 7, 50, 1, 0.25, 0, 0, -2.7, false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, KellyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kelly, EdgeTurnsPositiveNearFourteenPercentConfidence) {
  EXPECT_LT(calculate_kelly_bet(300, 7, 13.8, 1, 0.25).edge, 0);
  EXPECT_GT(calculate_kelly_bet(300, 7, 14.0, 1, 0.25).edge, 0);
}

}  // namespace
}  // namespace ravoline
