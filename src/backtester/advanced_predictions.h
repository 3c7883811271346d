#pragma once
// The combined predictor: Markov and dealer signature over the same history, a boost for the
// wheel sector they agree on, the hot wheel zone and the neighbours of the last number, ranked,
// with a Kelly-sized stake for the numbers several signals agree on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backtester/json_writer.h"
#include "backtester/kelly.h"
#include "backtester/markov.h"

namespace ravoline {

struct CombinedPrediction {
  uint8_t number;
  double score;
  std::vector<std::string> sources;  // in the order the signals touched the number
};

struct ConsensusInfo {
  bool active = false;
  std::optional<uint8_t> sector_center;  // null without consensus
  std::vector<uint8_t> boosted_numbers;
  std::vector<uint8_t> markov_in_sector;
  std::vector<uint8_t> signature_in_sector;
};

struct AdvancedPredictionResult {
  std::vector<CombinedPrediction> predictions;
  double markov_confidence = 0;
  double signature_confidence = 0;
  double combined_confidence = 0;
  std::vector<uint8_t> recommended_numbers;
  KellyBetResult kelly_bet;
  ConsensusInfo consensus;
};

void write_json(JsonWriter& w, const CombinedPrediction& p);
void write_json(JsonWriter& w, const ConsensusInfo& c);
void write_json(JsonWriter& w, const AdvancedPredictionResult& r);

// Eight zones of five wheel positions: position / 5.
int wheel_zone(int number);

// The first Markov number (in rank order) lying fewer than 5 pockets from a signature number
// (in rank order) makes the consensus: centred on their midpoint along the shorter arc, rounded
// down, boosting the nine pockets around it.
ConsensusInfo find_consensus(std::span<const MarkovPrediction> markov, std::span<const uint8_t> signature);

// Equal scores are listed in ascending number order.
AdvancedPredictionResult get_advanced_predictions(std::span<const uint8_t> history, std::size_t target_count,
                                                  double capital, double chip_value, double kelly_safety);

}  // namespace ravoline
