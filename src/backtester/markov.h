#pragma once
// First-order transition model over a spin history (newest first): which numbers followed the
// newest number, recent transitions weighing more through an exponential decay.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "backtester/json_writer.h"
#include "backtester/wheel.h"

namespace ravoline {

struct MarkovCandidate {
  uint8_t number;
  double probability;
};

class MarkovMatrix {
 public:
  double decay = 1.0;
  uint32_t total_transitions = 0;  // pairs counted, each counting 1 whatever its weight
  std::optional<uint8_t> newest_spin;  // the newest spin seen, so the history can keep growing

  // The pair (h[i-1], h[i]) weighs decay^(i-1); a pair holding a value above 36 is skipped
  // but still uses up its exponent.
  static MarkovMatrix from_history(std::span<const uint8_t> history, double decay);

  // Grows the history by one spin at its newest end: every weight so far ages by one factor
  // of decay and the new pair enters with weight 1. Equal to rebuilding with from_history,
  // in constant time.
  void add_newest(uint8_t spin);

  // Decayed weight of the transitions where a was followed by b (both 0..36).
  double weight(int a, int b) const { return stored_[a][b] * scale_; }
  // Sum of row a.
  double row_total(int a) const { return stored_totals_[a] * scale_; }

  // Ranked successors of `from` (at most n): the numbers seen after it, with smoothed
  // probabilities; empty when from is above 36 or its row total is below 3.
  std::vector<MarkovCandidate> predict(int from, std::size_t n) const;

 private:
  // Ageing every weight by decay at each new spin would touch all 37 x 37 cells; instead the
  // cells hold weights divided by a common scale, ageing multiplies the scale alone, and the
  // scale is folded back into the cells only before it leaves the comfortable double range.
  void fold_scale();

  std::array<std::array<double, kPockets>, kPockets> stored_{};
  std::array<double, kPockets> stored_totals_{};
  double scale_ = 1.0;
};

struct MarkovPrediction {
  uint8_t number;
  double probability;
  uint32_t count;
};

struct MarkovPredictionResult {
  std::vector<MarkovPrediction> predictions;
  uint32_t total_transitions = 0;
  uint32_t last_number_transitions = 0;
  double confidence = 0;
};

void write_json(JsonWriter& w, const MarkovPrediction& p);
void write_json(JsonWriter& w, const MarkovPredictionResult& r);

// The successors of the newest number with a confidence in percent; empty below 10 spins.
MarkovPredictionResult get_markov_predictions_with_decay(std::span<const uint8_t> history, std::size_t count,
                                                         double decay);

}  // namespace ravoline
