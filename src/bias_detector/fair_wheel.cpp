#include "bias_detector/fair_wheel.h"

#include <cmath>

namespace ravoline {
namespace {

// Below this mean the inversion walks a few steps; above it the rejection method's setup pays.
constexpr double kInversionMean = 10;

}  // namespace

double FairWheel::uniform() {
  // The top 53 bits, centred in their cell: never 0, never 1.
  return (static_cast<double>(generator_() >> 11) + 0.5) * 0x1p-53;
}

PocketCounts FairWheel::tally(uint32_t spins) {
  PocketCounts counts{};
  uint32_t left = spins;
  for (int pocket = 0; pocket + 1 < kPockets && left > 0; ++pocket) {
    // Given the pockets drawn so far, each spin left falls in this pocket with chance 1 / (pockets left).
    counts[pocket] = binomial(left, 1.0 / (kPockets - pocket));
    left -= counts[pocket];
  }
  counts[kPockets - 1] += left;
  return counts;
}

uint32_t FairWheel::binomial(uint32_t n, double p) {
  if (n == 0 || p <= 0) return 0;
  return n * p < kInversionMean ? binomial_by_inversion(n, p) : binomial_by_rejection(n, p);
}

// Walks up the probabilities P(X = x) = P(X = x - 1) * (n - x + 1) / x * p / q from P(X = 0) = q^n
// until they exceed a uniform draw.
uint32_t FairWheel::binomial_by_inversion(uint32_t n, double p) {
  const double q = 1 - p;
  const double odds = p / q;
  const double first = std::pow(q, n);
  for (;;) {
    double u = uniform();
    double probability = first;
    for (uint32_t x = 0; x <= n; ++x) {
      if (u <= probability) return x;
      u -= probability;
      probability *= (n - x) / (x + 1.0) * odds;
    }
    // The rounding of the running sum left u above all of it: a fresh draw.
  }
}

// Hörmann's transformed rejection with squeeze (BTRS, "The generation of binomial random variates",
// 1993), for n p >= 10 and p <= 1/2: k = floor((2a / us + b) u + c) from two uniforms; most draws are
// accepted by the squeeze, the rest by comparing log V with log f(k) / f(m) at the mode m (whose
// constants are only worked out when a draw first needs them).
uint32_t FairWheel::binomial_by_rejection(uint32_t n, double p) {
  const double q = 1 - p;
  const double spread = std::sqrt(n * p * q);
  const double b = 1.15 + 2.53 * spread;
  const double a = -0.0873 + 0.0248 * b + 0.01 * p;
  const double c = n * p + 0.5;
  const double squeeze = 0.92 - 4.2 / b;
  bool at_mode = false;
  double alpha = 0, log_odds = 0, mode = 0, log_mode_weight = 0;
  for (;;) {
    const double u = uniform() - 0.5;
    double v = uniform();
    const double us = 0.5 - std::fabs(u);
    const double k = std::floor((2 * a / us + b) * u + c);
    if (k < 0 || k > n) continue;
    if (us >= 0.07 && v <= squeeze) return static_cast<uint32_t>(k);
    if (!at_mode) {
      at_mode = true;
      alpha = (2.83 + 5.1 / b) * spread;
      log_odds = std::log(p / q);
      mode = std::floor((n + 1) * p);
      log_mode_weight = std::lgamma(mode + 1) + std::lgamma(n - mode + 1);
    }
    v = std::log(v * alpha / (a / (us * us) + b));
    if (v <= log_mode_weight - std::lgamma(k + 1) - std::lgamma(n - k + 1) + (k - mode) * log_odds)
      return static_cast<uint32_t>(k);
  }
}

}  // namespace ravoline
