#pragma once
// The dealer's signature: the throw distance from one winning number to the next tends to
// cluster around a typical value. Measures it, rates its stability and predicts the pockets
// at that distance from the last number; also the distance heatmap.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "backtester/json_writer.h"
#include "backtester/wheel.h"

namespace ravoline {

// Throw distances of the valid pairs (h[j], h[j+1]) of a history, newest pair first;
// pairs holding a value above 36 give none.
std::vector<int32_t> throw_distances(std::span<const uint8_t> history);

// Running sums of whole distances: exact mean and population variance in any order of arrival.
struct DistanceSums {
  uint32_t count = 0;
  int64_t sum = 0;
  int64_t square_sum = 0;

  void add(int32_t distance);
  double mean() const;     // 0 without distances
  double std_dev() const;  // population (divided by count); 0 without distances
};

struct DealerSignature {
  DistanceSums sums;
  double avg_distance = 0;
  double std_dev = 0;
  double consistency = 0;  // 0 to 100
  std::optional<uint8_t> newest_spin;  // the newest spin seen, so the history can keep growing

  static DealerSignature from_history(std::span<const uint8_t> history);

  // Grows the history by one spin at its newest end; equal to rebuilding with from_history.
  void add_newest(uint8_t spin);

  // The pockets at distances floor(avg - std) to ceil(avg + std) from `last`, from the low end,
  // at most `count`; empty when the consistency is below 30 or last is above 36.
  std::vector<uint8_t> predict(int last, std::size_t count) const;

  // [floor(avg - std), ceil(avg + std)]
  std::pair<int32_t, int32_t> distance_range() const;
};

struct SignaturePredictionResult {
  std::vector<uint8_t> predictions;
  double avg_distance = 0;
  double std_dev = 0;
  double consistency = 0;
  std::vector<int32_t> distance_history;  // newest pair first
  std::pair<int32_t, int32_t> predicted_distance_range{0, 0};
};

struct DistanceHeatmapData {
  std::array<uint32_t, kPockets> distance_counts{};  // entry k counts the distance k - 18
  uint32_t total_spins = 0;                           // pairs, skipped ones included
  std::vector<int32_t> hot_distances;
  double avg_distance = 0;
  double std_dev = 0;
};

void write_json(JsonWriter& w, const SignaturePredictionResult& r);
void write_json(JsonWriter& w, const DistanceHeatmapData& d);

// Empty below 15 spins; otherwise the signature of the whole history, predicted from history[0].
SignaturePredictionResult get_signature_predictions(std::span<const uint8_t> history, std::size_t count);

DistanceHeatmapData get_distance_heatmap(std::span<const uint8_t> history);

}  // namespace ravoline
