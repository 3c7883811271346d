// The evaluation commands through the dispatcher: reading the configuration record and the
// walk-forward arguments, and the shape of the answers on the wire.
#include <gtest/gtest.h>

#include "dispatcher.h"
#include "command_cases.h"

namespace ravoline {
namespace {

using nlohmann::json;

// Ten spins under the tiers strategy from a capital of 100; the calls that pass this record
// succeed, so its extra page_only key is skipped by the reader.
json tiers_config() {
  return json::parse(R"({"history":[36,17,13,4,3,2,1,5,27,0],"initial_capital":100,"chip_value":1,
    "strategy":"tiers","martingale_type":"classic","max_martingale":3,"use_kelly":false,"kelly_safety":0.2,
    "min_history_for_prediction":0,"page_only":"ignored"})");
}

// Each call runs on a fresh recording desktop, and on success its wire answer is read back into an
// ordered tree, so key order is wire order.
const auto call = testing::run_command;

TEST(EvaluationCommands, BacktestAnswersWithItsFieldsInOrder) {
  const auto outcome = call("run_backtest", {{"config", tiers_config()}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  std::vector<std::string> keys;
  for (const auto& [key, value] : outcome.value.items()) keys.push_back(key);
  // The key order is part of the answer's shape, so reordering the result's fields breaks this
  // test.
  EXPECT_EQ(keys, (std::vector<std::string>{"total_spins", "wins", "losses", "win_rate", "final_capital", "profit",
                                            "profit_percent", "max_drawdown", "max_drawdown_percent", "best_streak",
                                            "worst_streak", "roi", "sharpe_ratio", "total_staked", "avg_bet",
                                            "spin_results", "capital_history", "strategy_stats"}));
  EXPECT_EQ(outcome.value["profit"], 60.0);
  // A stake of 12 is the twelve bet numbers at a chip of 1, and 100 - 12 leaves capital_after at
  // 88.
  EXPECT_EQ(outcome.value["spin_results"][0].dump(),
            R"({"spin_index":0,"number":0,"bet_numbers":[5,8,10,11,13,16,23,24,27,30,33,36],"stake":12.0,)"
            R"("win":false,"payout":0.0,"capital_after":88.0,"martingale_level":2})");
  // Sector coverage is the share of the 37 numbers bet: 12 / 37 * 100 = 32.4324...
  EXPECT_EQ(outcome.value["strategy_stats"].dump(),
            R"({"markov_predictions":0,"markov_hits":0,"signature_predictions":0,"signature_hits":0,)"
            R"("sector_coverage":32.432432432432435})");
}

TEST(EvaluationCommands, ComparisonListsNamedResults) {
  const auto outcome = call("compare_strategies", {{"config", tiers_config()}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  const auto& results = outcome.value["results"];
  // Seven strategies are compared; the first, tiers, shows the same profit of 60 as the single
  // backtest.
  ASSERT_EQ(results.size(), 7u);
  EXPECT_EQ(results[0][0], "tiers");
  EXPECT_EQ(results[0][1]["profit"], 60.0);
  EXPECT_EQ(results[6][0], "sniper");
  std::vector<std::string> keys;
  for (const auto& [key, value] : outcome.value.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"results", "best_strategy", "best_profit"}));
}

// A history of `spins` seeded spins with the panel's other settings.
json long_config(size_t spins, bool kelly, const char* martingale) {
  // Keeps tiers_config's strategy and chip and replaces the history and the money, Kelly and
  // martingale settings.
  json config = tiers_config();
  std::vector<int> history;
  uint32_t x = 20261216;
  // A linear congruential step from a fixed seed: the 32-bit product wraps, the bits above the low
  // 16 are taken mod 37 to give spins 0..36, and every run builds the same history.
  for (size_t i = 0; i < spins; ++i) history.push_back(static_cast<int>((x = x * 1103515245 + 12345) >> 16) % 37);
  config["history"] = history;
  // Kelly runs start from 300, the others from 1e6.
  config["initial_capital"] = kelly ? 300.0 : 1e6;
  config["use_kelly"] = kelly;
  config["martingale_type"] = martingale;
  config["max_martingale"] = 10;
  config["min_history_for_prediction"] = 20;
  return config;
}

// ordered_json keeps insertion order, so the keys come out in wire order.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The summaries hold the fields the analysis panel reads, and nothing else, each the full answer's
// own figure; the capital curve is the full capital_history up to 400 bets.
TEST(EvaluationCommands, SummariesHoldThePanelsFieldsOfTheFullAnswers) {
  json zero_capital = tiers_config();
  zero_capital["initial_capital"] = 0;
  json too_short = tiers_config();
  too_short["min_history_for_prediction"] = 1;
  // The configurations cover zero capital, a minimum history of 1, Kelly, aggressive martingale,
  // and 3000 spins whose capital_history runs past 400 entries.
  const json configs[] = {tiers_config(),   zero_capital, too_short, long_config(420, true, "classic"),
                          long_config(300, false, "aggressive"), long_config(3000, false, "classic")};
  const std::vector<std::string> figures = {"total_spins", "win_rate", "profit", "max_drawdown",
                                            "best_streak", "worst_streak", "roi",  "sharpe_ratio"};
  for (const json& config : configs) {
    const auto full = call("run_backtest", {{"config", config}});
    const auto summary = call("run_backtest_summary", {{"config", config}});
    ASSERT_TRUE(full.ok && summary.ok) << full.error << summary.error;
    auto expected_keys = figures;
    expected_keys.push_back("capital_curve");
    EXPECT_EQ(keys_of(summary.value), expected_keys);
    // Figures are compared as dumped text, so a null or the last digit of a double must match too.
    for (const auto& field : figures) EXPECT_EQ(summary.value[field].dump(), full.value[field].dump()) << field;
    const auto& history = full.value["capital_history"];
    // For a curve longer than 400 only the length is checked, not which entries are kept.
    if (history.size() <= 400) EXPECT_EQ(summary.value["capital_curve"], history);
    else EXPECT_EQ(summary.value["capital_curve"].size(), 400u);

    const auto all = call("compare_strategies", {{"config", config}});
    const auto compared = call("compare_strategies_summary", {{"config", config}});
    ASSERT_TRUE(all.ok && compared.ok) << all.error << compared.error;
    EXPECT_EQ(keys_of(compared.value), (std::vector<std::string>{"results", "best_strategy", "best_profit"}));
    EXPECT_EQ(compared.value["best_strategy"], all.value["best_strategy"]);
    EXPECT_EQ(compared.value["best_profit"].dump(), all.value["best_profit"].dump());
    ASSERT_EQ(compared.value["results"].size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
      // Each entry is a [name, result] pair; the summary keeps the full answer's names and order,
      // but only profit and win_rate in each result.
      const auto& [name, result] = std::pair(compared.value["results"][i][0], compared.value["results"][i][1]);
      EXPECT_EQ(name, all.value["results"][i][0]);
      EXPECT_EQ(keys_of(result), (std::vector<std::string>{"profit", "win_rate"}));
      for (const char* field : {"profit", "win_rate"})
        EXPECT_EQ(result[field].dump(), all.value["results"][i][1][field].dump()) << name << " " << field;
    }
  }
}

TEST(EvaluationCommands, NonFiniteFiguresAreNull) {
  json config = tiers_config();
  config["initial_capital"] = 0;
  // With capital and chip at 0, profit_percent is not finite and must be written as null instead
  // of failing the call.
  config["chip_value"] = 0;
  const auto outcome = call("run_backtest", {{"config", config}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_NE(outcome.wire.find(R"("profit_percent":null)"), std::string::npos);

  // With 0 simulations the averages and probabilities come out null, while the percentiles are
  // written as 0.0.
  const auto none = call("run_monte_carlo", {{"config", tiers_config()}, {"simulations", 0}});
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_EQ(none.wire,
            R"({"simulations":0,"avg_profit":null,"std_dev":null,"win_probability":null,"ruin_probability":null,)"
            R"("percentile_5":0.0,"percentile_50":0.0,"percentile_95":0.0})");
}

TEST(EvaluationCommands, ConfigurationErrorsNameTheRecord) {
  struct Case {
    const char* command;
    json args;
    const char* error;
  };
  json missing = tiers_config();
  missing.erase("use_kelly");
  json wrong = tiers_config();
  wrong["strategy"] = 3;
  json negative = tiers_config();
  negative["max_martingale"] = -1;
  // Errors inside config name the record key first and then the field; max_martingale uses the
  // same unsigned 32-bit range as plain arguments, and a bad history element is reported with its
  // index.
  const Case cases[] = {
      {"run_backtest", json::object(),
       "invalid args `config` for command `run_backtest`: command run_backtest missing required key config"},
      {"run_backtest", {{"config", missing}},
       "invalid args `config` for command `run_backtest`: missing field use_kelly"},
      {"compare_strategies", {{"config", wrong}},
       "invalid args `config` for command `compare_strategies`: field strategy: expected a string, found integer 3"},
      {"run_monte_carlo", {{"config", negative}, {"simulations", 3}},
       "invalid args `config` for command `run_monte_carlo`: field max_martingale: expected a whole number from 0 "
       "to 4294967295, found integer -1"},
      {"run_monte_carlo", {{"config", tiers_config()}},
       "invalid args `simulations` for command `run_monte_carlo`: command run_monte_carlo missing required key "
       "simulations"},
      {"calculate_all_stats", {{"history", {1, 256}}},
       "invalid args `history` for command `calculate_all_stats`: expected an integer from 0 to 255 at index 1, "
       "found integer 256"},
  };
  for (const auto& c : cases) {
    const auto outcome = call(c.command, c.args);
    ASSERT_FALSE(outcome.ok) << c.command;
    EXPECT_EQ(outcome.error, c.error);
  }
}

// The bounds listed beside the command table: generous, and refused in the usual form.
TEST(EvaluationCommands, BoundsOnWhatACallAccepts) {
  // Every spin is 7, so only lengths matter. A history holds at most 100000 spins, simulations are
  // at most 100000, and simulations times spins may not pass 100000000: 100000 * 1001 = 100100000
  // is refused, while 100000 * 10 passes.
  const auto spins = [](size_t length) { return json(std::vector<int>(length, 7)); };
  const auto config_of = [&](size_t length) {
    json c = tiers_config();
    c["history"] = spins(length);
    return c;
  };
  struct Case {
    const char* command;
    json args;
    const char* error;  // nullptr: accepted
  };
  // A walk-forward window is the training window plus the default test window of 50: with stepSize
  // 1 and trainWindow 1000, (100000 - 1050) / 1 + 1 = 98951 windows of 1050 replay 103898550 spins
  // and are refused, stepSize 2 gives 49476 windows and passes, and a training window longer than
  // the history fits no window at all.
  const Case cases[] = {
      {"calculate_all_stats", {{"history", spins(100000)}}, nullptr},
      {"calculate_all_stats", {{"history", spins(100001)}},
       "invalid args `history` for command `calculate_all_stats`: expected at most 100000 spins, found 100001"},
      {"run_backtest", {{"config", config_of(100001)}},
       "invalid args `config` for command `run_backtest`: field history: expected at most 100000 spins, found "
       "100001"},
      {"run_monte_carlo", {{"config", config_of(10)}, {"simulations", 100000}}, nullptr},
      {"run_monte_carlo", {{"config", config_of(10)}, {"simulations", 4294967295u}},
       "invalid args `simulations` for command `run_monte_carlo`: expected a whole number from 0 to 100000, found "
       "integer 4294967295"},
      {"run_monte_carlo", {{"config", config_of(1001)}, {"simulations", 100000}},
       "invalid args `simulations` for command `run_monte_carlo`: 100000 simulations of 1001 spins exceed the "
       "100000000 spins one call may replay"},
      {"run_walk_forward", {{"history", spins(100000)}, {"stepSize", 1}, {"trainWindow", 1000}},
       "invalid args `stepSize` for command `run_walk_forward`: 98951 windows of 1050 spins exceed the 100000000 "
       "spins one call may replay"},
      {"run_walk_forward", {{"history", spins(100000)}, {"stepSize", 2}, {"trainWindow", 1000}}, nullptr},
      {"run_walk_forward", {{"history", spins(100)}, {"stepSize", 1}, {"trainWindow", 4294967295u}}, nullptr},
  };
  for (const auto& c : cases) {
    const auto outcome = call(c.command, c.args);
    // For accepted cases only success is checked, not the answer.
    if (c.error) {
      EXPECT_EQ(outcome.error, c.error);
    } else {
      EXPECT_TRUE(outcome.ok) << c.command << ": " << outcome.error;
    }
  }
}

TEST(EvaluationCommands, WalkForwardFillsInTheDefaults) {
  const auto outcome = call("run_walk_forward", {{"history", json::array({1, 2, 3})}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // With only a history given these are the defaults, echoed with snake_case keys although the
  // arguments are read under camelCase names.
  EXPECT_EQ(outcome.value["config"].dump(),
            R"({"train_window":200,"test_window":50,"step_size":25,"strategy":"hot","numbers_to_play":13,)"
            R"("initial_capital":1000.0,"chip_value":1.0})");
  // Three spins are fewer than the 250 one default window needs (200 training plus 50 test), so no
  // window is played.
  EXPECT_TRUE(outcome.value["windows"].empty());

  // The history must come under the key history; spins is not read in its place.
  const auto spins_key = call("run_walk_forward", {{"spins", json::array({1, 2, 3})}});
  EXPECT_EQ(spins_key.error,
            "invalid args `history` for command `run_walk_forward`: command run_walk_forward missing required key "
            "history");
}

TEST(EvaluationCommands, WalkForwardRefusesWindowsThatCannotWork) {
  const json spins = json::array({7, 7, 3, 9, 7, 1, 3, 3, 5, 3, 2, 2});
  struct Case {
    const char* key;
    const char* error;
  };
  const Case cases[] = {
      {"trainWindow",
       "invalid args `trainWindow` for command `run_walk_forward`: expected a whole number from 1 to 4294967295, "
       "found integer 0 (a training window needs at least one spin)"},
      {"stepSize",
       "invalid args `stepSize` for command `run_walk_forward`: expected a whole number from 1 to 4294967295, found "
       "integer 0 (a step of 0 spins never reaches the next window)"},
  };
  // A zero training window or step is refused, with the reason appended to the range text.
  for (const auto& c : cases) {
    const auto outcome = call("run_walk_forward", {{"history", spins}, {c.key, 0}});
    ASSERT_FALSE(outcome.ok) << c.key;
    EXPECT_EQ(outcome.error, c.error);
  }
  // A test window of 0 spins is played as no spin at all.
  const auto empty_tests = call("run_walk_forward", {{"history", spins}, {"trainWindow", 4}, {"testWindow", 0},
                                                     {"stepSize", 4}, {"numbersToPlay", 2}});
  ASSERT_TRUE(empty_tests.ok) << empty_tests.error;
  EXPECT_EQ(empty_tests.value["windows"].size(), 3u);
  // With no test spins, each window's win rate and the aggregate reliability come out as 0.
  EXPECT_EQ(empty_tests.value["windows"][0]["win_rate"], 0.0);
  EXPECT_EQ(empty_tests.value["aggregate"]["reliability_score"], 0.0);
}

}  // namespace
}  // namespace ravoline
