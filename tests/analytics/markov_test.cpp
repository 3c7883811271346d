/*
 * Tests the decayed Markov model of spins held newest first, in which the pair at index i is a
 * transition from h[i] to the newer h[i − 1], weighted by decay^(i − 1) and skipped when either
 * value is above 36. The table and the formula test fix the ranking, truncated counts, smoothed
 * probabilities and confidence of get_markov_predictions_with_decay; the MarkovMatrix tests fix
 * the row-total threshold of 3, ascending order for equal weights and the empty cases. The growth
 * tests require add_newest, fed spins oldest first, to agree with from_history on the same slice.
 */
#include "backtester/markov.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ravoline {
namespace {

using Spins = std::vector<uint8_t>;

// Newest first: row 7 holds three transitions to 3 and one to 9.
const Spins kAlternating = {7, 3, 7, 3, 7, 3, 7, 9, 7, 1};

// count is how many predictions are asked for; predictions pairs each expected number with its
// truncated weight, and probabilities match them by index.
struct ResultCase {
  const char* name;
  Spins history;
  std::size_t count;
  double decay;
  std::vector<std::pair<int, uint32_t>> predictions;  // number, count, in rank order
  std::vector<double> probabilities;
  uint32_t total_transitions;
  uint32_t last_number_transitions;
  double confidence;
};

class MarkovResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(MarkovResultTest, RanksSuccessorsOfTheNewestNumber) {
  const auto& c = GetParam();
  const auto r = get_markov_predictions_with_decay(c.history, c.count, c.decay);
  ASSERT_EQ(r.predictions.size(), c.predictions.size());
  for (std::size_t i = 0; i < r.predictions.size(); ++i) {
    EXPECT_EQ(r.predictions[i].number, c.predictions[i].first) << i;
    EXPECT_EQ(r.predictions[i].count, c.predictions[i].second) << i;
    EXPECT_NEAR(r.predictions[i].probability, c.probabilities[i], 5e-7) << i;
  }
  EXPECT_EQ(r.total_transitions, c.total_transitions);
  EXPECT_EQ(r.last_number_transitions, c.last_number_transitions);
  EXPECT_NEAR(r.confidence, c.confidence, 5e-3);
}

// DecayOne worked through: row 7 totals 4, alpha = 2·exp(−4/30) ≈ 1.7504, p(3) = 4.7504 / (37 ×
// 1.7504 + 4) ≈ 0.069083, and confidence = 4 + (0.069083 − 0.039998) × 40 + min(9 / 4, 1) × 30 ≈
// 35.163. NewestAboveThirtySix counts nine pairs because the pair into 40 is skipped.
const ResultCase kResultCases[] = {
    {"NineSpinsAreTooFew", {7, 3, 7, 3, 7, 3, 7, 9, 7}, 10, 1.0, {}, {}, 0, 0, 0},
    {"DecayOne", kAlternating, 10, 1.0, {{3, 3}, {9, 1}}, {0.069083, 0.039998}, 9, 4, 35.163},
    {"CountOneLeavesTheGapAsTheFirstProbability", kAlternating, 1, 1.0, {{3, 3}}, {0.069083}, 9, 4,
     4 + 0.069083 * 40 + 30},
    {"CountZeroKeepsTheCounters", kAlternating, 0, 1.0, {}, {}, 9, 4, 0},
    // 5 is only ever the newest number: no row to rank, yet the pairs are counted.
    {"NewestNeverSeenBefore", {5, 7, 3, 7, 3, 7, 3, 7, 9, 7, 1}, 10, 1.0, {}, {}, 10, 0, 0},
    {"NewestAboveThirtySix", {40, 7, 3, 7, 3, 7, 3, 7, 9, 7, 1}, 10, 1.0, {}, {}, 9, 0, 0},
    // Row 7 weighs 0.5 + 0.5^3 + 0.5^5 + 0.5^7, below 3.
    {"DecayedRowBelowThree", kAlternating, 10, 0.5, {}, {}, 9, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, MarkovResultTest, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the default factor, written out against the formulas: one transition weighs less than 1,
// so the counts truncate (3 -> 2.74 reads 2, 9 -> 0.81 reads 0).
TEST(MarkovResult, DecayedProbabilitiesCountsAndConfidenceFollowTheFormulas) {
  const double d = 0.97;
  const double to3 = d + std::pow(d, 3) + std::pow(d, 5);
  const double to9 = std::pow(d, 7);
  const double total = to3 + to9;
  // The smoothing constant shrinks as the row total grows, held here at no less than 0.1.
  const double alpha = std::max(2 * std::exp(-total / 30), 0.1);
  const double p3 = (to3 + alpha) / (37 * alpha + total);
  const double p9 = (to9 + alpha) / (37 * alpha + total);
  double recent = 0;
  // recent is the decayed weight of every pair in the history, set against the row total and
  // capped at 1.
  for (int k = 0; k < 9; ++k) recent += std::pow(d, k);  // nine pairs in a ten-spin history
  const double confidence = total / 30 * 30 + (p3 - p9) * 100 * 0.4 + std::min(recent / total, 1.0) * 30;

  const auto r = get_markov_predictions_with_decay(kAlternating, 10, d);
  ASSERT_EQ(r.predictions.size(), 2u);
  EXPECT_EQ(r.predictions[0].number, 3);
  EXPECT_EQ(r.predictions[0].count, 2u);
  EXPECT_EQ(r.predictions[1].count, 0u);
  EXPECT_DOUBLE_EQ(r.predictions[0].probability, p3);
  EXPECT_DOUBLE_EQ(r.predictions[1].probability, p9);
  EXPECT_DOUBLE_EQ(r.confidence, confidence);
  // The row total truncated: 2.74 + 0.81 = 3.55 reads 3.
  EXPECT_EQ(r.last_number_transitions, 3u);
}

TEST(MarkovResult, ConfidenceIsCappedAt95) {
  // Ten transitions 0 -> 0 growing by a factor 3: T far above 30, all of it recent, one candidate.
  const Spins zeros(11, 0);
  EXPECT_DOUBLE_EQ(get_markov_predictions_with_decay(zeros, 10, 3.0).confidence, 95.0);
}

TEST(MarkovMatrix, ValueAboveThirtySixBreaksTwoPairsAndKeepsTheOlderExponents) {
  const double d = 0.5;
  // Pairs i = 1..5: (3<-40) and (40<-5) are skipped; (5<-6) still weighs d^2.
  const auto m = MarkovMatrix::from_history(Spins{1, 3, 40, 5, 6, 7}, d);
  // Pairs touching 40 drop out of the count but not out of the ages: pair i still weighs d^(i−1),
  // so weight(6, 5) at i = 4 is d^3. weight and row_total are indexed from the older spin to the
  // newer one.
  EXPECT_EQ(m.total_transitions, 3u);
  EXPECT_DOUBLE_EQ(m.weight(3, 1), 1.0);
  EXPECT_DOUBLE_EQ(m.weight(6, 5), d * d * d);
  EXPECT_DOUBLE_EQ(m.weight(7, 6), d * d * d * d);
  EXPECT_DOUBLE_EQ(m.row_total(6), d * d * d);
  EXPECT_EQ(m.newest_spin, 1);
}

TEST(MarkovMatrix, PredictSmoothsWithAFloorOfFiveHundredthsAndKeepsEqualOnesAscending) {
  // Row 1 after 60 spins of decay 1: 30 transitions 1 -> 2 and 1 -> 4 alternating, T = 30.
  Spins h;
  for (int i = 0; i < 30; ++i) {
    // Newest first the list reads 4, 1, 2, 1, 4, ...: every 1 is followed in time by 2 or 4,
    // fifteen times each, and rows 2 and 4 hold only transitions to 1.
    h.push_back(i % 2 ? 2 : 4);
    h.push_back(1);
  }
  const auto m = MarkovMatrix::from_history(h, 1.0);
  ASSERT_DOUBLE_EQ(m.row_total(1), 30.0);
  const double alpha = std::max(2 * std::exp(-1.0), 0.05);
  const auto p = m.predict(1, 5);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].number, 2);  // equal weights: ascending number order
  EXPECT_EQ(p[1].number, 4);
  EXPECT_DOUBLE_EQ(p[0].probability, (15 + alpha) / (37 * alpha + 30));
  EXPECT_EQ(m.predict(1, 1).size(), 1u);
  EXPECT_TRUE(m.predict(1, 0).empty());
  // Row 3 has no transitions and 37 is off the wheel, so neither yields candidates.
  EXPECT_TRUE(m.predict(3, 5).empty());
  EXPECT_TRUE(m.predict(37, 5).empty());
}

TEST(MarkovMatrix, PredictNeedsARowTotalOfThree) {
  // Row 9 gets three transitions to 5 here, one fewer in the five-spin list.
  const auto m = MarkovMatrix::from_history(Spins{5, 9, 5, 9, 5, 9, 5}, 1.0);
  EXPECT_DOUBLE_EQ(m.row_total(9), 3.0);
  EXPECT_EQ(m.predict(9, 5).size(), 1u);
  const auto fewer = MarkovMatrix::from_history(Spins{5, 9, 5, 9, 5}, 1.0);
  EXPECT_TRUE(fewer.predict(9, 5).empty());
}

// Growing one spin at a time must give what a rebuild from the whole slice gives.
TEST(MarkovMatrix, AddingTheNewestSpinMatchesARebuild) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> spin(0, 40);  // a few values above 36 on purpose
  for (const double decay : {0.97, 1.0, 0.5}) {
    Spins oldest_first(400);
    for (auto& s : oldest_first) s = static_cast<uint8_t>(spin(rng));
    MarkovMatrix grown = MarkovMatrix::from_history({}, decay);
    Spins newest_first;
    for (const uint8_t s : oldest_first) {
      // add_newest takes the spins oldest first, each one becoming the new front of newest_first.
      grown.add_newest(s);
      newest_first.insert(newest_first.begin(), s);
      // Compared every 37 spins; the relative tolerances demand an exact zero wherever the rebuild
      // has one.
      if (newest_first.size() % 37 != 0) continue;
      const auto rebuilt = MarkovMatrix::from_history(newest_first, decay);
      ASSERT_EQ(grown.total_transitions, rebuilt.total_transitions);
      ASSERT_EQ(grown.newest_spin, rebuilt.newest_spin);
      for (int a = 0; a < kPockets; ++a) {
        ASSERT_NEAR(grown.row_total(a), rebuilt.row_total(a), 1e-12 * rebuilt.row_total(a));
        for (int b = 0; b < kPockets; ++b)
          ASSERT_NEAR(grown.weight(a, b), rebuilt.weight(a, b), 1e-12 * rebuilt.weight(a, b));
        const auto g = grown.predict(a, 7);
        const auto r = rebuilt.predict(a, 7);
        ASSERT_EQ(g.size(), r.size());
        for (std::size_t i = 0; i < g.size(); ++i) {
          ASSERT_EQ(g[i].number, r[i].number);
          ASSERT_NEAR(g[i].probability, r[i].probability, 1e-12 * r[i].probability);
        }
      }
    }
  }
}

// Long growth outlives the range the weights are scaled within; a decay of 0 keeps only the
// newest pair at every step.
TEST(MarkovMatrix, GrowingPastTheScaleRangeAndWithoutDecayMatchesARebuild) {
  for (const auto& [decay, length] : {std::pair{0.9, 4000}, std::pair{0.0, 50}}) {
    Spins newest_first;
    MarkovMatrix grown = MarkovMatrix::from_history({}, decay);
    for (int i = 0; i < length; ++i) {
      // Values stay within 0..36, and the i / 37 term shifts the sequence once every cycle of 37.
      const auto s = static_cast<uint8_t>((i * 7 + i / 37) % 37);
      grown.add_newest(s);
      newest_first.insert(newest_first.begin(), s);
    }
    const auto rebuilt = MarkovMatrix::from_history(newest_first, decay);
    for (int a = 0; a < kPockets; ++a) {
      ASSERT_NEAR(grown.row_total(a), rebuilt.row_total(a), 1e-12 * rebuilt.row_total(a)) << decay;
      for (int b = 0; b < kPockets; ++b)
        ASSERT_NEAR(grown.weight(a, b), rebuilt.weight(a, b), 1e-12 * rebuilt.weight(a, b)) << decay;
    }
  }
}

TEST(MarkovMatrix, GrowingFromABuiltSliceContinuesIt) {
  const Spins h = {4, 8, 15, 16, 23, 42, 4, 8, 15, 16};
  // The slice from index 3 is 16, 23, 42, 4, 8, 15, 16; adding 15, 8 and 4 restores h. weight(8,
  // 4) holds the newest pair at weight 1 and the pair at index 7 at 0.9^6.
  auto grown = MarkovMatrix::from_history(std::span(h).subspan(3), 0.9);
  grown.add_newest(15);
  grown.add_newest(8);
  grown.add_newest(4);
  const auto rebuilt = MarkovMatrix::from_history(h, 0.9);
  EXPECT_EQ(grown.total_transitions, rebuilt.total_transitions);
  EXPECT_NEAR(grown.weight(16, 15), rebuilt.weight(16, 15), 1e-15);
  EXPECT_NEAR(grown.weight(8, 4), 1 + std::pow(0.9, 6), 1e-15);
}

}  // namespace
}  // namespace ravoline
