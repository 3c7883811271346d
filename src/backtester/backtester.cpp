#include "backtester.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "backtester/basics.h"
#include "backtester/markov.h"
#include "backtester/signature.h"
#include "backtester/wheel.h"

namespace ravoline {
namespace {

constexpr std::size_t kMarkovNumbers = 7;
constexpr std::size_t kSignatureNumbers = 9;
constexpr std::size_t kSniperNumbersPerPredictor = 5;
constexpr uint64_t kSpinsPerCancelCheck = 1024;

enum class Strategy { Tiers, Voisins, Orphelins, Sectors, Markov, Signature, Sniper, NeverBets };

Strategy parse_strategy(std::string_view name) {
  constexpr Strategy kInOrder[] = {Strategy::Tiers,  Strategy::Voisins,   Strategy::Orphelins, Strategy::Sectors,
                                   Strategy::Markov, Strategy::Signature, Strategy::Sniper};
  for (std::size_t i = 0; i < BACKTEST_STRATEGIES.size(); ++i)
    if (BACKTEST_STRATEGIES[i] == name) return kInOrder[i];
  return Strategy::NeverBets;
}

bool uses_markov(Strategy s) { return s == Strategy::Markov || s == Strategy::Sniper; }
bool uses_signature(Strategy s) { return s == Strategy::Signature || s == Strategy::Sniper; }

// A bet is a set of numbers 0..36 held as bits: bit n set when n is played.
using BetSet = uint64_t;

template <class Numbers>
BetSet bet_set_of(const Numbers& numbers) {
  BetSet set = 0;
  for (auto n : numbers) set |= BetSet{1} << n;
  return set;
}

BetSet markov_set(const std::vector<MarkovCandidate>& candidates) {
  BetSet set = 0;
  for (const auto& c : candidates) set |= BetSet{1} << c.number;
  return set;
}

// The nine-pocket neighbourhood of every spin value, computed once.
BetSet sector_around(uint8_t n) {
  static const auto kSectors = [] {
    std::array<BetSet, 256> sectors{};
    for (int v = 0; v < 256; ++v) sectors[v] = bet_set_of(get_sector_from_number(v));
    return sectors;
  }();
  return kSectors[n];
}

bool contains(BetSet set, uint8_t n) { return is_wheel_number(n) && ((set >> n) & 1); }

// The spins older than the one being bet on, with the predictors kept up to date as the
// replay moves forward by one spin; only the predictors the strategy reads are fed.
class Training {
 public:
  explicit Training(Strategy strategy)
      : strategy_(strategy), markov_(MarkovMatrix::from_history({}, kMarkovDecay)) {}

  void add_newest(uint8_t spin) {
    if (newest_ && is_wheel_number(*newest_) && is_wheel_number(spin)) ++transitions_;
    if (uses_markov(strategy_)) markov_.add_newest(spin);
    if (uses_signature(strategy_)) signature_.add_newest(spin);
    newest_ = spin;
  }

  uint32_t transitions() const { return transitions_; }

  BetSet select_bet_numbers() const {
    switch (strategy_) {
      case Strategy::Tiers: return bet_set_of(TIERS);
      case Strategy::Voisins: return bet_set_of(VOISINS);
      case Strategy::Orphelins: return bet_set_of(ORPHELINS);
      case Strategy::NeverBets: return 0;
      default: break;
    }
    if (!newest_) return 0;
    const uint8_t x = *newest_;
    switch (strategy_) {
      case Strategy::Sectors: return sector_around(x);
      case Strategy::Markov: return markov_set(markov_.predict(x, kMarkovNumbers));
      case Strategy::Signature: return bet_set_of(signature_.predict(x, kSignatureNumbers));
      case Strategy::Sniper:
        return markov_set(markov_.predict(x, kSniperNumbersPerPredictor)) |
               bet_set_of(signature_.predict(x, kSniperNumbersPerPredictor)) | sector_around(x);
      default: return 0;
    }
  }

 private:
  Strategy strategy_;
  MarkovMatrix markov_;
  DealerSignature signature_;
  std::optional<uint8_t> newest_;
  uint32_t transitions_ = 0;  // valid pairs among the training spins, for the Kelly stake
};

// The capital, the progression and the running figures of one replay.
class Ledger {
 public:
  // At most `replayed_spins` bets: the records are sized once, not regrown bet by bet.
  Ledger(const BacktestConfig& config, Strategy strategy, uint64_t replayed_spins, BetRecords records)
      : config_(config),
        strategy_(strategy),
        aggressive_(config.martingale_type == "aggressive"),
        keep_bets_(records == BetRecords::Kept),
        capital_(config.initial_capital) {
    if (keep_bets_) r_.spin_results.reserve(replayed_spins);
    r_.capital_history.reserve(replayed_spins);
  }

  // Bets `set` on the spin and settles it. False once the capital is below one chip: the
  // replay stops there. It also stops, before the bet, when the bet cannot be settled in finite
  // figures (a stake, a payout or a progression level that overflows).
  bool play(uint64_t spin_index, uint8_t number, BetSet set, uint32_t transitions) {
    const int n = std::popcount(set);
    const double stake = n * stake_per_number(n, transitions);
    if (!std::isfinite(stake)) return false;
    if (stake > capital_) return true;  // skipped; the level stays, so a grown progression stops betting

    const bool win = contains(set, number);
    const double payout = win ? kPayout / n * stake : 0;
    const double capital_after = capital_ - stake + payout;
    const std::optional<uint32_t> level_after = win || config_.use_kelly ? 1u : raised_level(n, stake);
    if (!std::isfinite(capital_after) || !level_after) return false;

    r_.total_staked += stake;
    covered_ += n;
    capital_ = capital_after;
    if (win) {
      ++r_.wins;
      streak_ = std::max<int64_t>(streak_, 0) + 1;
      r_.best_streak = std::max<uint64_t>(r_.best_streak, streak_);
      accumulated_loss_ = 0;
      level_ = 1;
    } else {
      ++r_.losses;
      r_.worst_streak = std::max<uint64_t>(r_.worst_streak, -std::min<int64_t>(streak_, 0) + 1);
      streak_ = std::min<int64_t>(streak_, 0) - 1;
      if (!config_.use_kelly) {
        accumulated_loss_ += stake;
        level_ = *level_after;
      }
    }
    if (uses_markov(strategy_)) {
      ++r_.strategy_stats.markov_predictions;
      if (win) ++r_.strategy_stats.markov_hits;
    }
    if (uses_signature(strategy_)) {
      ++r_.strategy_stats.signature_predictions;
      if (win) ++r_.strategy_stats.signature_hits;
    }
    r_.capital_history.push_back(capital_);
    if (keep_bets_)
      r_.spin_results.push_back(SpinResult{spin_index, number, numbers_of(set), stake, win, payout, capital_, level_});
    return !(capital_ < config_.chip_value);
  }

  BacktestResult finish() && {
    const uint64_t bets = r_.capital_history.size();
    const auto per_bet = [bets](double total) { return bets == 0 ? 0.0 : total / static_cast<double>(bets); };
    r_.total_spins = bets;
    r_.win_rate = per_bet(static_cast<double>(r_.wins)) * 100.0;
    r_.final_capital = capital_;
    r_.profit = capital_ - config_.initial_capital;
    r_.profit_percent = r_.profit / config_.initial_capital * 100.0;
    const Drawdown drawdown = max_drawdown(r_.capital_history, config_.initial_capital);
    r_.max_drawdown = drawdown.fall;
    r_.max_drawdown_percent = drawdown.peak > 0 ? drawdown.fall / drawdown.peak * 100.0 : 0.0;
    r_.roi = r_.total_staked == 0 ? 0.0 : r_.profit / r_.total_staked * 100.0;
    r_.avg_bet = per_bet(r_.total_staked);
    r_.sharpe_ratio = sharpe_ratio(r_.capital_history);
    r_.strategy_stats.sector_coverage = per_bet(static_cast<double>(covered_)) / kPockets * 100.0;
    return std::move(r_);
  }

 private:
  double stake_per_number(int n, uint32_t transitions) const {
    if (!config_.use_kelly) return config_.chip_value * level_;
    // The predictors' sample size lifts the assumed hit rate above the fair n / 37.
    const double q = std::min(transitions / 100.0, 1.0);
    const double p = (0.6 * q + 0.7) * n / kPockets;
    const double b = kPayout / n - 1;
    const double f = std::max((b * p - (1 - p)) / b, 0.0);
    // At least a chip, at most a tenth of the capital.
    return std::min(std::max(capital_ * f * config_.kelly_safety, config_.chip_value), capital_ * 0.1);
  }

  // The level after losing `stake` on n numbers; nothing when the aggressive progression has no
  // finite level to go to.
  std::optional<uint32_t> raised_level(int n, double stake) const {
    if (!aggressive_) return std::min(level_ + 1, config_.max_martingale);
    // Aggressive: the level whose next win recovers one and a half times the losses so far.
    const double loss = accumulated_loss_ + stake;
    const double divisor = (kPayout - n) * config_.chip_value;
    if (!(divisor > 0)) return level_;
    // An overflowed loss or chip would give infinity over infinity, or a finite loss over an
    // infinite divisor level 0: neither is a level to bet at.
    if (!std::isfinite(loss) || !std::isfinite(divisor)) return std::nullopt;
    return static_cast<uint32_t>(std::min(std::ceil(loss * 1.5 / divisor), static_cast<double>(config_.max_martingale)));
  }

  static std::vector<uint8_t> numbers_of(BetSet set) {
    std::vector<uint8_t> numbers;
    numbers.reserve(std::popcount(set));
    for (; set; set &= set - 1) numbers.push_back(static_cast<uint8_t>(std::countr_zero(set)));
    return numbers;
  }

  // Mean over population deviation of the returns between consecutive capitals.
  static double sharpe_ratio(const std::vector<double>& capitals) {
    if (capitals.size() < 2) return 0.0;
    std::vector<double> returns;
    returns.reserve(capitals.size() - 1);
    for (std::size_t i = 1; i < capitals.size(); ++i)
      returns.push_back((capitals[i] - capitals[i - 1]) / capitals[i - 1]);
    const Spread spread = population_spread(returns);
    return spread.std_dev == 0 ? 0.0 : spread.mean / spread.std_dev;
  }

  const BacktestConfig& config_;
  Strategy strategy_;
  bool aggressive_;
  bool keep_bets_;
  double capital_;
  uint32_t level_ = 1;
  double accumulated_loss_ = 0;
  int64_t streak_ = 0;  // wins in a row when positive, losses in a row when negative
  uint64_t covered_ = 0;
  BacktestResult r_;
};

}  // namespace

BacktestResult run_backtest(const BacktestConfig& config, const Cancellation& cancel, BetRecords records) {
  const auto& history = config.history;
  const uint64_t length = history.size();
  const uint64_t first_window = config.min_history_for_prediction;
  if (length < first_window + 10) return {};

  const Strategy strategy = parse_strategy(config.strategy);
  Training training(strategy);
  for (uint64_t i = length; i > length - first_window; --i) {
    if (i % kSpinsPerCancelCheck == 0) cancel.check();
    training.add_newest(history[i - 1]);
  }

  Ledger ledger(config, strategy, length - first_window, records);
  // From the oldest spin with a full first window to the newest; history[t + 1 ..] is the training.
  for (uint64_t t = length - first_window; t-- > 0;) {
    if (t % kSpinsPerCancelCheck == 0) cancel.check();
    const BetSet set = training.select_bet_numbers();
    if (set != 0 && !ledger.play(length - 1 - t, history[t], set, training.transitions())) break;
    training.add_newest(history[t]);
  }
  return std::move(ledger).finish();
}

void write_json(JsonWriter& w, const SpinResult& s) {
  w.begin_object();
  w.field("spin_index", s.spin_index);
  w.field("number", s.number);
  w.field("bet_numbers", s.bet_numbers);
  w.field("stake", s.stake);
  w.field("win", s.win);
  w.field("payout", s.payout);
  w.field("capital_after", s.capital_after);
  w.field("martingale_level", s.martingale_level);
  w.end_object();
}

void write_json(JsonWriter& w, const StrategyStats& s) {
  w.begin_object();
  w.field("markov_predictions", s.markov_predictions);
  w.field("markov_hits", s.markov_hits);
  w.field("signature_predictions", s.signature_predictions);
  w.field("signature_hits", s.signature_hits);
  w.field("sector_coverage", s.sector_coverage);
  w.end_object();
}

void write_json(JsonWriter& w, const BacktestResult& r) {
  w.begin_object();
  w.field("total_spins", r.total_spins);
  w.field("wins", r.wins);
  w.field("losses", r.losses);
  w.field("win_rate", r.win_rate);
  w.field("final_capital", r.final_capital);
  w.field("profit", r.profit);
  w.field("profit_percent", r.profit_percent);
  w.field("max_drawdown", r.max_drawdown);
  w.field("max_drawdown_percent", r.max_drawdown_percent);
  w.field("best_streak", r.best_streak);
  w.field("worst_streak", r.worst_streak);
  w.field("roi", r.roi);
  w.field("sharpe_ratio", r.sharpe_ratio);
  w.field("total_staked", r.total_staked);
  w.field("avg_bet", r.avg_bet);
  w.field("spin_results", r.spin_results);
  w.field("capital_history", r.capital_history);
  w.field("strategy_stats", r.strategy_stats);
  w.end_object();
}

}  // namespace ravoline
