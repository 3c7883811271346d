/*
 * Detects wheel bias from a spin list. A Tally counts each number once, chi_square_test grades how
 * unevenly those counts spread and builds a betting recommendation, and sector_test reorders the
 * counts by wheel position for Kuiper's test and locates the busiest nine-pocket sector.
 * detect_bias_full runs both tests on one tally, merges their suggested numbers, lets the sector
 * grade lift a weak or absent chi-square grade, and composes a French summary. The write_json
 * overloads emit the enums by name.
 */
#include "bias_detector/bias_detector.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "backtester/basics.h"
#include "backtester/wheel.h"
#include "bias_detector/kuiper.h"

namespace ravoline {
namespace {

// A single number counts as biased when its own contribution to the sum exceeds this value.
constexpr double kNumberCritical = 3.841;  // chi-square, 1 degree of freedom, 5 %
// Chi-square with 36 degrees of freedom at 5 %, 1 % and 0.1 %, compared with the rounded statistic.
constexpr double kWeakThreshold = 50.998;
constexpr double kModerateThreshold = 58.619;
constexpr double kStrongThreshold = 67.985;
// The sector test's p-value for a bias, and for a bias as strong as the chi-square's 1 % grade.
constexpr double kSectorLevel = 0.05;
constexpr double kSectorStrongLevel = 0.01;
// Four pockets on each side of a centre, which makes sectors of nine pockets.
constexpr int kSectorHalfWidth = 4;

// The one pass over the list that both tests share.
struct Tally {
  uint32_t length = 0;                      // every entry, those above 36 included
  std::array<uint32_t, kPockets> by_number{};  // entries above 36 are not tallied
  uint32_t on_wheel = 0;

  explicit Tally(std::span<const uint8_t> spins)
      : length(static_cast<uint32_t>(spins.size())), by_number(count_numbers(spins)) {
    // on_wheel ends up as the number of entries from 0 to 36.
    for (const uint32_t count : by_number) on_wheel += count;
  }
};

// The suggested numbers are the first 13, 10 or 7 hot numbers in the order given, while the
// messages quote the full hot count. Every other level, None and InsufficientData, falls through
// to DontPlay.
PlayRecommendation recommend(BiasLevel level, double chi, const std::vector<uint8_t>& hot) {
  const std::string chi_text = number_text(chi);
  const std::string hot_count = std::to_string(hot.size());
  auto first = [&](std::size_t k) { return std::vector<uint8_t>(hot.begin(), hot.begin() + std::min(k, hot.size())); };
  switch (level) {
    case BiasLevel::Strong:
      return {PlayAction::PlayAggressive, 90, first(13),
              "BIAIS FORT DETECTE (χ²=" + chi_text + "). " + hot_count +
                  " numéros HOT identifiés. Mise agressive recommandée.",
              1.5};
    case BiasLevel::Moderate:
      return {PlayAction::PlayNormal, 75, first(10),
              "BIAIS MODERE (χ²=" + chi_text + "). " + hot_count + " numéros HOT. Mise normale recommandée.", 1.0};
    case BiasLevel::Weak:
      return {PlayAction::PlayCautious, 60, first(7), "BIAIS FAIBLE (χ²=" + chi_text + "). Mise prudente recommandée.",
              0.5};
    default:
      return {PlayAction::DontPlay, 0, {},
              "PAS DE BIAIS SIGNIFICATIF (χ²=" + chi_text +
                  "). Roue apparemment équilibrée. Mode observation recommandé.",
              0.0};
  }
}

BiasResult chi_square_test(const Tally& tally) {
  BiasResult result;
  result.total_spins = tally.length;
  // The minimum is checked against every entry, those above 36 included, and the message names how
  // many spins are still missing.
  if (tally.length < kMinBiasSpins) {
    result.recommendation.message = "Données insuffisantes. Il manque " + std::to_string(kMinBiasSpins - tally.length) +
                                    " spins pour une analyse fiable (" + std::to_string(tally.length) + "/" +
                                    std::to_string(kMinBiasSpins) + ").";
    return result;
  }

  // The expected count per pocket comes from every entry, including those above 36. Example: 370
  // spins give 10, and a number seen 17 times contributes 49 / 10 = 4.9, above 3.841, so it is
  // listed as hot with a deviation of +70 %.
  const double expected = tally.length / static_cast<double>(kPockets);
  double sum = 0;
  for (int k = 0; k < kPockets; ++k) {
    const double observed = tally.by_number[k];
    const double contribution = (observed - expected) * (observed - expected) / expected;
    sum += contribution;
    if (contribution > kNumberCritical)
      result.biased_numbers.push_back({static_cast<uint8_t>(k), tally.by_number[k], round_half_away(expected, 2),
                                       round_half_away((observed - expected) / expected * 100.0, 2),
                                       observed > expected ? BiasDirection::Hot : BiasDirection::Cold,
                                       round_half_away(contribution, 2)});
  }
  result.chi_square_value = round_half_away(sum, 2);

  const double chi = result.chi_square_value;
  result.bias_level = chi > kStrongThreshold     ? BiasLevel::Strong
                      : chi > kModerateThreshold ? BiasLevel::Moderate
                      : chi > kWeakThreshold     ? BiasLevel::Weak
                                                 : BiasLevel::None;

  // Stable: equal deviations stay in ascending number order.
  std::stable_sort(result.biased_numbers.begin(), result.biased_numbers.end(),
                   [](const BiasedNumber& a, const BiasedNumber& b) {
                     // Compares absolute deviations, so hot and cold numbers are interleaved by
                     // size.
                     return std::fabs(a.deviation_percent) > std::fabs(b.deviation_percent);
                   });
  // The hot list keeps that order, so recommend suggests the most deviant hot numbers first.
  std::vector<uint8_t> hot;
  for (const auto& b : result.biased_numbers)
    if (b.direction == BiasDirection::Hot) hot.push_back(b.number);
  // The recommendation quotes the rounded statistic, the same value the grade was taken from.
  result.recommendation = recommend(result.bias_level, chi, hot);
  return result;
}

// The centre of the busiest nine pockets among those centred inside the arc that holds Kuiper's excess
// (the first from the arc's start on ties): the arc itself can span a long stretch of the wheel.
int busiest_centre(const PocketCounts& by_position, const KuiperStatistic& kuiper) {
  int busiest = kuiper.arc_first;
  uint32_t most = 0;
  for (int i = 0; i < kuiper.arc_length; ++i) {
    const int centre = wrap_position(kuiper.arc_first + i);
    uint32_t spins = 0;
    for (int k = -kSectorHalfWidth; k <= kSectorHalfWidth; ++k) spins += by_position[wrap_position(centre + k)];
    // The i == 0 test seeds the best with the first centre, so an all-zero arc still returns it;
    // an empty arc returns arc_first.
    if (i == 0 || spins > most) {
      most = spins;
      busiest = centre;
    }
  }
  return busiest;
}

// The sector answer with the p-value its verdict and its weight in the full analysis come from.
struct SectorVerdict {
  SectorBiasResult answer;
  // Stays 1 when either early return skips the test.
  double p_value = 1;
};

SectorVerdict sector_test(const Tally& tally) {
  SectorVerdict verdict;
  SectorBiasResult& result = verdict.answer;
  if (tally.length < kMinBiasSpins) {
    result.message = "Données insuffisantes pour le test de secteur.";
    return verdict;
  }
  // Reached only when there are enough entries but all of them are above 36.
  if (tally.on_wheel == 0) {
    result.message = "Aucune position valide trouvée.";
    return verdict;
  }

  PocketCounts by_position{};
  // Reorders the counts from number order to wheel position, so Kuiper's test sees neighbouring
  // pockets next to each other.
  for (int position = 0; position < kPockets; ++position) by_position[position] = tally.by_number[WHEEL_ORDER[position]];
  const KuiperTest kuiper = kuiper_test(by_position);
  verdict.p_value = kuiper.p_value;
  result.ks_statistic = round_half_away(kuiper.statistic.value(), 4);
  result.critical_value = round_half_away(kuiper.critical_value, 4);
  // The verdict rests on the p-value, while the message shows the statistic and the critical
  // value.
  result.has_sector_bias = kuiper.p_value <= kSectorLevel;
  const std::string ks = number_text(result.ks_statistic);
  const std::string crit = number_text(result.critical_value);

  if (!result.has_sector_bias) {
    result.message = "Pas de biais de secteur significatif (KS=" + ks + " <= " + crit + ").";
    return verdict;
  }
  const int peak = busiest_centre(by_position, kuiper.statistic);
  result.peak_wheel_position = static_cast<uint32_t>(peak);
  std::vector<uint8_t> sector;
  // The nine numbers in wheel order, from four pockets before the peak to four after it.
  for (int k = -kSectorHalfWidth; k <= kSectorHalfWidth; ++k) sector.push_back(WHEEL_ORDER[wrap_position(peak + k)]);
  result.dominant_sector = std::move(sector);
  result.message = "Biais de secteur détecté (KS=" + ks + " > " + crit + "). Secteur dominant autour de la position " +
                   std::to_string(peak) + ".";
  return verdict;
}

// What a sector bias weighs in the combined grade: a finding at 5 % is as weak as the chi-square's
// own 5 % grade, one at 1 % as moderate as its 1 % grade.
BiasLevel sector_grade(const SectorVerdict& sector) {
  if (!sector.answer.has_sector_bias) return BiasLevel::None;
  return sector.p_value <= kSectorStrongLevel ? BiasLevel::Moderate : BiasLevel::Weak;
}

const char* grade_line_start(BiasLevel level) {
  switch (level) {
    case BiasLevel::Weak: return "🟠 BIAIS WEAK";
    case BiasLevel::Moderate: return "🟡 BIAIS MODERATE";
    case BiasLevel::Strong: return "🟢 BIAIS STRONG";
    // None and InsufficientData both fall to the default.
    default: return "🔴 BIAIS NONE";
  }
}

std::string summary_text(const FullBiasAnalysis& a) {
  const auto& chi = a.chi_square;
  const std::string n = std::to_string(chi.total_spins);
  // With insufficient data the summary shows only the spin count and the chi-square message.
  if (a.overall_bias == BiasLevel::InsufficientData)
    return "⏳ COLLECTE EN COURS: " + n + "/" + std::to_string(kMinBiasSpins) + " spins\n" + chi.recommendation.message;

  std::string text = std::string(grade_line_start(a.overall_bias)) + " - " + n + " spins analysés";
  text += "\nChi²: " + number_text(chi.chi_square_value) + " (seuil 95%: " + number_text(kWeakThreshold) + ")";
  if (a.ks_sector.has_sector_bias)
    text += "\nSecteur biaisé détecté (KS: " + number_text(a.ks_sector.ks_statistic) + ")";
  if (!a.playable) return text + "\nMode OBSERVATION recommandé - pas de mise.";

  std::string hot;
  int listed = 0;
  for (const auto& b : chi.biased_numbers) {
    // Lists up to five hot numbers in the order of biased_numbers, that is, by absolute deviation.
    if (b.direction != BiasDirection::Hot || listed == 5) continue;
    hot += (listed++ ? ", " : "") + std::to_string(b.number) + " (+" +
           number_text(round_half_even(b.deviation_percent)) + "%)";
  }
  if (listed > 0) text += "\nNuméros HOT: " + hot;
  text += "\nKelly x" + number_text(chi.recommendation.kelly_multiplier) + " | " +
          std::to_string(a.suggested_numbers.size()) + " numéros suggérés";
  return text;
}

}  // namespace

// Each single-test entry point builds its own tally, whereas detect_bias_full shares one tally
// between both tests.
BiasResult detect_bias_chi_square(std::span<const uint8_t> spins) { return chi_square_test(Tally(spins)); }

SectorBiasResult detect_bias_sector(std::span<const uint8_t> spins) { return sector_test(Tally(spins)).answer; }

FullBiasAnalysis detect_bias_full(std::span<const uint8_t> spins) {
  const Tally tally(spins);
  FullBiasAnalysis a;
  a.chi_square = chi_square_test(tally);
  const SectorVerdict sector = sector_test(tally);
  a.ks_sector = sector.answer;

  // The chi-square suggestions come first, and sector numbers not already present are appended in
  // wheel order.
  a.suggested_numbers = a.chi_square.recommendation.suggested_numbers;
  if (a.ks_sector.dominant_sector)
    for (const uint8_t n : *a.ks_sector.dominant_sector)
      if (std::find(a.suggested_numbers.begin(), a.suggested_numbers.end(), n) == a.suggested_numbers.end())
        a.suggested_numbers.push_back(n);

  // std::max takes the later enumerator in BiasLevel's declaration order; a Moderate, Strong or
  // InsufficientData chi-square grade is kept as it is.
  const BiasLevel chi_level = a.chi_square.bias_level;
  // A sector bias lifts a weak or absent chi-square grade to its own; the chi-square recommendation stays.
  a.overall_bias = chi_level == BiasLevel::None || chi_level == BiasLevel::Weak
                       ? std::max(chi_level, sector_grade(sector))
                       : chi_level;
  // None and InsufficientData are not playable.
  a.playable = a.overall_bias == BiasLevel::Weak || a.overall_bias == BiasLevel::Moderate ||
               a.overall_bias == BiasLevel::Strong;
  // Comes last because the summary reads overall_bias, playable and suggested_numbers.
  a.summary = summary_text(a);
  return a;
}

uint32_t bias_spins_needed(uint32_t current_spins) {
  // Returns zero once the minimum is reached; the comparison keeps the unsigned subtraction from
  // wrapping.
  return current_spins < kMinBiasSpins ? kMinBiasSpins - current_spins : 0;
}

// Each enumerator is written as its own name.
void write_json(JsonWriter& w, BiasLevel level) {
  switch (level) {
    case BiasLevel::None: return w.text("None");
    case BiasLevel::Weak: return w.text("Weak");
    case BiasLevel::Moderate: return w.text("Moderate");
    case BiasLevel::Strong: return w.text("Strong");
    case BiasLevel::InsufficientData: return w.text("InsufficientData");
  }
}

void write_json(JsonWriter& w, PlayAction action) {
  switch (action) {
    case PlayAction::PlayAggressive: return w.text("PlayAggressive");
    case PlayAction::PlayNormal: return w.text("PlayNormal");
    case PlayAction::PlayCautious: return w.text("PlayCautious");
    case PlayAction::DontPlay: return w.text("DontPlay");
    case PlayAction::Wait: return w.text("Wait");
  }
}

void write_json(JsonWriter& w, BiasDirection direction) {
  // Every direction other than Hot is written as Cold.
  w.text(direction == BiasDirection::Hot ? "Hot" : "Cold");
}

void write_json(JsonWriter& w, const BiasedNumber& b) {
  w.begin_object();
  w.field("number", b.number);
  w.field("observed", b.observed);
  w.field("expected", b.expected);
  w.field("deviation_percent", b.deviation_percent);
  w.field("direction", b.direction);
  w.field("contribution", b.contribution);
  w.end_object();
}

void write_json(JsonWriter& w, const PlayRecommendation& r) {
  w.begin_object();
  w.field("action", r.action);
  w.field("confidence", r.confidence);
  w.field("suggested_numbers", r.suggested_numbers);
  w.field("message", r.message);
  w.field("kelly_multiplier", r.kelly_multiplier);
  w.end_object();
}

void write_json(JsonWriter& w, const BiasResult& r) {
  w.begin_object();
  w.field("chi_square_value", r.chi_square_value);
  w.field("degrees_of_freedom", r.degrees_of_freedom);
  w.field("bias_level", r.bias_level);
  w.field("biased_numbers", r.biased_numbers);
  w.field("total_spins", r.total_spins);
  w.field("recommendation", r.recommendation);
  w.end_object();
}

void write_json(JsonWriter& w, const SectorBiasResult& r) {
  w.begin_object();
  w.field("ks_statistic", r.ks_statistic);
  w.field("critical_value", r.critical_value);
  w.field("has_sector_bias", r.has_sector_bias);
  w.field("dominant_sector", r.dominant_sector);
  w.field("peak_wheel_position", r.peak_wheel_position);
  w.field("message", r.message);
  w.end_object();
}

void write_json(JsonWriter& w, const FullBiasAnalysis& a) {
  w.begin_object();
  w.field("chi_square", a.chi_square);
  w.field("ks_sector", a.ks_sector);
  w.field("overall_bias", a.overall_bias);
  w.field("suggested_numbers", a.suggested_numbers);
  w.field("playable", a.playable);
  w.field("summary", a.summary);
  w.end_object();
}

}  // namespace ravoline
