#include "backtester/basics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ravoline {
namespace {

TEST(NumberText, ShortestFormThatReadsBack) {
  const std::pair<double, const char*> cases[] = {
      {60, "60"},         {1.5, "1.5"},     {0, "0"},           {50.998, "50.998"}, {0.1, "0.1"},
      {0.0001, "0.0001"}, {3600, "3600"},   {-2.5, "-2.5"},     {1e21, "1000000000000000000000"},
      {1.0 / 3, "0.3333333333333333"},      {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number_text(value), text) << value;
}

TEST(Rounding, HalvesAwayFromZeroAtTheGivenDecimals) {
  EXPECT_EQ(round_half_away(50.996, 2), 51);
  EXPECT_EQ(round_half_away(50.994, 2), 50.99);
  EXPECT_EQ(round_half_away(-0.125, 2), -0.13);
  EXPECT_EQ(round_half_away(0.12345, 4), 0.1235);  // 0.12345 is stored just above the half
  EXPECT_EQ(round_half_away(2.5, 0), 3);
}

TEST(Rounding, HalvesToEvenForWholeValues) {
  EXPECT_EQ(round_half_even(12.5), 12);
  EXPECT_EQ(round_half_even(13.5), 14);
  EXPECT_EQ(round_half_even(-12.5), -12);
  EXPECT_EQ(round_half_even(85.49), 85);
  EXPECT_EQ(round_half_even(85.51), 86);
}

TEST(PopulationSpread, DividesByTheCount) {
  const std::vector<double> four = {1, 2, 3, 4};
  EXPECT_DOUBLE_EQ(population_spread(four).mean, 2.5);
  EXPECT_DOUBLE_EQ(population_spread(four).std_dev, std::sqrt(1.25));
  const std::vector<double> one = {-7};
  EXPECT_EQ(population_spread(one).mean, -7);
  EXPECT_EQ(population_spread(one).std_dev, 0);
  EXPECT_TRUE(std::isnan(population_spread({}).mean));
  EXPECT_TRUE(std::isnan(population_spread({}).std_dev));
}

}  // namespace
}  // namespace ravoline
