#pragma once
// Numbers as the answers show them: rounding of reported figures and the text of a floating
// value inside a message.
#include <string>

namespace ravoline {

// Nearest value with `decimals` decimals, halves away from zero (50.996 -> 51, 50.994 -> 50.99).
double round_half_away(double value, int decimals);

// Nearest whole value, an exact half to the even neighbour (12.5 -> 12, 13.5 -> 14).
double round_half_even(double value);

// A point as decimal separator, the shortest digits that read back as the same value, no
// exponent, no trailing zeros and no point for a whole value (60 -> "60", 1.5 -> "1.5").
std::string number_text(double value);

}  // namespace ravoline
