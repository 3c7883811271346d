#pragma once
// Frequency statistics of a history for the main screen: hot, cold and dormant numbers,
// the hit rates of the named sectors and the gap of every number since it last fell.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ravoline {

struct SectorStat {
  uint32_t hits = 0;
  uint32_t total = 0;  // the sector's size
  double pct = 0;
  double expected = 0;
  double deviation = 0;
};

struct SectorStatsResult {
  SectorStat voisins, tier, orphelins, zero;
};

struct NumberGap {
  uint64_t current = 0;  // spins since the number last fell (the history length if never)
  uint64_t max = 0;      // largest distance between two consecutive occurrences
  double avg = 37.0;
  bool alert = false;
};

struct AllStatsResult {
  std::vector<uint8_t> hot_numbers, cold_numbers, dormant_numbers;
  SectorStatsResult sector_stats;
  std::array<NumberGap, 37> number_gaps;
  std::vector<uint8_t> max_gap_alerts;
};

// history: newest first; values above 36 are skipped.
AllStatsResult calculate_all_stats(std::span<const uint8_t> history);

void to_json(nlohmann::ordered_json& j, const SectorStat& s);
void to_json(nlohmann::ordered_json& j, const SectorStatsResult& s);
void to_json(nlohmann::ordered_json& j, const NumberGap& g);
void to_json(nlohmann::ordered_json& j, const AllStatsResult& r);

}  // namespace ravoline
