// The predictor, Kelly and bias commands through the dispatcher: argument keys, defaults, order
// of reading, and the answers as the page receives them (field order, nulls).
#include <gtest/gtest.h>

#include "dispatcher.h"
#include "command_cases.h"

namespace ravoline {
namespace {

using nlohmann::json;

using Call = testing::CommandCase;
using testing::run_command;

class PredictorCommandTest : public ::testing::TestWithParam<Call> {};

TEST_P(PredictorCommandTest, AnswersOrRejectsWithTheExactText) {
  const Call& c = GetParam();
  testing::expect_outcome(run_command(c.name, json::parse(c.args)), c.answer, c.error);
}

const Call kCalls[] = {
    {"get_markov_predictions", R"({"history":[1,2,3,4,5,6,7,8,9],"count":10})",
     R"({"predictions":[],"total_transitions":0,"last_number_transitions":0,"confidence":0.0})", nullptr},
    {"get_markov_predictions", R"({"history":[1,2,3,4,5,6,7,8,9,10,11],"count":10,"decayFactor":null})",
     R"({"predictions":[],"total_transitions":10,"last_number_transitions":0,"confidence":0.0})", nullptr},
    {"get_markov_predictions", R"({"count":10})", nullptr,
     "invalid args `history` for command `get_markov_predictions`: command get_markov_predictions missing required "
     "key history"},
    {"get_markov_predictions", R"({"history":[1,-1],"count":10})", nullptr,
     "invalid args `history` for command `get_markov_predictions`: expected an integer from 0 to 255 at index 1, "
     "found integer -1"},
    {"get_markov_predictions", R"({"history":[],"count":10,"decayFactor":"0.9"})", nullptr,
     "invalid args `decayFactor` for command `get_markov_predictions`: expected a number, found string \"0.9\""},
    {"get_signature_predictions", R"({"history":[32,12,22,1,10,36,17,19,3,29,14,24,30,6,21,0],"count":10})",
     R"({"predictions":[2],"avg_distance":5.0,"std_dev":0.0,"consistency":100.0,)"
     R"("distance_history":[5,5,5,5,5,5,5,5,5,5,5,5,5,5,5],"predicted_distance_range":[5,5]})",
     nullptr},
    {"get_signature_predictions", R"({"history":[1,2,3]})", nullptr,
     "invalid args `count` for command `get_signature_predictions`: command get_signature_predictions missing "
     "required key count"},
    {"get_distance_heatmap", R"({"history":[10,0,5,0]})",
     R"({"distance_counts":[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2],)"
     R"("total_spins":3,"hot_distances":[18,-18],"avg_distance":6.0,"std_dev":16.97056274847714})",
     nullptr},
    {"calculate_kelly_bet", R"({"capital":0,"numbersPlayed":7,"confidence":50,"chipValue":1,"safetyFactor":0.25})",
     R"({"recommended_bet":0.0,"kelly_fraction":0.0,"edge":-2.7,"should_bet":false,"bet_percentage":0.0,)"
     R"("max_safe_bet":0.0})",
     nullptr},
    {"calculate_kelly_bet", R"({"capital":300,"numbersPlayed":7.5,"confidence":50,"chipValue":1,"safetyFactor":0.25})",
     nullptr,
     "invalid args `numbersPlayed` for command `calculate_kelly_bet`: expected a whole number from 0 to 4294967295, "
     "found number 7.5"},
    {"calculate_kelly_bet", R"({"capital":300,"numbersPlayed":7,"confidence":50,"chipValue":1})", nullptr,
     "invalid args `safetyFactor` for command `calculate_kelly_bet`: command calculate_kelly_bet missing required key "
     "safetyFactor"},
    {"get_advanced_predictions", R"({"history":[],"capital":300,"chipValue":1,"kellySafety":0.25,"targetCount":10})",
     R"({"predictions":[],"markov_confidence":0.0,"signature_confidence":0.0,"combined_confidence":0.0,)"
     R"("recommended_numbers":[],"kelly_bet":{"recommended_bet":0.0,"kelly_fraction":0.0,"edge":-2.7,)"
     R"("should_bet":false,"bet_percentage":0.0,"max_safe_bet":0.0},"consensus":{"active":false,)"
     R"("sector_center":null,"boosted_numbers":[],"markov_in_sector":[],"signature_in_sector":[]}})",
     nullptr},
    // Arguments are read in table order: capital before targetCount.
    {"get_advanced_predictions", R"({"history":[],"chipValue":1,"kellySafety":0.25})", nullptr,
     "invalid args `capital` for command `get_advanced_predictions`: command get_advanced_predictions missing required "
     "key capital"},
    {"detect_bias_sector", R"({"spins":[1]})",
     R"({"ks_statistic":0.0,"critical_value":0.0,"has_sector_bias":false,"dominant_sector":null,)"
     R"("peak_wheel_position":0,"message":"Données insuffisantes pour le test de secteur."})",
     nullptr},
    {"detect_bias_full", R"({"spins":[]})",
     R"({"chi_square":{"chi_square_value":0.0,"degrees_of_freedom":36,"bias_level":"InsufficientData",)"
     R"("biased_numbers":[],"total_spins":0,"recommendation":{"action":"Wait","confidence":0,"suggested_numbers":[],)"
     R"("message":"Données insuffisantes. Il manque 100 spins pour une analyse fiable (0/100).",)"
     R"("kelly_multiplier":0.0}},"ks_sector":{"ks_statistic":0.0,"critical_value":0.0,"has_sector_bias":false,)"
     R"("dominant_sector":null,"peak_wheel_position":0,"message":"Données insuffisantes pour le test de secteur."},)"
     R"("overall_bias":"InsufficientData","suggested_numbers":[],"playable":false,)"
     R"("summary":"⏳ COLLECTE EN COURS: 0/100 spins\nDonnées insuffisantes. Il manque 100 spins pour une analyse )"
     R"(fiable (0/100)."})",
     nullptr},
    {"detect_bias_full", R"({"spins":[3,256]})", nullptr,
     "invalid args `spins` for command `detect_bias_full`: expected an integer from 0 to 255 at index 1, found "
     "integer 256"},
    {"detect_bias_chi_square", R"({"history":[3]})", nullptr,
     "invalid args `spins` for command `detect_bias_chi_square`: command detect_bias_chi_square missing required key "
     "spins"},
    {"get_bias_evidence", R"({"spins":[3]})", nullptr,
     "invalid args `history` for command `get_bias_evidence`: command get_bias_evidence missing required key history"},
    {"get_bias_evidence", R"({"history":[3,256]})", nullptr,
     "invalid args `history` for command `get_bias_evidence`: expected an integer from 0 to 255 at index 1, found "
     "integer 256"},
    {"get_bias_evidence", R"({"history":[3],"draws":0})", nullptr,
     "invalid args `draws` for command `get_bias_evidence`: expected a whole number from 1 to 100000, found integer 0 "
     "(a Monte Carlo needs at least one draw)"},
    {"get_bias_evidence", R"({"history":[3],"draws":100001})", nullptr,
     "invalid args `draws` for command `get_bias_evidence`: expected a whole number from 0 to 100000, found integer "
     "100001"},
    {"get_bias_evidence", R"({"history":[3],"draws":2.5})", nullptr,
     "invalid args `draws` for command `get_bias_evidence`: expected a whole number from 0 to 100000, found number "
     "2.5"},
    // Arguments are read in table order: draws before seed.
    {"get_bias_evidence", R"({"history":[3],"draws":-1,"seed":-1})", nullptr,
     "invalid args `draws` for command `get_bias_evidence`: expected a whole number from 0 to 100000, found integer "
     "-1"},
    {"get_bias_evidence", R"({"history":[3],"seed":"1"})", nullptr,
     "invalid args `seed` for command `get_bias_evidence`: expected a whole number from 0 to 4294967295, found string "
     "\"1\""},
};

INSTANTIATE_TEST_SUITE_P(Table, PredictorCommandTest, ::testing::ValuesIn(kCalls));

// Ten spins with row 7 holding four transitions: the factor changes every probability.
const json kHistory = json::parse("[7,3,7,3,7,3,7,9,7,1]");

TEST(MarkovCommand, MissingOrNullDecayFactorMeansPointNinetySeven) {
  const auto explicit_default =
      run_command("get_markov_predictions", {{"history", kHistory}, {"count", 10}, {"decayFactor", 0.97}});
  const auto missing = run_command("get_markov_predictions", {{"history", kHistory}, {"count", 10}});
  const auto null = run_command("get_markov_predictions", {{"history", kHistory}, {"count", 10}, {"decayFactor", nullptr}});
  const auto one = run_command("get_markov_predictions", {{"history", kHistory}, {"count", 10}, {"decayFactor", 1}});
  ASSERT_TRUE(explicit_default.ok && missing.ok && null.ok && one.ok);
  EXPECT_EQ(missing.wire, explicit_default.wire);
  EXPECT_EQ(null.wire, explicit_default.wire);
  EXPECT_NE(one.wire, explicit_default.wire);
  EXPECT_EQ(one.value["predictions"][0]["count"], 3);
}

TEST(MarkovCommand, ValueAboveThirtySixIsAccepted) {
  const auto outcome =
      run_command("get_markov_predictions", {{"history", json::parse("[37,3,7,3,7,3,7,9,7,1]")}, {"count", 10}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value["total_transitions"], 8);
}

TEST(BiasCommands, EnumerationsAreVariantNames) {
  const auto outcome = run_command("detect_bias_full", {{"spins", std::vector<int>(100, 17)}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value["overall_bias"], "Strong");
  EXPECT_EQ(outcome.value["chi_square"]["recommendation"]["action"], "PlayAggressive");
  EXPECT_EQ(outcome.value["chi_square"]["biased_numbers"][0]["direction"], "Hot");
  EXPECT_EQ(outcome.value["ks_sector"]["dominant_sector"].size(), 9u);
}

// The evidence command's answer as the page reads it: its fields in order, its defaults, its bounds.
TEST(BiasEvidenceCommand, AnswersItsFieldsInOrder) {
  const auto outcome = run_command("get_bias_evidence", {{"history", json::parse("[17,17,17,5,0,26,32]")}, {"draws", 50}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  const auto keys_of = [](const auto& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
  };
  EXPECT_EQ(keys_of(outcome.value),
            (std::vector<std::string>{"total_spins", "chi_square_value", "chi_square_p_value", "kuiper_statistic",
                                      "kuiper_p_value", "numbers", "max_count_p_value", "max_count_p_error", "sectors",
                                      "spins_needed"}));
  EXPECT_EQ(keys_of(outcome.value["numbers"][0]),
            (std::vector<std::string>{"number", "observed", "expected", "p_value", "holm_p_value", "edge_probability",
                                      "posterior_mean", "credible_low", "credible_high"}));
  EXPECT_EQ(keys_of(outcome.value["sectors"][0]),
            (std::vector<std::string>{"name", "numbers", "observed", "expected", "break_even", "p_value", "holm_p_value",
                                      "edge_probability"}));
  EXPECT_EQ(outcome.value["numbers"][0]["number"], 17);
  EXPECT_EQ(outcome.value["sectors"].size(), 41u);
  EXPECT_EQ(outcome.value["sectors"][40]["name"], "n36");

  const auto nothing = run_command("get_bias_evidence", {{"history", json::array()}, {"draws", 1}});
  ASSERT_TRUE(nothing.ok) << nothing.error;
  EXPECT_NE(nothing.wire.find(R"("chi_square_value":null)"), std::string::npos);
  EXPECT_NE(nothing.wire.find(R"("spins_needed":null})"), std::string::npos);
}

TEST(BiasEvidenceCommand, DrawsAndSeedDefaultToTenThousandAndOne) {
  const json history = json::parse("[17,17,17,5,0,26,32,4,4,21,2,25,17,34,6,27,13]");
  const auto missing = run_command("get_bias_evidence", {{"history", history}});
  const auto null = run_command("get_bias_evidence", {{"history", history}, {"draws", nullptr}, {"seed", nullptr}});
  const auto given = run_command("get_bias_evidence", {{"history", history}, {"draws", 10000}, {"seed", 1}});
  const auto other_seed = run_command("get_bias_evidence", {{"history", history}, {"seed", 2}});
  ASSERT_TRUE(missing.ok && null.ok && given.ok && other_seed.ok);
  EXPECT_EQ(missing.wire, given.wire);
  EXPECT_EQ(null.wire, given.wire);
  EXPECT_NE(other_seed.wire, given.wire);
}

TEST(BiasEvidenceCommand, TheLargestCallAnswers) {
  // 100,000 draws over the longest spin list: a draw costs the same whatever the list's length.
  json history = json::array();
  for (int i = 0; i < 100000; ++i) history.push_back((i * 7919) % 37);
  const auto outcome = run_command("get_bias_evidence", {{"history", history}, {"draws", 100000}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value["total_spins"], 100000);
}

}  // namespace
}  // namespace ravoline
