/*
 * Implements the wheel helpers over the constant tables. A compile-time inverse of WHEEL_ORDER
 * maps each number to its position, and the distance and sector functions work on those positions
 * with wrap-around.
 */
#include "backtester/wheel.h"

#include <algorithm>
#include <cstdlib>

namespace ravoline {
namespace {

constexpr std::array<uint8_t, kPockets> make_positions() {
  std::array<uint8_t, kPockets> positions{};
  // Example: WHEEL_ORDER[1] is 32, so positions[32] = 1; each number appears once in WHEEL_ORDER,
  // so every entry is set.
  for (int p = 0; p < kPockets; ++p) positions[WHEEL_ORDER[p]] = static_cast<uint8_t>(p);
  return positions;
}

constexpr std::array<uint8_t, kPockets> kPositions = make_positions();

}  // namespace

int wheel_position(int n) { return kPositions[n]; }

bool is_red(int n) { return std::find(RED_NUMBERS.begin(), RED_NUMBERS.end(), n) != RED_NUMBERS.end(); }

std::set<uint8_t> get_sector_from_number(int n) {
  const int centre = (n >= 1 && n <= kMaxNumber) ? wheel_position(n) : 0;
  std::set<uint8_t> sector;
  // The std::set orders the nine numbers ascending, not in wheel order.
  for (int k = -4; k <= 4; ++k) sector.insert(WHEEL_ORDER[wrap_position(centre + k)]);
  return sector;
}

int signed_distance(int from, int to) {
  int d = wheel_position(to) - wheel_position(from);
  // Folds the difference into -18..18: going from 0 (position 0) to 26 (position 36) gives 36,
  // which becomes -1.
  if (d > 18) d -= kPockets;
  else if (d < -18) d += kPockets;
  return d;
}

int arc_distance(int a, int b) {
  const int e = std::abs(wheel_position(a) - wheel_position(b));
  return e > 18 ? kPockets - e : e;
}

bool sector_contains(std::span<const uint8_t> sector, int n) {
  return std::find(sector.begin(), sector.end(), n) != sector.end();
}

std::array<uint32_t, kPockets> count_numbers(std::span<const uint8_t> spins) {
  std::array<uint32_t, kPockets> counts{};
  for (uint8_t n : spins)
    if (is_wheel_number(n)) ++counts[n];
  return counts;
}

}  // namespace ravoline
