// The distribution functions against values from scipy.stats and statsmodels (betainc, beta.sf,
// beta.ppf, binomtest with alternative "greater", chi2.sf, multipletests with method "holm"), at the
// points the bias evidence meets: small and huge shape parameters, tails far below 1e-10.
#include "bias_detector/probability.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ravoline {
namespace {

// Within `relative` of the reference, or both below 1e-300.
::testing::AssertionResult near(double actual, double expected, double relative) {
  // The floor of 1e-300 lets an expected 0, such as 3 successes in 1 trial or χ² at 3600, pass
  // only when the result is 0 or below that floor.
  if (std::fabs(actual - expected) <= std::max(relative * std::fabs(expected), 1e-300))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " against " << expected;
}

struct BetaCase {
  double x, a, b, cdf, upper;
};

// Each tail is checked on its own: at x = 0.47 the lower tail of 6.5e-21 is far below what 1 minus
// the upper tail can resolve in double precision, so it must be computed directly.
TEST(RegularizedBeta, BothTailsMatchScipy) {
  const BetaCase cases[] = {
      {0.5, 1, 1, 0.5, 0.5},
      {0.02, 3, 200, 0.7706531762613869, 0.2293468237386084},
      {1.0 / 36, 41, 1000, 0.018037547578937167, 0.9819624524210796},
      {1.0 / 36, 2804, 97233, 0.3163319970122137, 0.6836680029662161},
      {0.3, 0.5, 0.5, 0.3690101195655454, 0.6309898804344546},
      {0.9, 50, 3, 0.09663328513725218, 0.9033667148627478},
      {1.0 / 36, 1, 36, 0.6372899668929275, 0.36271003310707234},
      {0.47, 1200, 900, 6.51159694709628e-21, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(near(regularized_beta(c.x, c.a, c.b), c.cdf, 1e-9)) << c.x << " " << c.a << " " << c.b;
    EXPECT_TRUE(near(regularized_beta_upper(c.x, c.a, c.b), c.upper, 1e-9)) << c.x << " " << c.a << " " << c.b;
  }
  // The ends of the interval must come back exactly 0 and 1.
  EXPECT_EQ(regularized_beta(0, 2, 3), 0);
  EXPECT_EQ(regularized_beta(1, 2, 3), 1);
}

// beta_quantile(q, a, b) is checked as the inverse of the lower tail, down to 5.1e-7 for a huge b.
TEST(BetaQuantile, MatchesScipyDownToTinyQuantiles) {
  const struct {
    double q, a, b, quantile;
  } cases[] = {
      {0.05, 1, 36, 0.001423799167813332},       {0.95, 1, 36, 0.07984650951989439},
      {0.05, 41, 1000, 0.030001322534109563},    {0.95, 2804, 97233, 0.028893341282815815},
      {0.5, 0.5, 0.5, 0.5},                      {0.05, 1, 100036, 5.127482230124819e-07},
      {0.999, 3, 4, 0.9060461166111048},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(near(beta_quantile(c.q, c.a, c.b), c.quantile, 1e-10)) << c.q << " " << c.a << " " << c.b;
}

// binomial_tail(k, n, p) is P(X ≥ k): k = 0 gives 1, k above n gives 0, and k far under the mean
// gives 1.
TEST(BinomialTail, MatchesScipysOneSidedTest) {
  const struct {
    uint64_t k, n;
    double p, tail;
  } cases[] = {
      {0, 10, 0.3, 1.0},
      {1, 10, 0.3, 0.9717524751},
      {10, 10, 0.3, 5.9048999999999975e-06},
      {40, 1000, 1.0 / 37, 0.01051701065150313},
      {65, 1040, 1.0 / 37, 9.887829221631482e-10},
      {100, 100, 1.0 / 37, 1.5129605124809446e-157},
      {2804, 100000, 1.0 / 37, 0.025175072865806513},
      {3, 1, 0.5, 0.0},
      {120, 2150, 9.0 / 37, 1.0},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(binomial_tail(c.k, c.n, c.p), c.tail, 1e-9)) << c.k << " of " << c.n;
}

// chi_square_survival(x, degrees) is P(X > x), running from 1 for x near 0 to 0 at x = 3600.
TEST(ChiSquareSurvival, MatchesScipyOnBothSidesOfTheMean) {
  const struct {
    double x, degrees, survival;
  } cases[] = {
      {36, 36, 0.46864766955533643},         {0.5, 36, 1.0},
      {50.998, 36, 0.05000444239967348},     {86.15, 36, 5.3938985678638945e-06},
      {3600, 36, 0.0},                       {3.841, 1, 0.050013683763956804},
      {200, 36, 1.2570844105839878e-24},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(chi_square_survival(c.x, c.degrees), c.survival, 1e-9)) << c.x;
}

// Holm: the i-th smallest of m p-values is multiplied by m − i + 1, a running maximum keeps the
// results monotone, and each is capped at 1. First case: 0.005 × 4 = 0.02, 0.01 × 3 = 0.03, 0.03 ×
// 2 = 0.06, and 0.04 × 1 = 0.04 is lifted to 0.06.
TEST(HolmAdjust, MatchesStatsmodels) {
  const struct {
    std::vector<double> raw, adjusted;
  } cases[] = {
      // Step-down in order, each returned in its own place.
      {{0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
      // Capped at 1.
      {{0.5, 0.5, 0.5}, {1, 1, 1}},
      // Kept monotone: 0.04 * 2 = 0.08 is lifted to the 0.09 before it.
      {{0.02, 0.001, 0.9, 0.03, 0.04}, {0.08, 0.005, 0.9, 0.09, 0.09}},
      {{0.3}, {0.3}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    const auto adjusted = holm_adjust(c.raw);
    ASSERT_EQ(adjusted.size(), c.adjusted.size());
    for (std::size_t i = 0; i < adjusted.size(); ++i) EXPECT_TRUE(near(adjusted[i], c.adjusted[i], 1e-12)) << i;
  }
}

}  // namespace
}  // namespace ravoline
