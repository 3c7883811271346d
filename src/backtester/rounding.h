#pragma once
// Rounding of reported figures: to a number of decimals, halves away from zero.
#include <cmath>

namespace ravoline {

inline double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace ravoline
