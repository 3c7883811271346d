#pragma once
// Replays a recorded history spin by spin as if a betting strategy had been played on it:
// predict from the older spins only, stake, settle against the spin that really came.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backtester/cancellation.h"
#include "backtester/json_writer.h"

namespace ravoline {

// The strategies a backtest knows, in the order the comparison runs them.
inline constexpr std::array<std::string_view, 7> BACKTEST_STRATEGIES = {
    "tiers", "voisins", "orphelins", "sectors", "markov", "signature", "sniper"};

struct BacktestConfig {
  std::vector<uint8_t> history;  // newest first
  double initial_capital = 0;
  double chip_value = 0;
  std::string strategy;         // one of BACKTEST_STRATEGIES; any other name never bets
  std::string martingale_type;  // "aggressive", anything else is the classic progression
  uint32_t max_martingale = 0;
  bool use_kelly = false;
  double kelly_safety = 0;
  uint32_t min_history_for_prediction = 0;  // spins in the first training window
};

struct SpinResult {
  uint64_t spin_index = 0;  // counted from the oldest spin: how many spins the bet was predicted from
  uint8_t number = 0;
  std::vector<uint8_t> bet_numbers;  // ascending
  double stake = 0;
  bool win = false;
  double payout = 0;
  double capital_after = 0;
  uint32_t martingale_level = 0;  // the level of the next bet
};

struct StrategyStats {
  uint64_t markov_predictions = 0;
  uint64_t markov_hits = 0;
  uint64_t signature_predictions = 0;
  uint64_t signature_hits = 0;
  double sector_coverage = 0;  // average share of the wheel a bet covered, percent
};

struct BacktestResult {
  uint64_t total_spins = 0;  // bets placed
  uint64_t wins = 0;
  uint64_t losses = 0;
  double win_rate = 0;
  double final_capital = 0;
  double profit = 0;
  double profit_percent = 0;
  double max_drawdown = 0;
  double max_drawdown_percent = 0;
  uint64_t best_streak = 0;
  uint64_t worst_streak = 0;
  double roi = 0;
  double sharpe_ratio = 0;
  double total_staked = 0;
  double avg_bet = 0;
  std::vector<SpinResult> spin_results;
  std::vector<double> capital_history;
  StrategyStats strategy_stats;
};

// What a replay keeps of each bet: its whole record, or only the capital after it (every figure,
// capital_history included, is the same; spin_results stays empty).
enum class BetRecords { Kept, CapitalOnly };

// Linear in the history: the predictors follow the training spins as they grow by one. The replay
// ends early, as if the capital had run out, once a stake, the capital or the progression is no
// longer a finite figure. `cancel` is asked once per block of replayed spins.
BacktestResult run_backtest(const BacktestConfig& config, const Cancellation& cancel = Cancellation(),
                            BetRecords records = BetRecords::Kept);

void write_json(JsonWriter& w, const SpinResult& s);
void write_json(JsonWriter& w, const StrategyStats& s);
void write_json(JsonWriter& w, const BacktestResult& r);

}  // namespace ravoline
