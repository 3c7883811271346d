#pragma once
// Tests a list of winning numbers for a biased wheel: chi-square over the 37 numbers against
// equal frequencies, Kuiper over the wheel positions against the discrete uniform on the circle
// (kuiper.h); grades the result, picks the numbers worth playing and writes the French verdicts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backtester/json_writer.h"

namespace ravoline {

// Both tests need this many spins.
inline constexpr uint32_t kMinBiasSpins = 100;

enum class BiasLevel { None, Weak, Moderate, Strong, InsufficientData };
enum class PlayAction { PlayAggressive, PlayNormal, PlayCautious, DontPlay, Wait };
enum class BiasDirection { Hot, Cold };

// Each reaches the page as the name of its variant ("Moderate", "PlayCautious").
void write_json(JsonWriter& w, BiasLevel level);
void write_json(JsonWriter& w, PlayAction action);
void write_json(JsonWriter& w, BiasDirection direction);

// A number whose own deviation is significant. The rounded fields come from the unrounded expectation.
struct BiasedNumber {
  uint8_t number;
  uint32_t observed;
  double expected;           // list length / 37, 2 decimals
  double deviation_percent;  // 2 decimals
  BiasDirection direction;
  double contribution;       // (observed - expected)^2 / expected, 2 decimals
};

struct PlayRecommendation {
  PlayAction action = PlayAction::Wait;
  uint32_t confidence = 0;  // percent
  std::vector<uint8_t> suggested_numbers;
  std::string message;
  double kelly_multiplier = 0;
};

struct BiasResult {
  double chi_square_value = 0;  // 2 decimals
  uint32_t degrees_of_freedom = 36;
  BiasLevel bias_level = BiasLevel::InsufficientData;
  std::vector<BiasedNumber> biased_numbers;  // largest absolute deviation first
  uint32_t total_spins = 0;
  PlayRecommendation recommendation;
};

// The fields keep their first names: ks_statistic holds Kuiper's V, critical_value the V above
// which its p-value is at most 5 %.
struct SectorBiasResult {
  double ks_statistic = 0;   // 4 decimals
  double critical_value = 0;  // 4 decimals
  bool has_sector_bias = false;
  std::optional<std::vector<uint8_t>> dominant_sector;  // nine numbers in wheel order, null without bias
  uint32_t peak_wheel_position = 0;
  std::string message;
};

struct FullBiasAnalysis {
  BiasResult chi_square;
  SectorBiasResult ks_sector;
  BiasLevel overall_bias = BiasLevel::InsufficientData;
  std::vector<uint8_t> suggested_numbers;  // both tests' numbers, each once
  bool playable = false;
  std::string summary;  // lines separated by a line feed
};

void write_json(JsonWriter& w, const BiasedNumber& b);
void write_json(JsonWriter& w, const PlayRecommendation& r);
void write_json(JsonWriter& w, const BiasResult& r);
void write_json(JsonWriter& w, const SectorBiasResult& r);
void write_json(JsonWriter& w, const FullBiasAnalysis& a);

// Entries above 36 count in the list's length but are never tallied or placed on the wheel.
BiasResult detect_bias_chi_square(std::span<const uint8_t> spins);
SectorBiasResult detect_bias_sector(std::span<const uint8_t> spins);
FullBiasAnalysis detect_bias_full(std::span<const uint8_t> spins);

// Spins still missing before the tests can run.
uint32_t bias_spins_needed(uint32_t current_spins);

}  // namespace ravoline
