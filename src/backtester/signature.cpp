/*
 * Measures the dealer signature of a newest-first history. throw_distances turns each adjacent
 * pair of wheel numbers into a signed distance, DistanceSums adds those distances up in integers,
 * and refresh_statistics derives the mean, the spread and a 0 to 100 consistency from the sums.
 * from_history builds a signature in one pass, and add_newest extends it by one spin through
 * newest_spin, so both paths reach the same statistics. predict and the two get_ functions read
 * those statistics, and the write_json overloads emit the two results with fixed keys.
 */
#include "backtester/signature.h"

#include <algorithm>
#include <cmath>

namespace ravoline {
namespace {

// Fewer distances than this say nothing about the dealer.
constexpr uint32_t kMinDistances = 3;
constexpr double kMinConsistency = 30.0;

// A narrow spread scores high (15 pockets or more scores 0); the score ramps up with the
// sample size, faster for a very tight spread (full from 10 distances) than a loose one (15).
void refresh_statistics(DealerSignature& s) {
  // Example: a spread of 1.5 over 10 distances ramps over 7, and (10 - 3) / 7 = 1, so the
  // consistency is (1 - 0.1) * 100 = 90. A spread of 3 over 9 distances ramps over 12, and 6 / 12
  // = 0.5, giving 0.8 * 100 * 0.5 = 40. At exactly 3 distances the ramp is 0, so the score is
  // still 0.
  const uint32_t n = s.sums.count;
  if (n < kMinDistances) {
    // Below three distances the mean and the spread are zeroed as well, so predict returns nothing
    // and distance_range gives [0, 0].
    s.avg_distance = s.std_dev = s.consistency = 0;
    return;
  }
  s.avg_distance = s.sums.mean();
  s.std_dev = s.sums.std_dev();
  const double ramp_length = s.std_dev < 2 ? 7.0 : 12.0;
  const double ramp = std::min(std::max((n - 3.0) / ramp_length, 0.0), 1.0);
  s.consistency = std::max(1.0 - s.std_dev / 15.0, 0.0) * 100.0 * ramp;
}

}  // namespace

std::vector<int32_t> throw_distances(std::span<const uint8_t> history) {
  std::vector<int32_t> distances;
  // The bound is written as j + 1 < size so that an empty history does not wrap the unsigned
  // subtraction.
  for (std::size_t j = 0; j + 1 < history.size(); ++j) {
    const int newer = history[j];
    const int older = history[j + 1];
    if (is_wheel_number(newer) && is_wheel_number(older)) distances.push_back(signed_distance(older, newer));
  }
  return distances;
}

void DistanceSums::add(int32_t distance) {
  ++count;
  sum += distance;
  square_sum += static_cast<int64_t>(distance) * distance;
}

double DistanceSums::mean() const { return count == 0 ? 0.0 : static_cast<double>(sum) / count; }

double DistanceSums::std_dev() const {
  if (count == 0) return 0.0;
  // count^2 times the variance, exact in integers.
  const int64_t scaled_variance = static_cast<int64_t>(count) * square_sum - sum * sum;
  // Example: distances 1 and 3 give a scaled variance of 2 * 10 - 4 * 4 = 4, so the spread is
  // sqrt(4) / 2 = 1.
  return std::sqrt(static_cast<double>(scaled_variance)) / count;
}

DealerSignature DealerSignature::from_history(std::span<const uint8_t> history) {
  DealerSignature s;
  for (const int32_t d : throw_distances(history)) s.sums.add(d);
  refresh_statistics(s);
  // newest_spin may hold a value above 36; in that case add_newest adds no distance for the next
  // spin.
  if (!history.empty()) s.newest_spin = history[0];
  return s;
}

void DealerSignature::add_newest(uint8_t spin) {
  // The statistics are refreshed only when a distance was added, but the newest spin is replaced
  // every time.
  if (newest_spin && is_wheel_number(*newest_spin) && is_wheel_number(spin)) {
    sums.add(signed_distance(*newest_spin, spin));
    refresh_statistics(*this);
  }
  newest_spin = spin;
}

std::pair<int32_t, int32_t> DealerSignature::distance_range() const {
  // Example: a mean of 5.2 and a spread of 1.5 give the range [3, 7].
  return {static_cast<int32_t>(std::floor(avg_distance - std_dev)),
          static_cast<int32_t>(std::ceil(avg_distance + std_dev))};
}

std::vector<uint8_t> DealerSignature::predict(int last, std::size_t count) const {
  if (consistency < kMinConsistency || !is_wheel_number(last)) return {};
  // A consistency of 30 or more keeps std_dev at most 10.5: the band never repeats a pocket.
  const auto [low, high] = distance_range();
  const int origin = wheel_position(last);
  std::vector<uint8_t> pockets;
  // Reserves no more than the band's width, because the loop never pushes more pockets than that.
  pockets.reserve(std::min<std::size_t>(count, static_cast<std::size_t>(high - low + 1)));
  // Walks the band from its low end with wrap-around. For last 0 and band [3, 7] it takes
  // WHEEL_ORDER[3..7], which is 19, 4, 21, 2, 25, cut to `count`.
  for (int32_t j = low; j <= high && pockets.size() < count; ++j)
    pockets.push_back(WHEEL_ORDER[wrap_position(origin + j)]);
  return pockets;
}

SignaturePredictionResult get_signature_predictions(std::span<const uint8_t> history, std::size_t count) {
  SignaturePredictionResult result;
  // The 15 counts spins, not distances, so pairs holding values above 36 can still leave the
  // signature below three distances.
  if (history.size() < 15) return result;
  const DealerSignature s = DealerSignature::from_history(history);
  result.predictions = s.predict(history[0], count);
  result.avg_distance = s.avg_distance;
  result.std_dev = s.std_dev;
  result.consistency = s.consistency;
  result.distance_history = throw_distances(history);
  result.predicted_distance_range = s.distance_range();
  return result;
}

DistanceHeatmapData get_distance_heatmap(std::span<const uint8_t> history) {
  DistanceHeatmapData heatmap;
  if (history.size() < 2) return heatmap;
  DistanceSums sums;
  for (const int32_t d : throw_distances(history)) {
    // Adding 18 maps the distances -18..18 onto entries 0..36.
    ++heatmap.distance_counts[d + 18];
    sums.add(d);
  }
  heatmap.total_spins = static_cast<uint32_t>(history.size() - 1);
  heatmap.avg_distance = sums.mean();
  heatmap.std_dev = sums.std_dev();

  // Highest counts first; a stable sort over ascending distances lists the smaller one first on ties.
  std::vector<int32_t> by_count;
  for (int32_t d = -18; d <= 18; ++d)
    if (heatmap.distance_counts[d + 18] > 0) by_count.push_back(d);
  // A strict greater-than on the counts keeps the comparator a strict weak ordering, so the stable
  // sort leaves equal counts in place.
  std::stable_sort(by_count.begin(), by_count.end(), [&](int32_t a, int32_t b) {
    return heatmap.distance_counts[a + 18] > heatmap.distance_counts[b + 18];
  });
  if (by_count.size() > 3) by_count.resize(3);
  heatmap.hot_distances = std::move(by_count);
  return heatmap;
}

void write_json(JsonWriter& w, const SignaturePredictionResult& r) {
  w.begin_object();
  w.field("predictions", r.predictions);
  w.field("avg_distance", r.avg_distance);
  w.field("std_dev", r.std_dev);
  w.field("consistency", r.consistency);
  w.field("distance_history", r.distance_history);
  w.field("predicted_distance_range", r.predicted_distance_range);
  w.end_object();
}

void write_json(JsonWriter& w, const DistanceHeatmapData& d) {
  w.begin_object();
  w.field("distance_counts", d.distance_counts);
  w.field("total_spins", d.total_spins);
  w.field("hot_distances", d.hot_distances);
  w.field("avg_distance", d.avg_distance);
  w.field("std_dev", d.std_dev);
  w.end_object();
}

}  // namespace ravoline
