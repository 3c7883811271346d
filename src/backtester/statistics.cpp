/*
 * Computes the main-screen statistics of a newest-first history in one call. The newest 50 spins
 * give the hot and cold numbers and the sector hit rates, and the newest 37 give the dormant
 * numbers. One pass over the whole history gives each number's gaps. The two helpers stay private
 * to this file, and the write_json overloads emit the result with the same nesting as the structs.
 */
#include "statistics.h"

#include <algorithm>

#include "backtester/basics.h"
#include "backtester/wheel.h"

namespace ravoline {
namespace {

constexpr size_t kWindow = 50;         // spins the frequencies are taken over
constexpr size_t kDormantWindow = 37;  // one full turn of the wheel on average
constexpr size_t kColdMinimum = 10;    // fewer spins say nothing about cold numbers
constexpr uint32_t kHotMinimum = 3;
constexpr size_t kHotMaximum = 10;
constexpr uint64_t kGapAlert = 73;  // twice the mean gap of a fair wheel, minus one

// Lists, in ascending order, the numbers that never fall in the spins; an empty list of spins
// yields all 37.
std::vector<uint8_t> numbers_absent_from(std::span<const uint8_t> spins) {
  const auto counts = count_numbers(spins);
  std::vector<uint8_t> absent;
  for (int n = 0; n < kPockets; ++n)
    if (counts[n] == 0) absent.push_back(static_cast<uint8_t>(n));
  return absent;
}

SectorStat sector_stat(std::span<const uint8_t> window, std::span<const uint8_t> sector, double expected) {
  SectorStat s;
  s.total = static_cast<uint32_t>(sector.size());
  // Entries above 36 never fall in a sector but still count in window.size(), so they lower the
  // percentage.
  for (uint8_t n : window)
    if (sector_contains(sector, n)) ++s.hits;
  const double raw = window.empty() ? 0.0 : static_cast<double>(s.hits) / window.size() * 100.0;
  // The deviation is taken from the exact share rather than the rounded `expected`, and from the
  // unrounded rate. For example, voisins with 25 hits in 50 gives a pct of 50.0 and a deviation of
  // 50 - 45.95, about 4.1.
  const double exact_share = static_cast<double>(sector.size()) / kPockets * 100.0;
  s.pct = round_half_away(raw, 1);
  s.expected = expected;
  s.deviation = round_half_away(raw - exact_share, 1);
  return s;
}

}  // namespace

AllStatsResult calculate_all_stats(std::span<const uint8_t> history) {
  AllStatsResult r;
  // first() needs a count no larger than the span, hence the min.
  const auto window = history.first(std::min(history.size(), kWindow));
  const auto counts = count_numbers(window);

  std::vector<uint8_t> by_count;
  for (int n = 0; n < kPockets; ++n)
    if (counts[n] >= kHotMinimum) by_count.push_back(static_cast<uint8_t>(n));
  // Ties on count stay in ascending number order, and at most ten numbers with three or more hits
  // are kept.
  std::stable_sort(by_count.begin(), by_count.end(), [&](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });
  if (by_count.size() > kHotMaximum) by_count.resize(kHotMaximum);
  r.hot_numbers = std::move(by_count);

  // Cold numbers need at least ten spins in the history, although they are taken from the 50-spin
  // window.
  if (history.size() >= kColdMinimum) r.cold_numbers = numbers_absent_from(window);
  r.dormant_numbers = numbers_absent_from(history.first(std::min(history.size(), kDormantWindow)));

  r.sector_stats.voisins = sector_stat(window, VOISINS, 45.9);
  r.sector_stats.tier = sector_stat(window, TIERS, 32.4);
  r.sector_stats.orphelins = sector_stat(window, ORPHELINS, 21.6);
  r.sector_stats.zero = sector_stat(window, ZERO_SECTOR, 18.9);

  // One pass from the newest spin: the first occurrence met is the most recent one.
  std::array<bool, kPockets> seen{};
  std::array<size_t, kPockets> previous{};
  for (size_t i = 0; i < history.size(); ++i) {
    const uint8_t n = history[i];
    if (!is_wheel_number(n)) continue;
    auto& gap = r.number_gaps[n];
    if (!seen[n]) {
      seen[n] = true;
      // The index is the number of newer spins, so a number on the newest spin has a current gap
      // of 0.
      gap.current = i;
    } else {
      // Example: a number at indices 2, 10 and 13 gets a current gap of 2 and a max of 8; entries
      // above 36 still advance the index.
      gap.max = std::max<uint64_t>(gap.max, i - previous[n]);
    }
    previous[n] = i;
  }
  for (int n = 0; n < kPockets; ++n) {
    auto& gap = r.number_gaps[n];
    // A number never seen gets the history length as its current gap, and max stays 0 for any
    // number seen at most once.
    if (!seen[n]) gap.current = history.size();
    gap.alert = gap.current > kGapAlert;
    // max_gap_alerts lists the alerted numbers in ascending order.
    if (gap.alert) r.max_gap_alerts.push_back(static_cast<uint8_t>(n));
  }
  return r;
}

void write_json(JsonWriter& w, const SectorStat& s) {
  w.begin_object();
  w.field("hits", s.hits);
  w.field("total", s.total);
  w.field("pct", s.pct);
  w.field("expected", s.expected);
  w.field("deviation", s.deviation);
  w.end_object();
}

void write_json(JsonWriter& w, const SectorStatsResult& s) {
  w.begin_object();
  w.field("voisins", s.voisins);
  w.field("tier", s.tier);
  w.field("orphelins", s.orphelins);
  w.field("zero", s.zero);
  w.end_object();
}

void write_json(JsonWriter& w, const NumberGap& g) {
  w.begin_object();
  w.field("current", g.current);
  w.field("max", g.max);
  w.field("avg", g.avg);
  w.field("alert", g.alert);
  w.end_object();
}

void write_json(JsonWriter& w, const AllStatsResult& r) {
  w.begin_object();
  w.field("hot_numbers", r.hot_numbers);
  w.field("cold_numbers", r.cold_numbers);
  w.field("dormant_numbers", r.dormant_numbers);
  w.field("sector_stats", r.sector_stats);
  w.field("number_gaps", r.number_gaps);
  w.field("max_gap_alerts", r.max_gap_alerts);
  w.end_object();
}

}  // namespace ravoline
