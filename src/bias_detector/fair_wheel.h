#pragma once
// The tallies of fair wheels, for the Monte Carlo p-values of the bias tests: how often each of the
// 37 pockets comes up in a given number of spins. A tally is one multinomial draw, made of one
// binomial draw per pocket (pocket k takes Binomial(left, 1 / (37 - k)) of the spins still left), so a
// draw costs the same for 100 spins as for 100,000. The same seed gives the same tallies with any
// compiler and standard library: the generator's sequence is fixed, and the binomial draw is ours.
#include <array>
#include <cstdint>
#include <random>

#include "backtester/cancellation.h"
#include "backtester/wheel.h"

namespace ravoline {

using PocketCounts = std::array<uint32_t, kPockets>;

class FairWheel {
 public:
  explicit FairWheel(uint64_t seed) : generator_(seed) {}

  PocketCounts tally(uint32_t spins);

  // One draw of Binomial(n, p) for p in [0, 1/2].
  uint32_t binomial(uint32_t n, double p);

 private:
  double uniform();  // in (0, 1), both ends excluded
  uint32_t binomial_by_inversion(uint32_t n, double p);
  uint32_t binomial_by_rejection(uint32_t n, double p);

  std::mt19937_64 generator_;
};

// Calls visit(tally) for `draws` fair tallies of `spins` spins, from the generator seeded with `seed`;
// `cancel` is asked every 64 draws (a tenth of a millisecond or so).
template <class Visit>
void draw_fair_tallies(uint32_t spins, uint32_t draws, uint64_t seed, const Cancellation& cancel, Visit&& visit) {
  FairWheel wheel(seed);
  for (uint32_t i = 0; i < draws; ++i) {
    if (i % 64 == 0) cancel.check();
    visit(wheel.tally(spins));
  }
}

}  // namespace ravoline
