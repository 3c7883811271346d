#include "backtester/basics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace ravoline {

double round_half_away(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

double round_half_even(double value) {
  // remainder() takes the quotient rounded to nearest with ties to even, whatever the rounding mode.
  return value - std::remainder(value, 1.0);
}

std::string number_text(double value) {
  // Fixed notation of the largest double needs 309 digits before the point.
  std::array<char, 400> buffer;
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), written.ptr);
}

Spread population_spread(std::span<const double> values) {
  const auto n = static_cast<double>(values.size());
  Spread s;
  for (double v : values) s.mean += v;
  s.mean /= n;
  double squares = 0;
  for (double v : values) squares += (v - s.mean) * (v - s.mean);
  s.std_dev = std::sqrt(squares / n);
  return s;
}

Drawdown max_drawdown(std::span<const double> curve, double start) {
  Drawdown largest{0, start};
  double peak = start;
  for (const double value : curve) {
    peak = std::max(peak, value);
    if (peak - value > largest.fall) largest = {peak - value, peak};
  }
  return largest;
}

}  // namespace ravoline
