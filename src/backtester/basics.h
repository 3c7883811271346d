#pragma once
// What the analyses share: the payout of a single number, the Markov decay, the rounding of
// reported figures, the text of a figure inside a message, the population mean and deviation, and the
// largest drawdown of a curve.
#include <span>
#include <string>

namespace ravoline {

// Chips a hit on a single number returns, the staked chip included.
inline constexpr double kPayout = 36;

// Each newer spin ages the weight of every Markov transition by this factor.
inline constexpr double kMarkovDecay = 0.97;

// Nearest value with `decimals` decimals, halves away from zero (50.996 -> 51, 50.994 -> 50.99).
double round_half_away(double value, int decimals);

// Nearest whole value, an exact half to the even neighbour (12.5 -> 12, 13.5 -> 14).
double round_half_even(double value);

// A point as decimal separator, the shortest digits that read back as the same value, no
// exponent, no trailing zeros and no point for a whole value (60 -> "60", 1.5 -> "1.5").
std::string number_text(double value);

struct Spread {
  double mean = 0;
  double std_dev = 0;
};

// Mean and deviation of the population (divided by the count), summed in the order given.
// Of no values both are not numbers (0 / 0).
Spread population_spread(std::span<const double> values);

struct Drawdown {
  double fall = 0;  // the largest fall below a running peak
  double peak = 0;  // the peak that fall was measured from
};

// The largest fall of a curve below the highest value it had reached so far, that highest value
// starting at `start` (so a curve that only falls is measured from `start`, and one that only rises
// has none). A fall counts only after its peak: a low before a later high is no drawdown.
Drawdown max_drawdown(std::span<const double> curve, double start);

}  // namespace ravoline
