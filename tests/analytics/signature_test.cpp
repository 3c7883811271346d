/*
 * Tests the dealer-signature model, which turns a newest-first spin list into throws: the signed
 * wheel distance from each spin to the next newer one, skipping pairs with a value above 36.
 * get_signature_predictions and DealerSignature are held to the mean and population deviation of
 * the throws, a consistency score that ramps with the throw count, the band of likely distances,
 * and the numbers that band lands on from the newest spin. get_distance_heatmap is held to
 * per-distance counts and the hottest distances, and growth by add_newest must match a rebuild
 * exactly.
 */
#include "backtester/signature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

namespace ravoline {
namespace {

using Spins = std::vector<uint8_t>;

// Newest first: fifteen throws of +5 pockets.
const Spins kSteadyFive = {32, 12, 22, 1, 10, 36, 17, 19, 3, 29, 14, 24, 30, 6, 21, 0};
// Newest first: throws alternating 4 and 6 (eight 4s, seven 6s).
const Spins kFourSix = {0, 12, 9, 1, 23, 36, 25, 19, 35, 29, 20, 24, 11, 6, 4, 0};

// range is the predicted distance band [floor(mean − std), ceil(mean + std)], and distances is the
// number of valid throws.
struct SignatureCase {
  const char* name;
  Spins history;
  std::size_t count;
  Spins predictions;
  double avg, std, consistency;
  std::pair<int32_t, int32_t> range;
  std::size_t distances;
};

class SignatureResultTest : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureResultTest, PredictsTheBandAroundTheTypicalThrow) {
  const auto& c = GetParam();
  const auto r = get_signature_predictions(c.history, c.count);
  EXPECT_EQ(r.predictions, c.predictions);
  EXPECT_NEAR(r.avg_distance, c.avg, 5e-5);
  EXPECT_NEAR(r.std_dev, c.std, 5e-6);
  EXPECT_NEAR(r.consistency, c.consistency, 5e-4);
  EXPECT_EQ(r.predicted_distance_range, c.range);
  EXPECT_EQ(r.distance_history.size(), c.distances);
}

// FourSix worked through: a mean of 4.9333 and std of 0.99778 give the band floor(3.94) = 3 to
// ceil(5.93) = 6, whose four throws from the newest spin land on the numbers listed in band order.
// With std under 2 the ramp uses k = 7, (15 − 3) / 7 is capped at 1, and consistency is (1 −
// 0.99778 / 15) × 100 = 93.348.
const SignatureCase kSignatureCases[] = {
    {"SteadyFive", kSteadyFive, 10, {2}, 5, 0, 100, {5, 5}, 15},
    {"FourSix", kFourSix, 10, {19, 4, 21, 2}, 4.9333, 0.99778, 93.348, {3, 6}, 15},
    {"SmallCountKeepsTheLowEnd", kFourSix, 2, {19, 4}, 4.9333, 0.99778, 93.348, {3, 6}, 15},
    {"FourteenSpinsAreTooFew", Spins(kSteadyFive.begin(), kSteadyFive.begin() + 14), 10, {}, 0, 0, 0, {0, 0}, 0},
    // Values above 36 leave three valid throws: statistics and range, but no consistency and no prediction.
    {"ThreeDistancesGiveNoConsistency", {32, 12, 22, 1, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40}, 10, {}, 5, 0, 0,
     {5, 5}, 3},
    {"TwoDistancesGiveNoStatistics", {32, 12, 22, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40}, 10, {}, 0, 0, 0,
     {0, 0}, 2},
    // Newest above 36: the statistics stand but nothing is predicted from it.
    {"NewestAboveThirtySix", {40, 32, 12, 22, 1, 10, 36, 17, 19, 3, 29, 14, 24, 30, 6, 21, 0}, 10, {}, 5, 0, 100,
     {5, 5}, 15},
};

INSTANTIATE_TEST_SUITE_P(Table, SignatureResultTest, ::testing::ValuesIn(kSignatureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureResult, DistanceHistoryIsNewestPairFirst) {
  const auto r = get_signature_predictions(kFourSix, 10);
  ASSERT_EQ(r.distance_history.size(), 15u);
  EXPECT_EQ(r.distance_history[0], 4);  // 12 -> 0
  EXPECT_EQ(r.distance_history[1], 6);  // 9 -> 12
}

TEST(SignatureResult, RangeIsFilledWhenTheSpreadIsTooWide) {
  // Throws of +15 and -15 alternating: std 15, consistency 0, range [-15, 15].
  Spins h = {0};
  // Each appended spin is older in the newest-first list and lies fifteen pockets to one side of
  // the one before it, so the throws alternate ±15 with mean 0 and std 15.
  for (int i = 0; i < 20; ++i) h.push_back(WHEEL_ORDER[wrap_position(wheel_position(h.back()) + (i % 2 ? 15 : -15))]);
  const auto r = get_signature_predictions(h, 10);
  EXPECT_TRUE(r.predictions.empty());
  EXPECT_DOUBLE_EQ(r.consistency, 0);
  EXPECT_EQ(r.predicted_distance_range, std::make_pair(static_cast<int32_t>(std::floor(r.avg_distance - r.std_dev)),
                                                       static_cast<int32_t>(std::ceil(r.avg_distance + r.std_dev))));
  EXPECT_EQ(r.predicted_distance_range, std::make_pair(-15, 15));
}

// The statistics against the textbook two-pass formulas, and the consistency ramp, on random lists.
TEST(DealerSignature, StatisticsMatchTheDirectFormulas) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> spin(0, 38);
  for (int round = 0; round < 50; ++round) {
    Spins h(3 + round * 3);
    for (auto& s : h) s = static_cast<uint8_t>(spin(rng));
    const auto d = throw_distances(h);
    const auto s = DealerSignature::from_history(h);
    ASSERT_EQ(s.sums.count, d.size());
    // Under three throws the statistics are not checked, only that consistency is 0.
    if (d.size() < 3) {
      EXPECT_EQ(s.consistency, 0);
      continue;
    }
    const double n = static_cast<double>(d.size());
    const double mean = std::accumulate(d.begin(), d.end(), 0.0) / n;
    double squares = 0;
    for (const int x : d) squares += (x - mean) * (x - mean);
    const double std = std::sqrt(squares / n);
    // The ramp needs 7 throws beyond three when the spread is under 2, and 12 otherwise.
    const double k = std < 2 ? 7 : 12;
    const double consistency = std::max(1 - std / 15, 0.0) * 100 * std::min(std::max((n - 3) / k, 0.0), 1.0);
    EXPECT_NEAR(s.avg_distance, mean, 1e-12);
    EXPECT_NEAR(s.std_dev, std, 1e-12);
    EXPECT_NEAR(s.consistency, consistency, 1e-9);
  }
}

TEST(DealerSignature, TightSpreadRampsUpFasterThanALooseOne) {
  // Six throws of +5: std 0, k = 7, ramp (6 - 3) / 7.
  const Spins tight(kSteadyFive.begin(), kSteadyFive.begin() + 7);
  EXPECT_NEAR(DealerSignature::from_history(tight).consistency, 100.0 * 3 / 7, 1e-12);
}

TEST(DealerSignature, PredictWrapsAroundTheWheel) {
  auto s = DealerSignature::from_history(kSteadyFive);
  // From 26 (position 36) five pockets on lands on position 4: number 4.
  EXPECT_EQ(s.predict(26, 10), Spins{4});
  // 37 is off the wheel and a count of 0 asks for nothing, so both results are empty.
  EXPECT_TRUE(s.predict(37, 10).empty());
  EXPECT_TRUE(s.predict(0, 0).empty());
}

// Growing one spin at a time must give what a rebuild from the whole slice gives, bit for bit.
TEST(DealerSignature, AddingTheNewestSpinMatchesARebuild) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> spin(0, 40);
  DealerSignature grown;
  Spins newest_first;
  for (int i = 0; i < 300; ++i) {
    const auto s = static_cast<uint8_t>(spin(rng));
    grown.add_newest(s);
    newest_first.insert(newest_first.begin(), s);
    const auto rebuilt = DealerSignature::from_history(newest_first);
    ASSERT_EQ(grown.sums.count, rebuilt.sums.count);
    ASSERT_EQ(grown.avg_distance, rebuilt.avg_distance);
    ASSERT_EQ(grown.std_dev, rebuilt.std_dev);
    ASSERT_EQ(grown.consistency, rebuilt.consistency);
    // Predictions are compared from the spin just added, which is the newest.
    ASSERT_EQ(grown.predict(s, 9), rebuilt.predict(s, 9));
  }
}

TEST(DistanceHeatmap, CountsEveryThrowAndNamesTheHottest) {
  const auto steady = get_distance_heatmap(kSteadyFive);
  // distance_counts is indexed by distance + 18, so slot 23 holds +5 and the 37 slots span −18 to
  // +18.
  EXPECT_EQ(steady.distance_counts[23], 15u);
  EXPECT_EQ(std::accumulate(steady.distance_counts.begin(), steady.distance_counts.end(), 0u), 15u);
  EXPECT_EQ(steady.total_spins, 15u);
  EXPECT_EQ(steady.hot_distances, std::vector<int32_t>{5});
  EXPECT_DOUBLE_EQ(steady.avg_distance, 5);
  EXPECT_DOUBLE_EQ(steady.std_dev, 0);

  const auto four_six = get_distance_heatmap(kFourSix);
  EXPECT_EQ(four_six.hot_distances, (std::vector<int32_t>{4, 6}));
}

TEST(DistanceHeatmap, FourteenSpinsAreEnoughAndSkippedPairsStillCount) {
  const Spins fourteen(kSteadyFive.begin(), kSteadyFive.begin() + 14);
  // The heatmap needs no fifteen-spin minimum: fourteen spins give all 13 throws.
  EXPECT_EQ(get_distance_heatmap(fourteen).distance_counts[23], 13u);

  const auto broken = get_distance_heatmap(Spins{32, 40, 0, 32});
  // total_spins counts all three pairs, including the two skipped for 40, while the average uses
  // only the one valid throw.
  EXPECT_EQ(broken.total_spins, 3u);
  EXPECT_EQ(broken.distance_counts[18 - 1], 1u);  // 32 -> 0 is -1
  EXPECT_DOUBLE_EQ(broken.avg_distance, -1);
}

TEST(DistanceHeatmap, TiesListTheSmallerDistanceFirstAndKeepThree) {
  // Each new spin lands `step` pockets on from the previous one.
  Spins h = {0};
  for (const int step : {3, 3, -2, -2, 7, 7, 1})
    h.insert(h.begin(), WHEEL_ORDER[wrap_position(wheel_position(h.front()) + step)]);
  const auto r = get_distance_heatmap(h);
  // The counts are 2 each for −2, 3 and 7 and 1 for +1, so the three-way tie is listed in
  // ascending order and +1 is left out.
  EXPECT_EQ(r.hot_distances, (std::vector<int32_t>{-2, 3, 7}));
}

TEST(DistanceHeatmap, OppositePocketsCountOnce) {
  // 0 -> 10 and 5 -> 0 are +18 (raw 18 and -19); 0 -> 5 is -18 (raw 19).
  const auto r = get_distance_heatmap(Spins{10, 0, 5, 0});
  EXPECT_EQ(r.distance_counts[36], 2u);
  EXPECT_EQ(r.distance_counts[0], 1u);
  EXPECT_EQ(r.total_spins, 3u);
}

// Fewer than two spins have no throw to count.
TEST(DistanceHeatmap, ShortHistoriesAreEmpty) {
  for (const Spins& h : {Spins{}, Spins{7}}) {
    const auto r = get_distance_heatmap(h);
    EXPECT_EQ(r.total_spins, 0u);
    EXPECT_TRUE(r.hot_distances.empty());
    EXPECT_EQ(std::accumulate(r.distance_counts.begin(), r.distance_counts.end(), 0u), 0u);
  }
}

}  // namespace
}  // namespace ravoline
