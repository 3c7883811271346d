#include "bias_detector/bias_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "backtester/wheel.h"
#include "backtester/basics.h"

namespace ravoline {
namespace {

using Spins = std::vector<uint8_t>;

// A list holding `counts[k]` spins of number k.
Spins with_counts(const std::vector<int>& counts) {
  Spins spins;
  for (std::size_t k = 0; k < counts.size(); ++k) spins.insert(spins.end(), counts[k], static_cast<uint8_t>(k));
  return spins;
}

// A list holding `counts[p]` spins at wheel position p.
Spins with_position_counts(const std::vector<int>& counts) {
  Spins spins;
  for (std::size_t p = 0; p < counts.size(); ++p) spins.insert(spins.end(), counts[p], WHEEL_ORDER[p]);
  return spins;
}

// Every number `each` times, then `extra` spins of `number`.
Spins even_plus(int each, int number, int extra) {
  Spins spins = with_counts(std::vector<int>(kPockets, each));
  spins.insert(spins.end(), extra, static_cast<uint8_t>(number));
  return spins;
}

TEST(ChiSquare, NinetyNineSpinsAreNotEnough) {
  const auto r = detect_bias_chi_square(Spins(99, 5));
  EXPECT_EQ(r.bias_level, BiasLevel::InsufficientData);
  EXPECT_EQ(r.chi_square_value, 0);
  EXPECT_EQ(r.degrees_of_freedom, 36u);
  EXPECT_TRUE(r.biased_numbers.empty());
  EXPECT_EQ(r.total_spins, 99u);
  EXPECT_EQ(r.recommendation.action, PlayAction::Wait);
  EXPECT_EQ(r.recommendation.confidence, 0u);
  EXPECT_EQ(r.recommendation.kelly_multiplier, 0);
  EXPECT_EQ(r.recommendation.message, "Données insuffisantes. Il manque 1 spins pour une analyse fiable (99/100).");
}

TEST(ChiSquare, AMissingNumberIsSignificantOnlyWhenEnoughWasExpected) {
  // 100 spins, no 0: it contributes e = 2.70, below 3.841.
  std::vector<int> hundred(kPockets, 3);
  hundred[0] = 0;
  for (int k = 29; k <= 36; ++k) hundred[k] = 2;
  const auto few = detect_bias_chi_square(with_counts(hundred));
  ASSERT_EQ(few.total_spins, 100u);
  EXPECT_TRUE(few.biased_numbers.empty());

  // 185 spins, no 0: e = 5 exactly.
  std::vector<int> counts(kPockets, 5);
  counts[0] = 0;
  for (int k = 1; k <= 5; ++k) counts[k] = 6;
  const auto r = detect_bias_chi_square(with_counts(counts));
  ASSERT_EQ(r.biased_numbers.size(), 1u);
  const auto& zero = r.biased_numbers[0];
  EXPECT_EQ(zero.number, 0);
  EXPECT_EQ(zero.observed, 0u);
  EXPECT_EQ(zero.expected, 5);
  EXPECT_EQ(zero.deviation_percent, -100);
  EXPECT_EQ(zero.direction, BiasDirection::Cold);
  EXPECT_EQ(zero.contribution, 5);
}

TEST(ChiSquare, OneNumberOnlyIsAStrongBiasOnIt) {
  const auto r = detect_bias_chi_square(Spins(100, 17));
  EXPECT_EQ(r.bias_level, BiasLevel::Strong);
  ASSERT_EQ(r.biased_numbers.size(), 1u);
  EXPECT_EQ(r.biased_numbers[0].number, 17);
  EXPECT_EQ(r.biased_numbers[0].direction, BiasDirection::Hot);
  EXPECT_EQ(r.biased_numbers[0].expected, 2.7);
  EXPECT_EQ(r.biased_numbers[0].deviation_percent, 3600);
  EXPECT_EQ(r.biased_numbers[0].contribution, 3502.7);
  EXPECT_EQ(r.chi_square_value, 3600);
  EXPECT_EQ(r.recommendation.action, PlayAction::PlayAggressive);
  EXPECT_EQ(r.recommendation.confidence, 90u);
  EXPECT_EQ(r.recommendation.kelly_multiplier, 1.5);
  EXPECT_EQ(r.recommendation.suggested_numbers, Spins{17});
  EXPECT_EQ(r.recommendation.message,
            "BIAIS FORT DETECTE (χ²=3600). 1 numéros HOT identifiés. Mise agressive recommandée.");
}

// Count tables whose statistic falls just either side of 50.995.
const std::vector<int> kJustAbove = {32, 37, 21, 22, 18, 31, 29, 27, 22, 25, 28, 31, 27, 33, 29, 20, 35, 27, 21,
                                     31, 24, 31, 17, 21, 20, 28, 21, 16, 14, 19, 30, 23, 24, 19, 20, 14, 27};
const std::vector<int> kJustBelow = {22, 27, 13, 14, 11, 23, 21, 19, 14, 18, 21, 21, 19, 22, 19, 15, 24, 19, 13,
                                     22, 16, 22, 12, 12, 12, 20, 14, 10, 8, 12, 21, 18, 17, 11, 10, 9, 17};

// 0 to 19 ten times each, 20 to 36 never: 20 hot numbers (+85 %) and 17 cold ones (-100 %).
const std::vector<int> kTwentyHot = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                                     10, 10, 10, 10, 10, 10, 10, 0,  0,  0,  0,  0,  0,
                                     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};

struct GradeCase {
  const char* name;
  Spins spins;
  double raw_statistic;  // checked to 1e-6
  BiasLevel level;
  PlayAction action;
  uint32_t confidence;
  double kelly;
  std::string message;
};

class GradeTest : public ::testing::TestWithParam<GradeCase> {};

TEST_P(GradeTest, GradesTheRoundedStatistic) {
  const auto& c = GetParam();
  const auto r = detect_bias_chi_square(c.spins);
  const double e = c.spins.size() / 37.0;
  double raw = 0;
  for (int k = 0; k < kPockets; ++k) {
    const double o = static_cast<double>(std::count(c.spins.begin(), c.spins.end(), k));
    raw += (o - e) * (o - e) / e;
  }
  EXPECT_NEAR(raw, c.raw_statistic, 1e-6);
  EXPECT_EQ(r.bias_level, c.level);
  EXPECT_EQ(r.recommendation.action, c.action);
  EXPECT_EQ(r.recommendation.confidence, c.confidence);
  EXPECT_EQ(r.recommendation.kelly_multiplier, c.kelly);
  EXPECT_EQ(r.recommendation.message, c.message);
}

const GradeCase kGradeCases[] = {
    {"JustAboveRoundsUpToWeak", with_counts(kJustAbove), 50.995624, BiasLevel::Weak, PlayAction::PlayCautious, 60, 0.5,
     "BIAIS FAIBLE (χ²=51). Mise prudente recommandée."},
    {"JustBelowRoundsDownToNone", with_counts(kJustBelow), 50.993528, BiasLevel::None, PlayAction::DontPlay, 0, 0,
     "PAS DE BIAIS SIGNIFICATIF (χ²=50.99). Roue apparemment équilibrée. Mode observation recommandé."},
    {"ModerateCountsEveryHotNumber", even_plus(4, 9, 17), 63.054545, BiasLevel::Moderate, PlayAction::PlayNormal, 75,
     1, "BIAIS MODERE (χ²=63.05). 1 numéros HOT. Mise normale recommandée."},
    {"StrongCountsEveryHotNumber", with_counts(kTwentyHot), 170, BiasLevel::Strong, PlayAction::PlayAggressive, 90,
     1.5, "BIAIS FORT DETECTE (χ²=170). 20 numéros HOT identifiés. Mise agressive recommandée."},
};

INSTANTIATE_TEST_SUITE_P(Table, GradeTest, ::testing::ValuesIn(kGradeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChiSquare, SignificantNumbersByLargestDeviationEqualOnesAscending) {
  const auto r = detect_bias_chi_square(with_counts(kTwentyHot));
  ASSERT_EQ(r.biased_numbers.size(), 37u);
  // The cold ones first (-100 % beats +85 %), each group in ascending number order.
  for (int i = 0; i < 17; ++i) EXPECT_EQ(r.biased_numbers[i].number, 20 + i);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r.biased_numbers[17 + i].number, i);
  EXPECT_EQ(r.biased_numbers[17].deviation_percent, 85);
  EXPECT_EQ(r.biased_numbers[17].contribution, 3.91);
  EXPECT_EQ(r.recommendation.suggested_numbers, (Spins{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(ChiSquare, EntriesAboveThirtySixCountInTheLengthOnly) {
  Spins spins(100, 40);
  const auto r = detect_bias_chi_square(spins);
  EXPECT_EQ(r.total_spins, 100u);
  // Every number is missing: 37 contributions of e = 2.70.
  EXPECT_EQ(r.chi_square_value, 100);
  EXPECT_TRUE(r.biased_numbers.empty());
}

// The statistic against its textbook formula, sum over k of (O_k - E)^2 / E, on random lists.
TEST(ChiSquare, MatchesTheTextbookStatisticOnRandomLists) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    const int n = std::uniform_int_distribution<int>(100, 3000)(rng);
    // Some lists lean on a few numbers, some carry values above 36.
    std::uniform_int_distribution<int> spin(0, round % 3 == 0 ? 38 : 36);
    Spins spins(n);
    for (auto& s : spins) s = static_cast<uint8_t>(round % 4 == 1 && s % 5 == 0 ? 7 : spin(rng));
    std::vector<double> observed(kPockets, 0);
    for (const uint8_t s : spins)
      if (s <= 36) observed[s] += 1;
    const double expected = n / 37.0;
    double statistic = 0;
    for (const double o : observed) statistic += (o - expected) * (o - expected) / expected;

    const auto r = detect_bias_chi_square(spins);
    EXPECT_NEAR(r.chi_square_value, std::round(statistic * 100) / 100, 1e-9) << round;
    std::size_t significant = 0;
    for (const double o : observed) significant += (o - expected) * (o - expected) / expected > 3.841;
    EXPECT_EQ(r.biased_numbers.size(), significant) << round;
  }
}

TEST(Sector, NinetyNineSpinsAreNotEnough) {
  const auto r = detect_bias_sector(Spins(99, 17));
  EXPECT_EQ(r.message, "Données insuffisantes pour le test de secteur.");
  EXPECT_FALSE(r.has_sector_bias);
  EXPECT_FALSE(r.dominant_sector.has_value());
  EXPECT_EQ(r.ks_statistic, 0);
  EXPECT_EQ(r.critical_value, 0);
}

TEST(Sector, NoPositionOnTheWheel) {
  const auto r = detect_bias_sector(Spins(120, 37));
  EXPECT_EQ(r.message, "Aucune position valide trouvée.");
  EXPECT_EQ(r.ks_statistic, 0);
  EXPECT_FALSE(r.dominant_sector.has_value());
}

TEST(Sector, EvenSpreadHasNoBias) {
  const auto r = detect_bias_sector(with_counts(std::vector<int>(kPockets, 3)));
  EXPECT_FALSE(r.has_sector_bias);
  EXPECT_FALSE(r.dominant_sector.has_value());
  EXPECT_EQ(r.peak_wheel_position, 0u);
  // Every position holds its fair share: V = 0. Over 111 spins V moves in steps of 1/111; the fair
  // wheels' 5 % point is 16/111.
  EXPECT_EQ(r.ks_statistic, 0);
  EXPECT_EQ(r.critical_value, 0.1441);
  EXPECT_EQ(r.message, "Pas de biais de secteur significatif (KS=0 <= 0.1441).");
}

TEST(Sector, DominantSectorWrapsAroundTheZero) {
  // Three spins at every position and 30 more at position 2 (number 15).
  std::vector<int> by_position(kPockets, 3);
  by_position[2] += 30;
  const auto r = detect_bias_sector(with_position_counts(by_position));
  ASSERT_TRUE(r.has_sector_bias);
  EXPECT_EQ(r.peak_wheel_position, 2u);
  EXPECT_EQ(r.dominant_sector, (Spins{3, 26, 0, 32, 15, 19, 4, 21, 2}));  // positions 35, 36, 0 to 6
  EXPECT_EQ(r.message, "Biais de secteur détecté (KS=" + number_text(r.ks_statistic) + " > " +
                           number_text(r.critical_value) + "). Secteur dominant autour de la position 2.");
  EXPECT_EQ(r.ks_statistic, 0.207);  // 33 of 141 spins at position 2: 33/141 - 1/37
}

TEST(Sector, DominantSectorIsTheBusiestNineInsideTheHotArc) {
  // 20 spins at every position, 10 more at positions 10 to 18: the arc is those nine, centred on 14.
  std::vector<int> hot_arc(kPockets, 20);
  for (int p = 10; p <= 18; ++p) hot_arc[p] += 10;
  // Half of the wheel (positions 0 to 17) leaning: the arc spans it all, and the first nine pockets
  // that fit inside it are centred on position 4.
  std::vector<int> half(kPockets, 10);
  for (int p = 0; p < 18; ++p) half[p] += 5;
  const struct {
    const char* name;
    std::vector<int> by_position;
    uint32_t peak;
  } cases[] = {{"hot arc", hot_arc, 14}, {"half of the wheel", half, 4}};
  for (const auto& c : cases) {
    const auto r = detect_bias_sector(with_position_counts(c.by_position));
    ASSERT_TRUE(r.has_sector_bias) << c.name;
    EXPECT_EQ(r.peak_wheel_position, c.peak) << c.name;
    Spins nine;
    for (int k = -4; k <= 4; ++k) nine.push_back(WHEEL_ORDER[wrap_position(static_cast<int>(c.peak) + k)]);
    EXPECT_EQ(r.dominant_sector, nine) << c.name;
  }
}

// V = D+ + D- with D+ = max over j of S(j) - F(j), D- = max over j of F(j) - S(j) (both at least 0), S the
// share of spins at positions 0..j and F(j) = (j + 1) / 37; and the verdict says what the message says.
TEST(Sector, ReportsKuipersStatisticAndAVerdictThatMatchesItsMessage) {
  std::mt19937 rng(9);
  for (int round = 0; round < 30; ++round) {
    const int n = std::uniform_int_distribution<int>(100, 3000)(rng);
    // Every other list leans towards one half of the wheel; some carry values above 36.
    std::uniform_int_distribution<int> spin(0, 38);
    std::uniform_int_distribution<int> half(0, 18);
    Spins spins(n);
    for (auto& s : spins) s = static_cast<uint8_t>(round % 2 && spin(rng) < 3 ? WHEEL_ORDER[half(rng)] : spin(rng));
    std::vector<double> below(kPockets, 0);
    double m = 0;
    for (const uint8_t s : spins)
      if (s <= 36) ++below[wheel_position(s)], ++m;
    double d_plus = 0, d_minus = 0, share = 0;
    for (int j = 0; j < kPockets; ++j) {
      share += below[j] / m;
      d_plus = std::max(d_plus, share - (j + 1) / 37.0);
      d_minus = std::max(d_minus, (j + 1) / 37.0 - share);
    }

    const auto r = detect_bias_sector(spins);
    EXPECT_NEAR(r.ks_statistic, d_plus + d_minus, 0.5e-4 + 1e-12) << round;
    EXPECT_EQ(r.dominant_sector.has_value(), r.has_sector_bias) << round;
    const std::string ks = number_text(r.ks_statistic), crit = number_text(r.critical_value);
    EXPECT_EQ(r.message.rfind(r.has_sector_bias ? "Biais de secteur détecté (KS=" + ks + " > " + crit + ")"
                                                : "Pas de biais de secteur significatif (KS=" + ks + " <= " + crit + ")",
                              0),
              0u)
        << round << " " << r.message;
    if (r.has_sector_bias) EXPECT_GE(d_plus + d_minus, r.critical_value - 0.5e-4) << round;
    else EXPECT_LE(d_plus + d_minus, r.critical_value + 0.5e-4) << round;
  }
}

TEST(Sector, TurningTheWheelTurnsTheSectorOnly) {
  std::vector<int> by_position(kPockets, 12);
  for (int p = 30; p < 36; ++p) by_position[p] += 8;
  const auto r = detect_bias_sector(with_position_counts(by_position));
  ASSERT_TRUE(r.has_sector_bias);
  for (const int by : {1, 7, 20, 36}) {
    std::vector<int> turned(kPockets);
    for (int p = 0; p < kPockets; ++p) turned[wrap_position(p + by)] = by_position[p];
    const auto t = detect_bias_sector(with_position_counts(turned));
    EXPECT_EQ(t.ks_statistic, r.ks_statistic) << by;
    EXPECT_EQ(t.critical_value, r.critical_value) << by;
    EXPECT_TRUE(t.has_sector_bias) << by;
    EXPECT_EQ(t.peak_wheel_position, static_cast<uint32_t>(wrap_position(static_cast<int>(r.peak_wheel_position) + by)))
        << by;
  }
}

// A fair wheel is a biased one only by chance: at 5 %, about five lists in a hundred, at every
// length (an unsound test flags more as the lists grow).
TEST(Sector, FairWheelsAreFlaggedAboutOneTimeInTwenty) {
  constexpr int kLists = 100;
  int flagged_in_all = 0;
  for (const int length : {200, 1000, 3000, 10000}) {
    int flagged = 0;
    for (int seed = 0; seed < kLists; ++seed) {
      std::mt19937 rng(1000 * length + seed);
      std::uniform_int_distribution<int> spin(0, 36);
      Spins spins(length);
      for (auto& s : spins) s = static_cast<uint8_t>(spin(rng));
      flagged += detect_bias_sector(spins).has_sector_bias;
    }
    // Binomial(100, 0.05) exceeds 12 one time in a thousand.
    EXPECT_LE(flagged, 12) << length << " spins";
    flagged_in_all += flagged;
  }
  // 20 expected in 400; a test that never fires fails here too.
  EXPECT_GE(flagged_in_all, 8);
  EXPECT_LE(flagged_in_all, 32);
}

TEST(FullAnalysis, NinetyNineSpinsAreStillBeingCollected) {
  const auto a = detect_bias_full(Spins(99, 5));
  EXPECT_EQ(a.overall_bias, BiasLevel::InsufficientData);
  EXPECT_FALSE(a.playable);
  EXPECT_TRUE(a.suggested_numbers.empty());
  EXPECT_EQ(a.summary,
            "⏳ COLLECTE EN COURS: 99/100 spins\nDonnées insuffisantes. Il manque 1 spins pour une analyse fiable "
            "(99/100).");
}

TEST(FullAnalysis, EvenSpreadIsObservedOnly) {
  const auto a = detect_bias_full(with_counts(std::vector<int>(kPockets, 3)));
  EXPECT_EQ(a.overall_bias, BiasLevel::None);
  EXPECT_FALSE(a.playable);
  EXPECT_EQ(a.summary,
            "🔴 BIAIS NONE - 111 spins analysés\nChi²: 0 (seuil 95%: 50.998)\nMode OBSERVATION recommandé - pas de "
            "mise.");
}

TEST(FullAnalysis, OneNumberOnlyJoinsBothTestsNumbers) {
  const auto a = detect_bias_full(Spins(100, 17));
  EXPECT_EQ(a.overall_bias, BiasLevel::Strong);
  EXPECT_TRUE(a.playable);
  EXPECT_EQ(a.suggested_numbers, (Spins{17, 4, 21, 2, 25, 34, 6, 27, 13}));
  EXPECT_EQ(a.summary,
            "🟢 BIAIS STRONG - 100 spins analysés\nChi²: 3600 (seuil 95%: 50.998)\nSecteur biaisé détecté (KS: "
            "0.973)\nNuméros HOT: 17 (+3600%)\nKelly x1.5 | 9 numéros suggérés");
}

// A sector bias lifts an absent chi-square grade by its own strength: a p-value at most 5 % as far as
// "Weak", at most 1 % as far as "Moderate"; the chi-square's stake stays.
TEST(FullAnalysis, SectorBiasLiftsNoneByItsStrengthWithTheChiSquareStake) {
  const struct {
    int lean;  // more spins at each of positions 0 to 17 than the 10 at the others
    BiasLevel overall;
    std::string summary;
  } cases[] = {
      {3, BiasLevel::None, "🔴 BIAIS NONE - 424 spins analysés\nChi²: 7.26 (seuil 95%: 50.998)\nMode OBSERVATION recommandé - pas de mise."},
      // Kuiper's p 0.0131.
      {4, BiasLevel::Weak,
       "🟠 BIAIS WEAK - 442 spins analysés\nChi²: 12.38 (seuil 95%: 50.998)\nSecteur biaisé détecté (KS: 0.0836)\nKelly x0 | 9 "
       "numéros suggérés"},
      // Kuiper's p 0.0008.
      {5, BiasLevel::Moderate,
       "🟡 BIAIS MODERATE - 460 spins analysés\nChi²: 18.59 (seuil 95%: 50.998)\nSecteur biaisé détecté (KS: 0.1005)\nKelly x0 | "
       "9 numéros suggérés"},
  };
  for (const auto& c : cases) {
    std::vector<int> by_position(kPockets, 10);
    for (int p = 0; p < 18; ++p) by_position[p] += c.lean;
    const auto a = detect_bias_full(with_position_counts(by_position));
    ASSERT_EQ(a.chi_square.bias_level, BiasLevel::None) << c.lean;
    EXPECT_EQ(a.ks_sector.has_sector_bias, c.overall != BiasLevel::None) << c.lean;
    EXPECT_EQ(a.overall_bias, c.overall) << c.lean;
    EXPECT_EQ(a.playable, c.overall != BiasLevel::None) << c.lean;
    EXPECT_EQ(a.chi_square.recommendation.action, PlayAction::DontPlay) << c.lean;
    EXPECT_EQ(a.suggested_numbers, a.ks_sector.dominant_sector.value_or(Spins{})) << c.lean;
    EXPECT_EQ(a.summary, c.summary) << c.lean;
  }
}

TEST(FullAnalysis, HotLineListsFiveNumbersWithWholeDeviations) {
  // Twenty hot numbers at +85 %: the first five, and the thirteen suggested.
  const auto a = detect_bias_full(with_counts(kTwentyHot));
  EXPECT_EQ(a.overall_bias, BiasLevel::Strong);
  EXPECT_EQ(a.summary,
            "🟢 BIAIS STRONG - 200 spins analysés\nChi²: 170 (seuil 95%: 50.998)\nNuméros HOT: 0 (+85%), 1 (+85%), 2 "
            "(+85%), 3 (+85%), 4 (+85%)\nKelly x1.5 | 13 numéros suggérés");
}

TEST(FullAnalysis, WholeDeviationsRoundHalvesToEven) {
  // 592 spins, e = 16: 2 falls 30 times (+87.5 %), 1 falls 26 times (+62.5 %), 0, 3 and 4 never.
  std::vector<int> counts(kPockets, 17);
  counts[0] = counts[3] = counts[4] = 0;
  counts[1] = 26;
  counts[2] = 30;
  for (int k = 29; k <= 36; ++k) counts[k] = 16;
  const auto a = detect_bias_full(with_counts(counts));
  ASSERT_EQ(a.chi_square.chi_square_value, 68);
  EXPECT_EQ(a.summary,
            "🟢 BIAIS STRONG - 592 spins analysés\nChi²: 68 (seuil 95%: 50.998)\nSecteur biaisé détecté (KS: 0.076)\nNuméros "
            "HOT: 2 (+88%), 1 (+62%)\nKelly x1.5 | 10 numéros suggérés");
}

TEST(BiasSpinsNeeded, CountsDownToZero) {
  EXPECT_EQ(bias_spins_needed(0), 100u);
  EXPECT_EQ(bias_spins_needed(99), 1u);
  EXPECT_EQ(bias_spins_needed(100), 0u);
  EXPECT_EQ(bias_spins_needed(250), 0u);
}

}  // namespace
}  // namespace ravoline
