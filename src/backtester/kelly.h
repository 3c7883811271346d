#pragma once
// Fractional Kelly stake for one chip on each of several single numbers (a hit pays 36 chips),
// rounded up to whole chips and capped at 5 % of the capital.
#include <cstdint>

#include "backtester/json_writer.h"

namespace ravoline {

struct KellyBetResult {
  double recommended_bet = 0;  // total stake over the numbers
  double kelly_fraction = 0;   // already multiplied by the safety factor
  double edge = 0;             // expected gain per unit staked, percent
  bool should_bet = false;
  double bet_percentage = 0;   // recommended_bet as a percentage of the capital
  double max_safe_bet = 0;     // the cap
};

void write_json(JsonWriter& w, const KellyBetResult& r);

// `confidence` in percent raises the fair hit probability by up to 20 % at 100.
KellyBetResult calculate_kelly_bet(double capital, uint32_t numbers_played, double confidence, double chip_value,
                                   double safety_factor);

}  // namespace ravoline
