// Kuiper's statistic of wheel positions against its two readings: D+ + D- from the empirical
// distribution function, and the largest excess share held by an arc of consecutive pockets
// (checked by trying every arc). Neither depends on where the circle is cut.
#include "bias_detector/kuiper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace ravoline {
namespace {

struct Reference {
  double d_plus = 0, d_minus = 0, largest_arc_excess = 0;
};

// D+ = max over j of S(j) - F(j) and D- = max over j of F(j) - S(j), both at least 0, with
// S(j) the share of spins at positions 0..j and F(j) = (j + 1) / 37; and the largest excess share of
// any arc over its fair share, by trying every start and length.
Reference reference(const PocketCounts& counts) {
  const double m = std::accumulate(counts.begin(), counts.end(), 0.0);
  Reference r;
  double below = 0;
  for (int j = 0; j < kPockets; ++j) {
    below += counts[j];
    r.d_plus = std::max(r.d_plus, below / m - (j + 1) / 37.0);
    r.d_minus = std::max(r.d_minus, (j + 1) / 37.0 - below / m);
  }
  for (int start = 0; start < kPockets; ++start) {
    double inside = 0;
    for (int length = 1; length <= kPockets; ++length) {
      inside += counts[(start + length - 1) % kPockets];
      r.largest_arc_excess = std::max(r.largest_arc_excess, inside / m - length / 37.0);
    }
  }
  return r;
}

double arc_excess(const PocketCounts& counts, const KuiperStatistic& k) {
  double inside = 0;
  for (int i = 0; i < k.arc_length; ++i) inside += counts[(k.arc_first + i) % kPockets];
  return inside / k.spins - k.arc_length / 37.0;
}

PocketCounts turned(const PocketCounts& counts, int by) {
  PocketCounts out{};
  for (int p = 0; p < kPockets; ++p) out[(p + by) % kPockets] = counts[p];
  return out;
}

TEST(Kuiper, HandMadeSpreads) {
  PocketCounts even{};
  even.fill(3);
  PocketCounts one_pocket{};
  one_pocket[20] = 50;
  PocketCounts hot_arc{};
  hot_arc.fill(10);
  for (int p = 35; p < 35 + 5; ++p) hot_arc[p % kPockets] += 6;  // positions 35, 36, 0, 1, 2
  const struct {
    const char* name;
    PocketCounts counts;
    double v;
    int arc_first, arc_length;
  } cases[] = {
      {"even", even, 0, 0, 0},
      {"one pocket", one_pocket, 36.0 / 37, 20, 1},
      // 80 of 400 spins above the fair 5 / 37 of the wheel, across position 0.
      {"hot arc over zero", hot_arc, 80.0 / 400 - 5.0 / 37, 35, 5},
  };
  for (const auto& c : cases) {
    const KuiperStatistic k = kuiper_statistic(c.counts);
    EXPECT_NEAR(k.value(), c.v, 1e-12) << c.name;
    EXPECT_EQ(k.arc_length, c.arc_length) << c.name;
    if (c.arc_length > 0) {
      EXPECT_EQ(k.arc_first, c.arc_first) << c.name;
    }
  }
}

TEST(Kuiper, MatchesBothReadingsAndIgnoresWhereTheCircleIsCut) {
  std::mt19937 rng(17);
  for (int round = 0; round < 300; ++round) {
    // Some spreads even, some with a hot arc, some sparse enough to leave pockets empty.
    const int spins = std::uniform_int_distribution<int>(1, round % 3 == 0 ? 40 : 3000)(rng);
    const int hot_start = std::uniform_int_distribution<int>(0, 36)(rng);
    const int hot_length = std::uniform_int_distribution<int>(1, 20)(rng);
    std::uniform_int_distribution<int> pocket(0, 36), arc(0, hot_length - 1);
    PocketCounts counts{};
    for (int i = 0; i < spins; ++i)
      ++counts[round % 2 && i % 4 == 0 ? (hot_start + arc(rng)) % kPockets : pocket(rng)];

    const KuiperStatistic k = kuiper_statistic(counts);
    const Reference r = reference(counts);
    EXPECT_NEAR(static_cast<double>(k.d_plus) / (37.0 * spins), r.d_plus, 1e-12) << round;
    EXPECT_NEAR(static_cast<double>(k.d_minus) / (37.0 * spins), r.d_minus, 1e-12) << round;
    EXPECT_NEAR(k.value(), r.d_plus + r.d_minus, 1e-12) << round;
    EXPECT_NEAR(k.value(), r.largest_arc_excess, 1e-12) << round;
    EXPECT_NEAR(arc_excess(counts, k), k.value(), 1e-12) << round;
    const int by = std::uniform_int_distribution<int>(1, 36)(rng);
    EXPECT_EQ(kuiper_statistic(turned(counts, by)).scaled(), k.scaled()) << round << " turned by " << by;
  }
}

TEST(Kuiper, MonteCarloShareCountsTheObservedListAmongTheDraws) {
  const struct {
    uint64_t hits, draws;
    double p_value, error;
  } cases[] = {
      {0, 9999, 1e-4, std::sqrt(1e-4 * (1 - 1e-4) * 9999) / 10000},
      {499, 9999, 0.05, std::sqrt(0.05 * 0.95 * 9999) / 10000},
      {9999, 9999, 1, 0},
      {0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    const MonteCarloShare share = monte_carlo_share(c.hits, c.draws);
    EXPECT_DOUBLE_EQ(share.p_value, c.p_value) << c.hits;
    EXPECT_DOUBLE_EQ(share.error, c.error) << c.hits;
  }
}

}  // namespace
}  // namespace ravoline
