#pragma once
// The single-zero wheel: pocket order, colours, named sectors and the two distances.
// Constant tables and pure functions; every predictor reasons in wheel positions.
#include <array>
#include <cstdint>
#include <set>
#include <span>

namespace ravoline {

inline constexpr int kPockets = 37;
inline constexpr int kMaxNumber = 36;

inline constexpr std::array<uint8_t, kPockets> WHEEL_ORDER = {
    0,  32, 15, 19, 4,  21, 2,  25, 17, 34, 6,  27, 13, 36, 11, 30, 8,  23, 10,
    5,  24, 16, 33, 1,  20, 14, 31, 9,  22, 18, 29, 7,  28, 12, 35, 3,  26};

inline constexpr std::array<uint8_t, 18> RED_NUMBERS = {1,  3,  5,  7,  9,  12, 14, 16, 18,
                                                        19, 21, 23, 25, 27, 30, 32, 34, 36};

// Named sectors in wheel order (zero lies inside voisins).
inline constexpr std::array<uint8_t, 17> VOISINS = {22, 18, 29, 7, 28, 12, 35, 3, 26,
                                                    0,  32, 15, 19, 4, 21, 2,  25};
inline constexpr std::array<uint8_t, 12> TIERS = {27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33};
inline constexpr std::array<uint8_t, 8> ORPHELINS = {1, 20, 14, 31, 9, 17, 34, 6};
inline constexpr std::array<uint8_t, 7> ZERO_SECTOR = {12, 35, 3, 26, 0, 32, 15};

inline constexpr bool is_wheel_number(int n) { return n >= 0 && n <= kMaxNumber; }

// Position 0..36 of a number in WHEEL_ORDER; n must be 0..36.
int wheel_position(int n);

// Wraps any position arithmetic into 0..36.
constexpr int wrap_position(int p) { return ((p % kPockets) + kPockets) % kPockets; }

bool is_red(int n);

// The number and four pockets on each side; 0 and values above 36 centre on zero.
std::set<uint8_t> get_sector_from_number(int n);

// Throw distance from one winning number to the next, -18..18 (newer minus older).
// Both numbers must be 0..36; callers skip pairs with a number above 36.
int signed_distance(int from, int to);

// Distance along the shorter arc, 0..18. Both numbers must be 0..36.
int arc_distance(int a, int b);

bool sector_contains(std::span<const uint8_t> sector, int n);

// How often each number appears in the spins; values above 36 are skipped.
std::array<uint32_t, kPockets> count_numbers(std::span<const uint8_t> spins);

}  // namespace ravoline
