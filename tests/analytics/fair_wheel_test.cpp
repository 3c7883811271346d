// The fair wheels behind the Monte Carlo p-values: each binomial draw against the binomial
// distribution (a chi-square goodness of fit over its histogram), each tally against the even
// spread, and the same seed giving the same tallies.
#include "bias_detector/fair_wheel.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <vector>

#include "bias_detector/probability.h"

namespace ravoline {
namespace {

// The chi-square p-value of the draws' histogram against Binomial(n, p): neighbouring values are
// pooled until a cell expects 5 draws, and the upper tail left over joins the last cell.
double binomial_fit(const std::map<uint32_t, uint64_t>& histogram, uint32_t n, double p, uint64_t draws) {
  const auto drawn = [&](uint32_t k) {
    const auto found = histogram.find(k);
    return found == histogram.end() ? 0.0 : static_cast<double>(found->second);
  };
  std::vector<double> expected, observed;
  double e = 0, o = 0;
  for (uint32_t k = 0; k <= n; ++k) {
    e += (binomial_tail(k, n, p) - binomial_tail(k + 1, n, p)) * static_cast<double>(draws);
    o += drawn(k);
    const double beyond = binomial_tail(k + 1, n, p) * static_cast<double>(draws);
    if (beyond < 5) {
      for (auto it = histogram.upper_bound(k); it != histogram.end(); ++it) o += static_cast<double>(it->second);
      e += beyond;
      break;
    }
    if (e >= 5) {
      expected.push_back(e);
      observed.push_back(o);
      e = o = 0;
    }
  }
  if (expected.empty() || e >= 5) {
    expected.push_back(e);
    observed.push_back(o);
  } else {
    expected.back() += e;
    observed.back() += o;
  }
  double statistic = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    statistic += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
  return chi_square_survival(statistic, static_cast<double>(expected.size() - 1));
}

TEST(FairWheel, BinomialDrawsFollowTheBinomialDistribution) {
  // Both methods: walking up the probabilities below a mean of 10, rejection above.
  const struct {
    uint32_t n;
    double p;
  } cases[] = {{30, 0.1}, {200, 1.0 / 37}, {19, 0.5}, {1000, 1.0 / 37}, {540, 0.5}, {100000, 1.0 / 37}, {1, 0.5}};
  constexpr uint64_t kDraws = 200000;
  for (const auto& c : cases) {
    FairWheel wheel(11);
    std::map<uint32_t, uint64_t> histogram;
    for (uint64_t i = 0; i < kDraws; ++i) ++histogram[wheel.binomial(c.n, c.p)];
    EXPECT_LE(histogram.rbegin()->first, c.n);
    EXPECT_GT(binomial_fit(histogram, c.n, c.p, kDraws), 1e-4) << c.n << " " << c.p;
  }
}

TEST(FairWheel, TalliesAreEvenOverThePockets) {
  for (const uint32_t spins : {0u, 1u, 100u, 1000u, 100000u}) {
    FairWheel wheel(3);
    std::array<double, kPockets> totals{};
    constexpr int kTallies = 20000;
    for (int i = 0; i < kTallies; ++i) {
      const PocketCounts tally = wheel.tally(spins);
      ASSERT_EQ(std::accumulate(tally.begin(), tally.end(), 0u), spins);
      for (int k = 0; k < kPockets; ++k) totals[k] += tally[k];
    }
    if (spins == 0) continue;
    // The pockets' totals are a multinomial of spins * kTallies over 37 even cells.
    const double expected = static_cast<double>(spins) * kTallies / kPockets;
    double statistic = 0;
    for (const double total : totals) statistic += (total - expected) * (total - expected) / expected;
    EXPECT_GT(chi_square_survival(statistic, kPockets - 1), 1e-4) << spins;
  }
}

TEST(FairWheel, TheSeedFixesTheTallies) {
  FairWheel first(5), again(5), other(6);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const PocketCounts a = first.tally(2000);
    EXPECT_EQ(a, again.tally(2000));
    differs |= a != other.tally(2000);
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace ravoline
