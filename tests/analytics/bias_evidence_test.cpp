// The evidence figures against values computed with scipy.stats and statsmodels from the same
// counts (chisquare; binomtest with alternative "greater"; multipletests with method "holm";
// beta.sf, beta.mean and beta.ppf; Kuiper's V from the empirical distribution function), and the two
// Monte Carlo p-values against references of their own: a numpy Monte Carlo of a million fair wheels
// for Kuiper's p, the exact chance of the largest count of a multinomial (by Poissonisation) for the
// family-wise p. A Monte Carlo figure must lie within four of its standard errors (plus the 1 / (draws
// + 1) that counting the observed list among the draws adds).
#include "bias_detector/bias_evidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <optional>

#include "backtester/wheel.h"
#include "bias_detector/kuiper.h"

namespace ravoline {
namespace {

using Spins = std::vector<uint8_t>;

Spins with_counts(const std::vector<int>& counts) {
  Spins spins;
  for (std::size_t k = 0; k < counts.size(); ++k) spins.insert(spins.end(), counts[k], static_cast<uint8_t>(k));
  return spins;
}

::testing::AssertionResult near(double actual, double expected, double relative) {
  if (std::fabs(actual - expected) <= std::max(relative * std::fabs(expected), 1e-300))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " against " << expected;
}

// Within four standard errors of a Monte Carlo share with the reference chance, over `draws` draws.
::testing::AssertionResult within_monte_carlo(double estimate, double reference, uint32_t draws) {
  const double spread = 4 * std::sqrt(reference * (1 - reference) / draws) + 1.0 / (draws + 1);
  if (std::fabs(estimate - reference) <= spread) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << estimate << " against " << reference << " ± " << spread;
}

struct EvidenceCase {
  const char* name;
  std::vector<int> counts;  // spins per number
  double chi_square, chi_square_p, kuiper, kuiper_p;
  uint8_t top;  // the most frequent number, with its figures
  double top_p, top_holm, top_edge, top_mean, top_low, top_high;
  double max_count_p;  // exact
  double voisins_p, voisins_holm, voisins_edge;
  std::optional<uint64_t> spins_needed;
};

void PrintTo(const EvidenceCase& c, std::ostream* out) { *out << c.name; }

class EvidenceTest : public ::testing::TestWithParam<EvidenceCase> {};

TEST_P(EvidenceTest, MatchesTheReferenceFigures) {
  const EvidenceCase& c = GetParam();
  const BiasEvidence e = bias_evidence(with_counts(c.counts), kKuiperDraws, kKuiperSeed);
  const uint32_t total = std::accumulate(c.counts.begin(), c.counts.end(), 0u);
  EXPECT_EQ(e.total_spins, total);
  EXPECT_TRUE(near(e.chi_square_value, c.chi_square, 1e-9));
  EXPECT_TRUE(near(e.chi_square_p_value, c.chi_square_p, 1e-7));
  EXPECT_TRUE(near(e.kuiper_statistic, c.kuiper, 1e-12));
  EXPECT_TRUE(within_monte_carlo(e.kuiper_p_value, c.kuiper_p, kKuiperDraws));

  ASSERT_EQ(e.numbers.size(), 37u);
  for (std::size_t i = 1; i < e.numbers.size(); ++i) {
    const auto &before = e.numbers[i - 1], &after = e.numbers[i];
    EXPECT_TRUE(before.observed > after.observed || (before.observed == after.observed && before.number < after.number))
        << i;
  }
  const NumberEvidence& top = e.numbers.front();
  EXPECT_EQ(top.number, c.top);
  EXPECT_EQ(top.observed, static_cast<uint32_t>(c.counts[c.top]));
  EXPECT_DOUBLE_EQ(top.expected, total / 37.0);
  EXPECT_TRUE(near(top.p_value, c.top_p, 1e-8));
  EXPECT_TRUE(near(top.holm_p_value, c.top_holm, 1e-8));
  EXPECT_TRUE(near(top.edge_probability, c.top_edge, 1e-8));
  EXPECT_TRUE(near(top.posterior_mean, c.top_mean, 1e-12));
  EXPECT_TRUE(near(top.credible_low, c.top_low, 1e-8));
  EXPECT_TRUE(near(top.credible_high, c.top_high, 1e-8));

  EXPECT_TRUE(within_monte_carlo(e.max_count_p_value, c.max_count_p, kKuiperDraws));
  const double p = e.max_count_p_value;
  EXPECT_DOUBLE_EQ(e.max_count_p_error, std::sqrt(p * (1 - p) * kKuiperDraws) / (kKuiperDraws + 1));

  ASSERT_EQ(e.sectors.size(), 41u);
  const SectorEvidence& voisins = e.sectors.front();
  EXPECT_EQ(voisins.name, "voisins");
  EXPECT_DOUBLE_EQ(voisins.break_even, 17.0 / 36);
  EXPECT_TRUE(near(voisins.p_value, c.voisins_p, 1e-8));
  EXPECT_TRUE(near(voisins.holm_p_value, c.voisins_holm, 1e-8));
  EXPECT_TRUE(near(voisins.edge_probability, c.voisins_edge, 1e-8));
  EXPECT_EQ(e.spins_needed, c.spins_needed);
}

// Count tables drawn once from numpy's fair generator, then leant on as their names say; the
// figures beside them come from scipy and statsmodels.
const EvidenceCase kEvidenceCases[] = {
    {"FairThousand",
     {27, 21, 19, 30, 19, 21, 29, 20, 26, 29, 30, 33, 33, 23, 30, 28, 22, 28, 30,
      27, 17, 36, 26, 28, 30, 24, 32, 25, 38, 27, 29, 22, 29, 34, 20, 25, 33},
     34.44599999999999, 0.542561835208972, 0.02670270270270278, 0.772362,
     28, 0.024978407878565426, 0.9242010915069208, 0.9622845741722686, 0.037608486017357765, 0.02842791048724638,
     0.047802310533837156,
     0.6382770388320096, 0.2618685263447287, 1.0, 0.43296162370290764, 1780},
    // 40 more spins of 17.
    {"OneHotPocket",
     {20, 25, 22, 27, 22, 31, 21, 27, 22, 29, 31, 27, 17, 27, 32, 42, 23, 65, 18,
      31, 34, 26, 33, 21, 30, 31, 28, 24, 36, 23, 27, 35, 24, 27, 28, 31, 23},
     86.15192307692308, 5.390689589307449e-06, 0.04061850311850308, 0.176982,
     17, 9.887829221631482e-10, 3.658496812003648e-08, 0.9999999955528359, 0.06128133704735376, 0.049745684596438244,
     0.07374316881326827,
     3.6584096863023774e-08, 0.8972497833915238, 1.0, 0.01994850945293358, 187},
    // 17 more spins of each of the nine pockets around 26.
    {"HotSector",
     {68, 64, 54, 90, 57, 47, 57, 41, 59, 58, 43, 56, 83, 49, 35, 68, 53, 54, 49,
      77, 48, 49, 51, 58, 55, 52, 85, 60, 73, 64, 41, 54, 66, 58, 59, 77, 41},
     101.80027868091037, 3.373891305483411e-08, 0.07584639911625518, 0.0,
     3, 5.193507067610949e-05, 0.0019215976150160513, 0.999855701487106, 0.041552511415525115, 0.034785531063051905,
     0.048795403458566554,
     0.00192058115017546, 4.0471347480818604e-07, 1.3760258143478326e-05, 0.9998976602274365, 979},
    {"OneSpin",
     {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     35.999999999999986, 0.4686476695553361, 0.9729729729729729, 1.0,
     5, 0.02702702702702703, 1.0, 0.7254200662141447, 0.05263157894736842, 0.009689702997089718, 0.12190489818825372,
     1.0, 1.0, 1.0, 0.3757332491802676, 1},
    {"FairHundredThousand",
     {2660, 2660, 2693, 2672, 2714, 2740, 2673, 2753, 2791, 2703, 2691, 2688, 2725, 2630, 2780, 2705, 2712, 2679, 2656,
      2750, 2756, 2739, 2697, 2595, 2792, 2778, 2678, 2663, 2679, 2757, 2694, 2665, 2749, 2701, 2705, 2621, 2656},
     30.425000000000004, 0.73060531195456, 0.0026472972972972075, 0.785046,
     24, 0.04221206849831525, 1.0, 0.6051968382412813, 0.027919669722202785, 0.027068324481497617, 0.02878174623990885,
     0.832396395295986, 0.30682518943947396, 1.0, 1.6915315827643664e-14, 8268488},
};

INSTANTIATE_TEST_SUITE_P(Table, EvidenceTest, ::testing::ValuesIn(kEvidenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Evidence, TurningTheWheelMovesTheSectorsAndKeepsKuiper) {
  const Spins spins = with_counts(kEvidenceCases[2].counts);
  Spins turned;
  for (const uint8_t s : spins) turned.push_back(WHEEL_ORDER[wrap_position(wheel_position(s) + 11)]);
  const BiasEvidence before = bias_evidence(spins, kKuiperDraws, kKuiperSeed);
  const BiasEvidence after = bias_evidence(turned, kKuiperDraws, kKuiperSeed);
  EXPECT_EQ(after.kuiper_statistic, before.kuiper_statistic);
  EXPECT_EQ(after.kuiper_p_value, before.kuiper_p_value);
  EXPECT_EQ(after.max_count_p_value, before.max_count_p_value);
  EXPECT_DOUBLE_EQ(after.chi_square_value, before.chi_square_value);
  // The neighbourhood of each number holds what the neighbourhood 11 pockets on held before.
  for (int n = 0; n < kPockets; ++n) {
    const int moved = WHEEL_ORDER[wrap_position(wheel_position(n) + 11)];
    EXPECT_EQ(after.sectors[4 + moved].observed, before.sectors[4 + n].observed) << n;
    EXPECT_EQ(after.sectors[4 + moved].p_value, before.sectors[4 + n].p_value) << n;
  }
}

TEST(Evidence, SectorsAreTheNamedOnesThenEveryNeighbourhood) {
  const BiasEvidence e = bias_evidence(with_counts(kEvidenceCases[1].counts), 100, 1);
  const std::vector<std::pair<const char*, Spins>> named = {
      {"voisins", Spins(VOISINS.begin(), VOISINS.end())},
      {"tiers", Spins(TIERS.begin(), TIERS.end())},
      {"orphelins", Spins(ORPHELINS.begin(), ORPHELINS.end())},
      {"zero", Spins(ZERO_SECTOR.begin(), ZERO_SECTOR.end())},
  };
  for (std::size_t i = 0; i < named.size(); ++i) {
    EXPECT_EQ(e.sectors[i].name, named[i].first);
    EXPECT_EQ(e.sectors[i].numbers, named[i].second);
  }
  EXPECT_EQ(e.sectors[4 + 17].name, "n17");
  EXPECT_EQ(e.sectors[4 + 17].numbers, (Spins{4, 21, 2, 25, 17, 34, 6, 27, 13}));
  EXPECT_EQ(e.sectors[4 + 26].numbers, (Spins{28, 12, 35, 3, 26, 0, 32, 15, 19}));  // over the end of the wheel
  EXPECT_EQ(e.sectors[4 + 0].numbers, (Spins{12, 35, 3, 26, 0, 32, 15, 19, 4}));
  // 17 fell 65 times, its neighbours 4, 21, 2, 25, 34, 6, 27 and 13 the rest of 266.
  EXPECT_EQ(e.sectors[4 + 17].observed, 266u);
  EXPECT_DOUBLE_EQ(e.sectors[4 + 17].break_even, 0.25);
  EXPECT_DOUBLE_EQ(e.sectors[4 + 17].expected, 1040 * 9 / 37.0);
}

TEST(Evidence, NoSpinHasNoStatisticButStillItsPriors) {
  for (const Spins& spins : {Spins{}, Spins{37, 40, 255}}) {
    const BiasEvidence e = bias_evidence(spins, 1000, 1);
    EXPECT_EQ(e.total_spins, 0u);
    EXPECT_TRUE(std::isnan(e.chi_square_value));
    EXPECT_TRUE(std::isnan(e.chi_square_p_value));
    EXPECT_TRUE(std::isnan(e.kuiper_statistic));
    EXPECT_TRUE(std::isnan(e.kuiper_p_value));
    EXPECT_EQ(e.max_count_p_value, 1);
    EXPECT_EQ(e.max_count_p_error, 0);
    EXPECT_EQ(e.spins_needed, std::nullopt);
    // Numbers in ascending order, each with the flat prior's Beta(1, 36): P(chance > 1/36) = (35/36)^36.
    for (int n = 0; n < kPockets; ++n) {
      EXPECT_EQ(e.numbers[n].number, n);
      EXPECT_EQ(e.numbers[n].p_value, 1);
      EXPECT_TRUE(near(e.numbers[n].edge_probability, 0.36271003310707234, 1e-12));
    }
  }
}

TEST(Evidence, NumbersAboveThirtySixAreSkippedAndTheSeedFixesTheAnswer) {
  Spins spins = with_counts(kEvidenceCases[0].counts);
  const BiasEvidence plain = bias_evidence(spins, 2000, 9);
  spins.insert(spins.end(), {37, 99, 255, 37});
  const BiasEvidence padded = bias_evidence(spins, 2000, 9);
  EXPECT_EQ(padded.total_spins, plain.total_spins);
  EXPECT_EQ(padded.kuiper_p_value, plain.kuiper_p_value);
  EXPECT_EQ(padded.numbers.front().p_value, plain.numbers.front().p_value);
  // Another seed draws other fair wheels.
  EXPECT_NE(bias_evidence(spins, 2000, 10).kuiper_p_value, plain.kuiper_p_value);
}

TEST(Evidence, TheDefaultKuiperPIsTheSectorVerdicts) {
  // The same fair wheels: the evidence at its defaults tells the p-value behind "Biais de secteur".
  for (const auto& c : kEvidenceCases) {
    const Spins spins = with_counts(c.counts);
    const BiasEvidence e = bias_evidence(spins, kKuiperDraws, kKuiperSeed);
    PocketCounts by_position{};
    for (int p = 0; p < kPockets; ++p) by_position[p] = static_cast<uint32_t>(c.counts[WHEEL_ORDER[p]]);
    EXPECT_EQ(e.kuiper_p_value, kuiper_test(by_position).p_value) << c.name;
  }
}

}  // namespace
}  // namespace ravoline
