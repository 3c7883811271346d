#pragma once
// Kuiper's test of the spins' wheel positions against the discrete uniform on the wheel's circle.
//
// With S(j) the share of the m spins at positions 0 to j and F(j) = (j + 1) / 37 its fair value,
// D+ = max over j of S(j) - F(j), D- = max over j of F(j) - S(j) (both at least 0, the value before
// position 0), and V = D+ + D-. Cutting the circle elsewhere adds one constant to every S(j) - F(j),
// so V does not depend on where position 0 is put; and V is the largest excess of the spins' share
// over the fair share that any arc of consecutive pockets holds (the arc after the lowest point of
// S - F up to its highest). Its p-value is the Monte Carlo share of fair wheels with the same number
// of spins whose V is at least as large.
#include <cstdint>

#include "backtester/cancellation.h"
#include "bias_detector/fair_wheel.h"

namespace ravoline {

// The sector verdict's Monte Carlo; the evidence command's defaults are the same, so that its
// Kuiper p-value is the verdict's.
inline constexpr uint32_t kKuiperDraws = 10000;
inline constexpr uint32_t kKuiperSeed = 1;

struct KuiperStatistic {
  // In units of 1 / (37 m), where every S(j) - F(j) is a whole number: ties compare exactly.
  int64_t d_plus = 0;
  int64_t d_minus = 0;
  int64_t scaled() const { return d_plus + d_minus; }
  uint32_t spins = 0;  // m
  double value() const { return static_cast<double>(scaled()) / (kPockets * static_cast<double>(spins)); }  // V; NaN for m = 0
  // The arc that holds the excess V: `arc_length` positions from `arc_first` on (0 when V is 0).
  int arc_first = 0;
  int arc_length = 0;
};

// counts: spins per wheel position (0 for zero, 1 for 32, ...).
KuiperStatistic kuiper_statistic(const PocketCounts& by_position);

// A Monte Carlo p-value: the observed list counted among the draws, (1 + hits) / (draws + 1), so
// that it is never 0 and a test at level alpha rejects a fair wheel at most alpha of the time; with
// the standard error of that share.
struct MonteCarloShare {
  double p_value = 1;
  double error = 0;
};
MonteCarloShare monte_carlo_share(uint64_t hits, uint64_t draws);

struct KuiperTest {
  KuiperStatistic statistic;
  double p_value = 1;
  // The V above which p_value is at most 0.05 (the 5 % point of the fair wheels' V).
  double critical_value = 0;
};

// Over kKuiperDraws fair wheels from kKuiperSeed; at least one spin on the wheel.
KuiperTest kuiper_test(const PocketCounts& by_position, const Cancellation& cancel = Cancellation());

}  // namespace ravoline
