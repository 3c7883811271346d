#pragma once
// Frequency statistics of a history for the main screen: hot, cold and dormant numbers,
// the hit rates of the named sectors and the gap of every number since it last fell.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "backtester/json_writer.h"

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

void write_json(JsonWriter& w, const SectorStat& s);
void write_json(JsonWriter& w, const SectorStatsResult& s);
void write_json(JsonWriter& w, const NumberGap& g);
void write_json(JsonWriter& w, const AllStatsResult& r);

}  // namespace ravoline
