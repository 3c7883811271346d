#include "backtester/advanced_predictions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backtester/wheel.h"

namespace ravoline {
namespace {

using Spins = std::vector<uint8_t>;
using Sources = std::vector<std::string>;

const CombinedPrediction* find(const AdvancedPredictionResult& r, int number) {
  const auto it = std::find_if(r.predictions.begin(), r.predictions.end(),
                               [&](const CombinedPrediction& p) { return p.number == number; });
  return it == r.predictions.end() ? nullptr : &*it;
}

MarkovPrediction at_position(int position) { return {WHEEL_ORDER[wrap_position(position)], 0.1, 1}; }

struct ConsensusCase {
  const char* name;
  std::vector<int> markov_positions;
  std::vector<int> signature_positions;
  bool active;
  int centre_position;
  int markov_position, signature_position;
};

class ConsensusTest : public ::testing::TestWithParam<ConsensusCase> {};

TEST_P(ConsensusTest, CentresOnTheFirstAgreeingPair) {
  const auto& c = GetParam();
  std::vector<MarkovPrediction> markov;
  for (const int p : c.markov_positions) markov.push_back(at_position(p));
  Spins signature;
  for (const int p : c.signature_positions) signature.push_back(WHEEL_ORDER[p]);
  const auto consensus = find_consensus(markov, signature);
  EXPECT_EQ(consensus.active, c.active);
  if (!c.active) {
    EXPECT_FALSE(consensus.sector_center.has_value());
    EXPECT_TRUE(consensus.boosted_numbers.empty());
    EXPECT_TRUE(consensus.markov_in_sector.empty());
    EXPECT_TRUE(consensus.signature_in_sector.empty());
    return;
  }
  EXPECT_EQ(consensus.sector_center, WHEEL_ORDER[c.centre_position]);
  Spins boosted;
  for (int k = -4; k <= 4; ++k) boosted.push_back(WHEEL_ORDER[wrap_position(c.centre_position + k)]);
  EXPECT_EQ(consensus.boosted_numbers, boosted);
  EXPECT_EQ(consensus.markov_in_sector, Spins{WHEEL_ORDER[c.markov_position]});
  EXPECT_EQ(consensus.signature_in_sector, Spins{WHEEL_ORDER[c.signature_position]});
}

const ConsensusCase kConsensusCases[] = {
    {"FourPocketsApartAgree", {10}, {14}, true, 12, 10, 14},
    {"FivePocketsApartDoNot", {10}, {15}, false, 0, 0, 0},
    {"MidpointRoundsDown", {10}, {12}, true, 11, 10, 12},
    {"AcrossTheZero", {1}, {35}, true, 36, 1, 35},
    {"AcrossTheZeroTheOtherWay", {35}, {1}, true, 36, 35, 1},
    {"AcrossTheZeroOddSum", {36}, {2}, true, 0, 36, 2},
    // Markov rank order first, then signature rank order.
    // 3 and 5 also agree, but 20 ranks first in the Markov list and agrees with 24.
    {"FirstMarkovNumberWins", {20, 3}, {5, 24}, true, 22, 20, 24},
    {"FirstSignatureNumberForIt", {3}, {6, 4}, true, 4, 3, 6},
};

INSTANTIATE_TEST_SUITE_P(Table, ConsensusTest, ::testing::ValuesIn(kConsensusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdvancedPredictions, EmptyHistoryStakesForNoNumber) {
  const auto r = get_advanced_predictions({}, 10, 300, 1, 0.25);
  EXPECT_TRUE(r.predictions.empty());
  EXPECT_TRUE(r.recommended_numbers.empty());
  EXPECT_DOUBLE_EQ(r.kelly_bet.edge, -2.7);
  EXPECT_FALSE(r.kelly_bet.should_bet);
  EXPECT_FALSE(r.consensus.active);
}

// Newest 17 (position 8); three of the five newest spins in zone 1 (positions 5 to 9).
const Spins kShortHistory = {17, 25, 2, 30, 8, 17};

TEST(AdvancedPredictions, ShortHistoryScoresTheHotZoneAndTheNeighbours) {
  const auto r = get_advanced_predictions(kShortHistory, 20, 300, 1, 0.25);
  EXPECT_EQ(r.markov_confidence, 0);
  EXPECT_EQ(r.signature_confidence, 0);
  EXPECT_EQ(r.combined_confidence, 0);
  ASSERT_EQ(r.predictions.size(), 6u);
  // Neighbours inside the hot zone first (equal scores ascending), then the zone, then the outer neighbour.
  const std::vector<std::pair<int, double>> ranking = {{2, 2.5}, {25, 2.5}, {34, 2.5}, {17, 1.5}, {21, 1.5}, {6, 1}};
  for (std::size_t i = 0; i < ranking.size(); ++i) {
    EXPECT_EQ(r.predictions[i].number, ranking[i].first) << i;
    EXPECT_DOUBLE_EQ(r.predictions[i].score, ranking[i].second) << i;
  }
  EXPECT_EQ(find(r, 2)->sources, (Sources{"HOT", "V2"}));
  EXPECT_EQ(find(r, 25)->sources, (Sources{"HOT", "V1"}));
  EXPECT_EQ(find(r, 6)->sources, (Sources{"V2"}));
  EXPECT_EQ(r.recommended_numbers, (Spins{2, 25, 34}));
  // Three convergent numbers at confidence 0: the house edge for three numbers, no stake.
  EXPECT_NEAR(r.kelly_bet.edge, -2.7027, 1e-4);
  EXPECT_DOUBLE_EQ(r.kelly_bet.max_safe_bet, 15);
}

TEST(AdvancedPredictions, HotZoneNeedsTwoSpinsInOneZoneAndFiveSpins) {
  // Four spins: no hot zone, only the four neighbours of 17.
  EXPECT_EQ(get_advanced_predictions(Spins{17, 25, 2, 30}, 20, 300, 1, 0.25).predictions.size(), 4u);
  // Five spins in five different zones: no hot zone either.
  EXPECT_EQ(get_advanced_predictions(Spins{0, 21, 27, 8, 16}, 20, 300, 1, 0.25).predictions.size(), 4u);
  // Newest above 36: no neighbours; zone 7 is played as 3, 26, 0, 32, 15.
  const auto wrapped = get_advanced_predictions(Spins{40, 3, 26, 5, 14}, 20, 300, 1, 0.25);
  Spins numbers;
  for (const auto& p : wrapped.predictions) numbers.push_back(p.number);
  EXPECT_EQ(numbers, (Spins{0, 3, 15, 26, 32}));
}

TEST(AdvancedPredictions, NoConvergenceRecommendsTheFirstSevenAndStakesForUpToTen) {
  // Five spins in different zones: the four neighbours of 0, one source each.
  const auto r = get_advanced_predictions(Spins{0, 21, 27, 8, 16}, 20, 300, 1, 0.25);
  EXPECT_EQ(r.recommended_numbers, (Spins{3, 15, 26, 32}));
  EXPECT_NEAR(r.kelly_bet.edge, -2.7027, 1e-4);  // four numbers, confidence 0
  const auto none = get_advanced_predictions(Spins{0, 21, 27, 8, 16}, 0, 300, 1, 0.25);
  EXPECT_TRUE(none.predictions.empty());
  EXPECT_TRUE(none.recommended_numbers.empty());
  EXPECT_DOUBLE_EQ(none.kelly_bet.edge, -2.7);  // Kelly for 0 numbers
}

// Newest first: 0 and 4 alternate, throws of -4 and +4. Markov confidence 40, consistency 73;
// Markov names 4, the signature band names ten pockets from 28 to 4; 4 and 0 agree (4 apart)
// around 15.
const Spins kAlternating = {0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4};

TEST(AdvancedPredictions, ConsensusBoostsWhatThePredictorsAdded) {
  const auto r = get_advanced_predictions(kAlternating, 20, 300, 1, 0.25);
  ASSERT_GE(r.markov_confidence, 30);
  ASSERT_GE(r.signature_confidence, 30);
  EXPECT_TRUE(r.consensus.active);
  EXPECT_EQ(r.consensus.sector_center, 15);
  EXPECT_EQ(r.consensus.markov_in_sector, Spins{4});
  EXPECT_EQ(r.consensus.signature_in_sector, Spins{0});
  EXPECT_EQ(r.consensus.boosted_numbers, (Spins{3, 26, 0, 32, 15, 19, 4, 21, 2}));
  EXPECT_DOUBLE_EQ(r.combined_confidence, 0.5 * r.markov_confidence + 0.5 * r.signature_confidence);

  const double c = r.signature_confidence / 100 * 2.5;
  // 28 is the signature's first pocket, outside the boosted sector.
  EXPECT_DOUBLE_EQ(find(r, 28)->score, c);
  EXPECT_EQ(find(r, 28)->sources, Sources{"SIG(73%)"});
  // 4: Markov and the signature's last rank, boosted, then hot.
  const auto* four = find(r, 4);
  EXPECT_EQ(four->sources, (Sources{"MKV(11%)", "SIG(73%)", "CONSENSUS", "HOT"}));
  EXPECT_GT(four->score, 1.5 + 1.5 * c * 0.1);
  // 21 and 2 were reached by the consensus alone.
  EXPECT_EQ(find(r, 21)->score, 0);
  EXPECT_EQ(find(r, 21)->sources, Sources{"CONSENSUS"});
  EXPECT_EQ(find(r, 2)->sources, Sources{"CONSENSUS"});
  // Convergent numbers in ranking order, at most seven.
  EXPECT_EQ(r.recommended_numbers, (Spins{32, 15, 3, 0, 26, 19, 4}));
  EXPECT_TRUE(std::is_sorted(r.predictions.begin(), r.predictions.end(),
                             [](const auto& a, const auto& b) { return a.score > b.score; }));
}

TEST(AdvancedPredictions, SameInputSameAnswer) {
  const auto a = get_advanced_predictions(kAlternating, 12, 300, 1, 0.25);
  const auto b = get_advanced_predictions(kAlternating, 12, 300, 1, 0.25);
  ASSERT_EQ(a.predictions.size(), b.predictions.size());
  for (std::size_t i = 0; i < a.predictions.size(); ++i) EXPECT_EQ(a.predictions[i].number, b.predictions[i].number);
}

}  // namespace
}  // namespace ravoline
