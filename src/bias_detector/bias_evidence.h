#pragma once
// The evidence behind a "hot" number or sector, figure by figure, so that a player can see how much
// a count says: exact binomial tails with Holm's adjustment across the family looked at, the
// posterior chance of an edge over the house (a straight bet pays 35 to 1, so it breaks even at a
// chance of 1 in 36, above the fair 1 in 37), the family-wise chance of the largest count on a fair
// wheel, chi-square over the numbers and Kuiper over the wheel's circle. Numbers above 36 are skipped.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backtester/cancellation.h"
#include "backtester/json_writer.h"

namespace ravoline {

// The posterior below is the one of a flat Dirichlet prior over the 37 chances: a number seen c times
// in N spins has the marginal Beta(c + 1, N - c + 36), a sector of s numbers seen c times
// Beta(c + s, N - c + 37 - s).
struct NumberEvidence {
  uint8_t number = 0;
  uint32_t observed = 0;
  double expected = 0;          // N / 37
  double p_value = 0;           // P(X >= observed), X ~ Binomial(N, 1/37)
  double holm_p_value = 0;      // Holm's adjustment across the 37 numbers
  double edge_probability = 0;  // posterior P(chance > 1/36)
  double posterior_mean = 0;    // (c + 1) / (N + 37)
  double credible_low = 0;      // posterior 5 % quantile
  double credible_high = 0;     // posterior 95 % quantile
};

struct SectorEvidence {
  std::string name;              // "voisins", "tiers", "orphelins", "zero", or "n{number}" for its nine pockets
  std::vector<uint8_t> numbers;  // in wheel order
  uint32_t observed = 0;
  double expected = 0;          // N s / 37
  double break_even = 0;        // s / 36: a straight bet on each of its numbers breaks even at this share
  double p_value = 0;           // P(X >= observed), X ~ Binomial(N, s/37)
  double holm_p_value = 0;      // Holm's adjustment across the 41 sectors
  double edge_probability = 0;  // posterior P(share > s/36)
};

struct BiasEvidence {
  uint32_t total_spins = 0;  // N, the spins on the wheel
  double chi_square_value = 0;
  double chi_square_p_value = 0;  // 36 degrees of freedom
  double kuiper_statistic = 0;    // V = D+ + D- of the wheel positions (kuiper.h)
  double kuiper_p_value = 0;      // Monte Carlo over the draws
  std::vector<NumberEvidence> numbers;  // most frequent first, then by number
  // P(some number comes up at least as often as the most frequent one did) on a fair wheel, by Monte
  // Carlo over the same draws, with its standard error.
  double max_count_p_value = 0;
  double max_count_p_error = 0;
  std::vector<SectorEvidence> sectors;  // voisins, tiers, orphelins, zero, then n0 to n36
  // Spins a one-sided test at 5 % with 80 % power needs to confirm the most frequent number's edge if
  // its observed rate were its true one; none when that rate is not above 1/36.
  std::optional<uint64_t> spins_needed;
};

// `draws` fair wheels of N spins from the generator seeded with `seed` (the same seed gives the same
// answer); `cancel` is asked between blocks of draws.
BiasEvidence bias_evidence(std::span<const uint8_t> spins, uint32_t draws, uint64_t seed,
                           const Cancellation& cancel = Cancellation());

void write_json(JsonWriter& w, const NumberEvidence& e);
void write_json(JsonWriter& w, const SectorEvidence& e);
void write_json(JsonWriter& w, const BiasEvidence& e);

}  // namespace ravoline
