#include "bias_detector/kuiper.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ravoline {

KuiperStatistic kuiper_statistic(const PocketCounts& by_position) {
  KuiperStatistic k;
  for (const uint32_t c : by_position) k.spins += c;
  // T(j) = 37 m (S(j) - F(j)), built up position by position; T is 0 before position 0 and again
  // after position 36, which is where the walk starts its highest and lowest points.
  const int64_t m = k.spins;
  int64_t t = 0, highest = 0, lowest = 0;
  int at_highest = kPockets - 1, at_lowest = kPockets - 1;
  for (int j = 0; j < kPockets; ++j) {
    t += kPockets * static_cast<int64_t>(by_position[j]) - m;
    if (t > highest) {
      highest = t;
      at_highest = j;
    }
    if (t < lowest) {
      lowest = t;
      at_lowest = j;
    }
  }
  k.d_plus = highest;
  k.d_minus = -lowest;
  k.arc_first = wrap_position(at_lowest + 1);
  k.arc_length = wrap_position(at_highest - at_lowest);
  return k;
}

MonteCarloShare monte_carlo_share(uint64_t hits, uint64_t draws) {
  const double cells = static_cast<double>(draws) + 1;
  MonteCarloShare share;
  share.p_value = (1 + static_cast<double>(hits)) / cells;
  share.error = std::sqrt(share.p_value * (1 - share.p_value) * static_cast<double>(draws)) / cells;
  return share;
}

KuiperTest kuiper_test(const PocketCounts& by_position, const Cancellation& cancel) {
  KuiperTest test;
  test.statistic = kuiper_statistic(by_position);
  const int64_t observed = test.statistic.scaled();
  std::vector<int64_t> fair;
  fair.reserve(kKuiperDraws);
  draw_fair_tallies(test.statistic.spins, kKuiperDraws, kKuiperSeed, cancel,
                    [&](const PocketCounts& tally) { fair.push_back(kuiper_statistic(tally).scaled()); });
  const auto hits = std::count_if(fair.begin(), fair.end(), [&](int64_t v) { return v >= observed; });
  test.p_value = monte_carlo_share(static_cast<uint64_t>(hits), kKuiperDraws).p_value;

  // (1 + hits) / (draws + 1) <= 1/20 allows at most (draws + 1) / 20 - 1 fair wheels at or above V: V must
  // exceed the ((draws + 1) / 20)-th largest of them.
  const std::size_t allowed = (kKuiperDraws + 1) / 20 - 1;
  std::nth_element(fair.begin(), fair.begin() + allowed, fair.end(), std::greater<>());
  test.critical_value = static_cast<double>(fair[allowed]) / (kPockets * static_cast<double>(test.statistic.spins));
  return test;
}

}  // namespace ravoline
