/*
 * Spins are newest first: t walks from L − m − 1 down to 0, and each bet on h[t] is trained on the
 * older h[t + 1..], so the first bet has exactly m training spins and training[0] is the spin just
 * before the one bet on. Each step picks numbers, sizes the stake by Kelly or by a martingale
 * level, settles it at 36 / n, and logs streaks, drawdown, hit counts and capital; the totals
 * become rates after the loop.
 */
#pragma once
// The backtest written out step by step as its rules read, rebuilding both predictors from all
// the training spins before every bet: slow, plain, and the reference the fast replay must match.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "backtester/backtester.h"
#include "backtester/markov.h"
#include "backtester/signature.h"
#include "backtester/wheel.h"

namespace ravoline::testing {

// The three fixed sets need no history; the others start from training[0]. An unknown strategy or
// empty training gives an empty set, which the caller skips. For sniper the set merges three
// sources, so n can be below their sum.
inline std::set<uint8_t> literal_bet_numbers(const std::string& strategy, const std::vector<uint8_t>& training,
                                            const MarkovMatrix& markov) {
  std::set<uint8_t> numbers;
  if (strategy == "tiers") return {TIERS.begin(), TIERS.end()};
  if (strategy == "voisins") return {VOISINS.begin(), VOISINS.end()};
  if (strategy == "orphelins") return {ORPHELINS.begin(), ORPHELINS.end()};
  if (training.empty()) return numbers;
  const uint8_t x = training[0];
  const DealerSignature signature = DealerSignature::from_history(training);
  if (strategy == "sectors") return get_sector_from_number(x);
  if (strategy == "markov")
    for (const auto& c : markov.predict(x, 7)) numbers.insert(c.number);
  if (strategy == "signature")
    for (uint8_t n : signature.predict(x, 9)) numbers.insert(n);
  if (strategy == "sniper") {
    for (const auto& c : markov.predict(x, 5)) numbers.insert(c.number);
    for (uint8_t n : signature.predict(x, 5)) numbers.insert(n);
    for (uint8_t n : get_sector_from_number(x)) numbers.insert(n);
  }
  return numbers;
}

inline BacktestResult literal_backtest(const BacktestConfig& config) {
  const auto& h = config.history;
  const size_t L = h.size();
  const size_t m = config.min_history_for_prediction;
  BacktestResult r;
  // Too short a history returns the default result with no bet made.
  if (L < m + 10) return r;

  double capital = config.initial_capital, peak = capital, drawdown = 0, drawdown_peak = capital;
  uint32_t level = 1;
  double accumulated_loss = 0;
  long streak = 0;
  double covered = 0;
  for (size_t step = 0; step < L - m; ++step) {
    const size_t t = L - m - 1 - step;
    const std::vector<uint8_t> training(h.begin() + static_cast<long>(t) + 1, h.end());
    const MarkovMatrix markov = MarkovMatrix::from_history(training, 0.97);
    const std::set<uint8_t> numbers = literal_bet_numbers(config.strategy, training, markov);
    if (numbers.empty()) continue;

    const double n = static_cast<double>(numbers.size());
    double per_number = config.chip_value * level;
    if (config.use_kelly) {
      // q is the transition count over 100, capped at 1, so the assumed win chance runs from 0.7
      // to 1.3 times n / 37. For n = 7 and q = 1: p ≈ 0.2459, b ≈ 4.143, f ≈ 0.064. The stake per
      // number is then held between one chip and a tenth of capital, so f = 0 still bets a chip.
      const double q = std::min(markov.total_transitions / 100.0, 1.0);
      const double p = (0.6 * q + 0.7) * n / 37;
      const double b = 36 / n - 1;
      const double f = std::max((b * p - (1 - p)) / b, 0.0);
      per_number = std::min(std::max(capital * f * config.kelly_safety, config.chip_value), capital * 0.1);
    }
    const double stake = n * per_number;
    // A stake above capital skips the step: nothing is settled or recorded and the level is kept.
    if (stake > capital) continue;

    r.total_staked += stake;
    const bool win = numbers.count(h[t]) > 0;
    double payout = 0;
    if (win) {
      payout = 36 / n * stake;
      capital = capital - stake + payout;
      r.wins += 1;
      streak = std::max(streak, 0L) + 1;
      r.best_streak = std::max<uint64_t>(r.best_streak, streak);
      accumulated_loss = 0;
      level = 1;
    } else {
      capital = capital - stake;
      r.losses += 1;
      // Read before streak changes: the current losing run plus this loss.
      r.worst_streak = std::max<uint64_t>(r.worst_streak, -std::min(streak, 0L) + 1);
      streak = std::min(streak, 0L) - 1;
      if (!config.use_kelly) {
        accumulated_loss += stake;
        if (config.martingale_type == "aggressive") {
          // d is what one chip per number nets on a hit, so level L nets d × L, at least 1.5 times
          // the losses so far; with n = 36, d is 0 and the level is left as it was.
          const double d = (36 - n) * config.chip_value;
          if (d > 0)
            level = static_cast<uint32_t>(std::min(std::ceil(accumulated_loss * 1.5 / d), double(config.max_martingale)));
        } else {
          level = std::min(level + 1, config.max_martingale);
        }
      }
    }
    // Hit counters use the whole bet's win, not whether that predictor's own numbers hit.
    if (config.strategy == "markov" || config.strategy == "sniper") {
      r.strategy_stats.markov_predictions += 1;
      if (win) r.strategy_stats.markov_hits += 1;
    }
    if (config.strategy == "signature" || config.strategy == "sniper") {
      r.strategy_stats.signature_predictions += 1;
      if (win) r.strategy_stats.signature_hits += 1;
    }
    covered += n;
    peak = std::max(peak, capital);
    // The peak at the deepest drawdown is kept as the base of max_drawdown_percent.
    if (peak - capital > drawdown) {
      drawdown = peak - capital;
      drawdown_peak = peak;
    }
    r.capital_history.push_back(capital);
    r.spin_results.push_back(
        {training.size(), h[t], std::vector<uint8_t>(numbers.begin(), numbers.end()), stake, win, payout, capital, level});
    // Betting stops once capital is under one chip, after the step is recorded.
    if (capital < config.chip_value) break;
  }

  const double N = static_cast<double>(r.spin_results.size());
  r.total_spins = r.spin_results.size();
  r.win_rate = N == 0 ? 0 : r.wins / N * 100;
  r.final_capital = capital;
  r.profit = capital - config.initial_capital;
  r.profit_percent = r.profit / config.initial_capital * 100;
  r.max_drawdown = drawdown;
  r.max_drawdown_percent = drawdown_peak > 0 ? drawdown / drawdown_peak * 100 : 0;
  r.roi = r.total_staked == 0 ? 0 : r.profit / r.total_staked * 100;
  r.avg_bet = N == 0 ? 0 : r.total_staked / N;
  std::vector<double> returns;
  for (size_t i = 1; i < r.capital_history.size(); ++i)
    returns.push_back((r.capital_history[i] - r.capital_history[i - 1]) / r.capital_history[i - 1]);
  if (!returns.empty()) {
    double sum = 0;
    for (double x : returns) sum += x;
    const double mean = sum / returns.size();
    double squares = 0;
    for (double x : returns) squares += (x - mean) * (x - mean);
    const double deviation = std::sqrt(squares / returns.size());
    r.sharpe_ratio = deviation == 0 ? 0 : mean / deviation;
  }
  // Mean share of the 37 pockets covered per recorded bet: seven numbers every time gives 18.9.
  r.strategy_stats.sector_coverage = N == 0 ? 0 : covered / (N * 37) * 100;
  return r;
}

}  // namespace ravoline::testing
