/*
 * Turns a capital, a count of single numbers and a confidence into a fractional Kelly stake
 * rounded up to chips and capped at 5 % of the capital, and writes that result as a JSON object.
 */
#include "backtester/kelly.h"

#include <algorithm>
#include <cmath>

#include "backtester/basics.h"

namespace ravoline {

KellyBetResult calculate_kelly_bet(double capital, uint32_t numbers_played, double confidence, double chip_value,
                                   double safety_factor) {
  KellyBetResult r;
  // A capital that is not positive (NaN included) or no numbers leaves every figure 0 and a
  // negative edge, so should_bet stays false.
  if (!(capital > 0) || numbers_played == 0) {
    r.edge = -2.7;
    return r;
  }
  const double n = numbers_played;
  const double net_odds = kPayout / n - 1.0;
  const double hit = n / 37.0 * (1.0 + confidence / 100.0 * 0.2);
  // With 4 numbers at confidence 0: net odds 8, hit 4/37, edge 8·4/37 − 33/37 = −1/37, so no bet.
  const double edge = net_odds * hit - (1.0 - hit);
  r.edge = edge * 100.0;
  // From 36 numbers on, the net odds are not positive and the fraction is 0.
  r.kelly_fraction = safety_factor * (net_odds > 0 ? std::max(edge / net_odds, 0.0) : 0.0);

  const double bet = r.kelly_fraction > 0 ? chip_value * std::ceil(capital * r.kelly_fraction / chip_value) : 0.0;
  r.max_safe_bet = capital * 0.05;
  // A stake cut down by the cap is not rounded to chips again.
  r.recommended_bet = std::max(std::min(bet, r.max_safe_bet), 0.0);
  r.should_bet = r.edge > 0 && r.kelly_fraction > 0.001;
  r.bet_percentage = std::min(r.recommended_bet / capital * 100.0, 100.0);
  return r;
}

void write_json(JsonWriter& w, const KellyBetResult& r) {
  w.begin_object();
  w.field("recommended_bet", r.recommended_bet);
  w.field("kelly_fraction", r.kelly_fraction);
  w.field("edge", r.edge);
  w.field("should_bet", r.should_bet);
  w.field("bet_percentage", r.bet_percentage);
  w.field("max_safe_bet", r.max_safe_bet);
  w.end_object();
}

}  // namespace ravoline
