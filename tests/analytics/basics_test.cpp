/*
 * Pins the numeric helpers the backtester shares: number_text's shortest decimal text that reads
 * back as the same double, two rounding rules, a population mean and spread, and the largest fall
 * below a running peak together with the peak it fell from.
 */
#include "backtester/basics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ravoline {
namespace {

TEST(NumberText, ShortestFormThatReadsBack) {
  // Whole values print without a decimal point or exponent, even 1e21, and inexact results keep
  // all seventeen significant digits.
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
  // Exact halves go to the even neighbour on both sides of zero; other values round to the nearest
  // whole.
  EXPECT_EQ(round_half_even(12.5), 12);
  EXPECT_EQ(round_half_even(13.5), 14);
  EXPECT_EQ(round_half_even(-12.5), -12);
  EXPECT_EQ(round_half_even(85.49), 85);
  EXPECT_EQ(round_half_even(85.51), 86);
}

TEST(PopulationSpread, DividesByTheCount) {
  // Deviations of 1.5 and 0.5 from the mean of 2.5 give squares summing to 5, so the variance is 5
  // / 4 over the count of 4.
  const std::vector<double> four = {1, 2, 3, 4};
  EXPECT_DOUBLE_EQ(population_spread(four).mean, 2.5);
  EXPECT_DOUBLE_EQ(population_spread(four).std_dev, std::sqrt(1.25));
  const std::vector<double> one = {-7};
  EXPECT_EQ(population_spread(one).mean, -7);
  EXPECT_EQ(population_spread(one).std_dev, 0);
  // An empty list has no mean, so both figures are NaN rather than 0.
  EXPECT_TRUE(std::isnan(population_spread({}).mean));
  EXPECT_TRUE(std::isnan(population_spread({}).std_dev));
}

TEST(MaxDrawdown, IsTheLargestFallBelowARunningPeak) {
  const struct {
    const char* name;
    std::vector<double> curve;
    double start, fall, peak;
  } cases[] = {
      {"only rises", {320, 380, 440, 508}, 300, 0, 300},
      {"falls after its peak", {88, 136, 160, 148, 124, 88, 52, 124, 112, 160}, 100, 108, 160},
      // The low of 64 comes before the high of 304: only the fall from the start counts.
      {"low before the high", {88, 64, 136, 160, 184, 208, 232, 256, 280, 304}, 100, 36, 100},
      {"only falls, from the start", {-10, -30, -25}, 0, 30, 0},
      // The larger fall in money is the later one, from a higher peak.
      {"two falls", {50, 1000, 800}, 100, 200, 1000},
      {"no value", {}, 100, 0, 100},
  };
  // The running peak starts at the start value, so a curve that never rises above it falls from
  // the start, and an empty curve reports no fall with the start as its peak.
  for (const auto& c : cases) {
    const Drawdown d = max_drawdown(c.curve, c.start);
    EXPECT_EQ(d.fall, c.fall) << c.name;
    EXPECT_EQ(d.peak, c.peak) << c.name;
  }
}

}  // namespace
}  // namespace ravoline
