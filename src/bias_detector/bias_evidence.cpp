/*
 * Builds the evidence behind a hot number or sector from one list of spins. It tallies the pockets
 * and reorders the tally by wheel position for Kuiper's statistic. One pass over seeded fair
 * wheels then yields both the Kuiper and the largest-count Monte Carlo p-values. After that come
 * chi-square with its survival chance, the 37 per-number records and the 41 sector records, each
 * family Holm-adjusted, and the spins needed to confirm the leader. The write_json overloads emit
 * every field in the order the structs declare them.
 */
#include "bias_detector/bias_evidence.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "backtester/wheel.h"
#include "bias_detector/kuiper.h"
#include "bias_detector/probability.h"

namespace ravoline {
namespace {

constexpr double kFairChance = 1.0 / kPockets;
constexpr double kBreakEven = 1.0 / 36;  // a straight bet returns 36 times its stake
// The 37 counts must sum to the total, which leaves 36 free.
constexpr double kDegreesOfFreedom = kPockets - 1;
// Together these bound a 90 % credible interval.
constexpr double kCredibleLow = 0.05, kCredibleHigh = 0.95;
// Standard normal quantiles: a one-sided test at 5 % and a power of 80 %.
constexpr double kZLevel = 1.6448536269514722;
constexpr double kZPower = 0.8416212335729143;
// Four pockets on each side plus the centre make the nine of a neighbourhood.
constexpr int kNeighbourhoodHalfWidth = 4;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Callers pass total 0 only behind a guard, since expected would then be 0. Example: 74 spins
// expect 2 per number, and a count of 5 adds (5 - 2)^2 / 2 = 4.5.
double chi_square(const PocketCounts& counts, uint32_t total) {
  const double expected = total * kFairChance;
  double sum = 0;
  for (const uint32_t observed : counts) sum += (observed - expected) * (observed - expected) / expected;
  return sum;
}

NumberEvidence number_evidence(uint8_t number, uint32_t observed, uint32_t total) {
  // The marginal Beta(c + 1, N - c + 36); for instance c = 5 and N = 74 give a = 6, b = 105.
  const double a = observed + 1.0, b = static_cast<double>(total) - observed + (kPockets - 1);
  NumberEvidence e;
  e.number = number;
  e.observed = observed;
  e.expected = total * kFairChance;
  e.p_value = binomial_tail(observed, total, kFairChance);
  // The posterior share of chances above 1/36, the straight bet's break-even.
  e.edge_probability = regularized_beta_upper(kBreakEven, a, b);
  e.posterior_mean = a / (a + b);
  e.credible_low = beta_quantile(kCredibleLow, a, b);
  e.credible_high = beta_quantile(kCredibleHigh, a, b);
  return e;
}

SectorEvidence sector_evidence(std::string name, std::vector<uint8_t> numbers, const PocketCounts& counts,
                               uint32_t total) {
  SectorEvidence e;
  const double size = static_cast<double>(numbers.size());
  for (const uint8_t n : numbers) e.observed += counts[n];
  e.name = std::move(name);
  e.numbers = std::move(numbers);
  e.expected = total * size / kPockets;
  // A nine-pocket neighbourhood breaks even at 0.25, just above its fair 9/37 of about 0.243.
  e.break_even = size / 36;
  e.p_value = binomial_tail(e.observed, total, size / kPockets);
  // The sector marginal Beta(c + s, N - c + 37 - s).
  e.edge_probability =
      regularized_beta_upper(e.break_even, e.observed + size, static_cast<double>(total) - e.observed + kPockets - size);
  return e;
}

// The nine pockets around a number, in wheel order.
std::vector<uint8_t> neighbourhood(int number) {
  std::vector<uint8_t> numbers;
  // Offsets -4 to 4 from the number's position, taken around the circle by wrap_position.
  for (int k = -kNeighbourhoodHalfWidth; k <= kNeighbourhoodHalfWidth; ++k)
    numbers.push_back(WHEEL_ORDER[wrap_position(wheel_position(number) + k)]);
  return numbers;
}

std::vector<SectorEvidence> sectors_of(const PocketCounts& counts, uint32_t total) {
  std::vector<SectorEvidence> sectors;
  // The order is fixed: the four named sectors, then n0 to n36, 41 records that Holm adjusts as
  // one family.
  sectors.push_back(sector_evidence("voisins", {VOISINS.begin(), VOISINS.end()}, counts, total));
  sectors.push_back(sector_evidence("tiers", {TIERS.begin(), TIERS.end()}, counts, total));
  sectors.push_back(sector_evidence("orphelins", {ORPHELINS.begin(), ORPHELINS.end()}, counts, total));
  sectors.push_back(sector_evidence("zero", {ZERO_SECTOR.begin(), ZERO_SECTOR.end()}, counts, total));
  for (int n = 0; n < kPockets; ++n) {
    std::string name = "n";
    name += std::to_string(n);  // appended, not `"n" + ...`: GCC 12 warns falsely about the concatenation
    sectors.push_back(sector_evidence(std::move(name), neighbourhood(n), counts, total));
  }
  return sectors;
}

template <class Record>
void adjust_by_holm(std::vector<Record>& records) {
  std::vector<double> p_values;
  for (const auto& r : records) p_values.push_back(r.p_value);
  // holm_adjust returns the values in input order, so index i still belongs to records[i].
  const auto adjusted = holm_adjust(p_values);
  for (std::size_t i = 0; i < records.size(); ++i) records[i].holm_p_value = adjusted[i];
}

// n = ((z_level sqrt(p0 q0) + z_power sqrt(p1 q1)) / (p1 - p0))^2, with p0 the break-even and p1 the rate.
std::optional<uint64_t> spins_to_confirm(uint32_t observed, uint32_t total) {
  if (total == 0) return std::nullopt;
  const double rate = static_cast<double>(observed) / total;
  // A rate at or below break-even has no edge to confirm.
  if (rate <= kBreakEven) return std::nullopt;
  // Example: a rate of 0.05 gives root of about 20.42, so about 417 spins.
  const double root = (kZLevel * std::sqrt(kBreakEven * (1 - kBreakEven)) + kZPower * std::sqrt(rate * (1 - rate))) /
                      (rate - kBreakEven);
  return static_cast<uint64_t>(std::ceil(root * root));
}

}  // namespace

BiasEvidence bias_evidence(std::span<const uint8_t> spins, uint32_t draws, uint64_t seed, const Cancellation& cancel) {
  const PocketCounts counts = count_numbers(spins);
  BiasEvidence r;
  // The total counts only the spins that were tallied, not the list's length.
  for (const uint32_t c : counts) r.total_spins += c;
  const uint32_t total = r.total_spins;

  PocketCounts by_position{};
  // Kuiper reads the counts in wheel order, so each position takes its number's count.
  for (int position = 0; position < kPockets; ++position) by_position[position] = counts[WHEEL_ORDER[position]];
  const KuiperStatistic kuiper = kuiper_statistic(by_position);
  // This is compared with each fair wheel's own largest count, which makes the p-value cover all
  // 37 numbers at once.
  const uint32_t largest = *std::max_element(counts.begin(), counts.end());

  // Both Monte Carlo p-values over the same fair wheels.
  uint64_t kuiper_hits = 0, largest_hits = 0;
  // Both tests share the same draws and seed, so the same inputs give the same p-values. Scaled
  // Kuiper values share the unit 1/(37N), so ties compare exactly.
  draw_fair_tallies(total, draws, seed, cancel, [&](const PocketCounts& fair) {
    if (kuiper_statistic(fair).scaled() >= kuiper.scaled()) ++kuiper_hits;
    if (*std::max_element(fair.begin(), fair.end()) >= largest) ++largest_hits;
  });
  const MonteCarloShare largest_share = monte_carlo_share(largest_hits, draws);
  r.max_count_p_value = largest_share.p_value;
  r.max_count_p_error = largest_share.error;

  // Without a spin there is no statistic to test.
  r.chi_square_value = total == 0 ? kNotANumber : chi_square(counts, total);
  r.chi_square_p_value = total == 0 ? kNotANumber : chi_square_survival(r.chi_square_value, kDegreesOfFreedom);
  r.kuiper_statistic = kuiper.value();
  r.kuiper_p_value = total == 0 ? kNotANumber : monte_carlo_share(kuiper_hits, draws).p_value;

  for (int n = 0; n < kPockets; ++n) r.numbers.push_back(number_evidence(static_cast<uint8_t>(n), counts[n], total));
  adjust_by_holm(r.numbers);
  // Holm runs before the sort, while records are still indexed by number. The stable sort keeps
  // tied counts in number order.
  std::stable_sort(r.numbers.begin(), r.numbers.end(),
                   [](const NumberEvidence& a, const NumberEvidence& b) { return a.observed > b.observed; });

  r.sectors = sectors_of(counts, total);
  adjust_by_holm(r.sectors);
  // numbers always holds 37 records, so front() exists and is the most frequent.
  r.spins_needed = spins_to_confirm(r.numbers.front().observed, total);
  return r;
}

void write_json(JsonWriter& w, const NumberEvidence& e) {
  w.begin_object();
  w.field("number", e.number);
  w.field("observed", e.observed);
  w.field("expected", e.expected);
  w.field("p_value", e.p_value);
  w.field("holm_p_value", e.holm_p_value);
  w.field("edge_probability", e.edge_probability);
  w.field("posterior_mean", e.posterior_mean);
  w.field("credible_low", e.credible_low);
  w.field("credible_high", e.credible_high);
  w.end_object();
}

void write_json(JsonWriter& w, const SectorEvidence& e) {
  w.begin_object();
  w.field("name", e.name);
  w.field("numbers", e.numbers);
  w.field("observed", e.observed);
  w.field("expected", e.expected);
  w.field("break_even", e.break_even);
  w.field("p_value", e.p_value);
  w.field("holm_p_value", e.holm_p_value);
  w.field("edge_probability", e.edge_probability);
  w.end_object();
}

void write_json(JsonWriter& w, const BiasEvidence& e) {
  w.begin_object();
  w.field("total_spins", e.total_spins);
  w.field("chi_square_value", e.chi_square_value);
  w.field("chi_square_p_value", e.chi_square_p_value);
  w.field("kuiper_statistic", e.kuiper_statistic);
  w.field("kuiper_p_value", e.kuiper_p_value);
  w.field("numbers", e.numbers);
  w.field("max_count_p_value", e.max_count_p_value);
  w.field("max_count_p_error", e.max_count_p_error);
  w.field("sectors", e.sectors);
  w.field("spins_needed", e.spins_needed);
  w.end_object();
}

}  // namespace ravoline
