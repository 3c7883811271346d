/*
 * Checks the roulette replay done by run_backtest. It traces a ten-spin tiers history under the
 * classic progression by hand, checks drawdown shapes shared with compare_strategies, and covers
 * the aggressive progression running out of capital, overflowing figures, short histories, an
 * unknown strategy, a thin Markov row, Kelly staking and a zero capital. Histories are given
 * newest first and replayed oldest first, and each bet is settled before the next stake is chosen.
 * A final randomised sweep runs every strategy, progression and Kelly setting against
 * testing::literal_backtest and requires matching spins and figures through expect_same_backtest.
 */
#include "backtester/backtester.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "backtester/comparison.h"
#include "backtester/wheel.h"
#include "literal_backtest.h"

namespace ravoline {
namespace {

// Ten spins, newest first, with a capital of 100, a chip of 1 and a classic progression capped at
// level 3. Prediction may start at the first spin and Kelly is off, so the stakes follow the
// progression alone.
BacktestConfig tiers_config() {
  BacktestConfig c;
  c.history = {36, 17, 13, 4, 3, 2, 1, 5, 27, 0};
  c.initial_capital = 100;
  c.chip_value = 1;
  c.strategy = "tiers";
  c.martingale_type = "classic";
  c.max_martingale = 3;
  c.use_kelly = false;
  c.kelly_safety = 0.2;
  c.min_history_for_prediction = 0;
  return c;
}

// The stake of each settled bet in replay order, so a whole run compares in one expectation.
std::vector<double> stakes(const BacktestResult& r) {
  std::vector<double> out;
  for (const auto& s : r.spin_results) out.push_back(s.stake);
  return out;
}

// The level recorded on each bet is the level after that bet is settled, as the traced run below
// shows, not the one it was staked at.
std::vector<uint32_t> levels(const BacktestResult& r) {
  std::vector<uint32_t> out;
  for (const auto& s : r.spin_results) out.push_back(s.martingale_level);
  return out;
}

// Traced oldest first: 0 loses 12 (88, level 2); 27 wins at stake 24, paid 72 (136, level 1); 5
// wins (160); 1, 2, 3 and 4 lose 12, 24, 36 and 36, the level held at the cap of 3 (52); 13 wins
// 108 on 36 (124); 17 loses (112); 36 wins 72 on 24 (160).
TEST(Backtest, TenTiersBetsWithTheClassicProgression) {
  const BacktestResult r = run_backtest(tiers_config());
  ASSERT_EQ(r.total_spins, 10u);
  // The set sorts TIERS and drops any repeat, which is the form every bet_numbers is expected in.
  const std::set<uint8_t> tiers_set(TIERS.begin(), TIERS.end());
  const std::vector<uint8_t> tiers(tiers_set.begin(), tiers_set.end());
  const std::vector<uint8_t> numbers_oldest_first = {0, 27, 5, 1, 2, 3, 4, 13, 17, 36};
  for (size_t i = 0; i < r.spin_results.size(); ++i) {
    const auto& s = r.spin_results[i];
    EXPECT_EQ(s.spin_index, i);
    EXPECT_EQ(s.number, numbers_oldest_first[i]);
    EXPECT_EQ(s.bet_numbers, tiers);
    EXPECT_EQ(s.win, s.payout > 0);
    // Twelve numbers paid 35 to 1 plus the stake return 36 chips for 12 staked, three times the
    // stake.
    EXPECT_DOUBLE_EQ(s.payout, s.win ? s.stake * 3 : 0);
    EXPECT_DOUBLE_EQ(s.capital_after, r.capital_history[i]);
  }
  EXPECT_EQ(stakes(r), (std::vector<double>{12, 24, 12, 12, 24, 36, 36, 36, 12, 24}));
  EXPECT_EQ(r.capital_history, (std::vector<double>{88, 136, 160, 148, 124, 88, 52, 124, 112, 160}));
  EXPECT_EQ(levels(r), (std::vector<uint32_t>{2, 1, 1, 2, 3, 3, 3, 1, 2, 1}));
  EXPECT_EQ(r.wins, 4u);
  EXPECT_EQ(r.losses, 6u);
  EXPECT_DOUBLE_EQ(r.win_rate, 40);
  EXPECT_DOUBLE_EQ(r.final_capital, 160);
  EXPECT_DOUBLE_EQ(r.profit, 60);
  EXPECT_DOUBLE_EQ(r.profit_percent, 60);
  // ROI is profit over total staked, 60 / 228 = 26.316 %; the win rate is 4 of 10 bets and the
  // profit percent 60 of 100.
  EXPECT_DOUBLE_EQ(r.total_staked, 228);
  EXPECT_DOUBLE_EQ(r.avg_bet, 22.8);
  EXPECT_NEAR(r.roi, 26.316, 5e-4);
  // The best streak is the wins on 27 and 5, the worst the four losses on 1 to 4.
  EXPECT_EQ(r.best_streak, 2u);
  EXPECT_EQ(r.worst_streak, 4u);
  // The fall from the peak of 160 to 52 is 108, and 108 / 160 = 67.5 %, measured against the peak.
  EXPECT_DOUBLE_EQ(r.max_drawdown, 108);
  EXPECT_DOUBLE_EQ(r.max_drawdown_percent, 67.5);
  // Coverage is the share of the 37 pockets bet on: 12 / 37 = 32.432 %.
  EXPECT_NEAR(r.strategy_stats.sector_coverage, 32.432, 5e-4);
  EXPECT_NEAR(r.sharpe_ratio, 0.31840, 5e-6);
  // The tiers strategy consults neither predictor.
  EXPECT_EQ(r.strategy_stats.markov_predictions + r.strategy_stats.signature_predictions, 0u);
}

// The drawdown is a fall from a running peak, in the single replay and in the comparison built on it.
TEST(Backtest, DrawdownFallsFromARunningPeak) {
  const struct {
    const char* name;
    std::vector<uint8_t> history;  // newest first
    double drawdown, percent;
  } cases[] = {
      {"falls after its peak", {36, 17, 13, 4, 3, 2, 1, 5, 27, 0}, 108, 67.5},
      // Ten tiers numbers: ten wins, 100 up to 340.
      {"only rises", {27, 13, 36, 11, 30, 8, 23, 10, 5, 24}, 0, 0},
      // Two losses to 64, then eight wins up to 304: the fall is the one from the start.
      {"low before the high", {10, 23, 8, 30, 11, 36, 13, 27, 1, 0}, 36, 36},
  };
  // Each history is checked in the single replay and in the tiers entry of compare_strategies,
  // which must come first in its results.
  for (const auto& c : cases) {
    BacktestConfig config = tiers_config();
    config.history = c.history;
    const BacktestResult r = run_backtest(config);
    EXPECT_DOUBLE_EQ(r.max_drawdown, c.drawdown) << c.name;
    EXPECT_DOUBLE_EQ(r.max_drawdown_percent, c.percent) << c.name;
    const MultiStrategyResult all = compare_strategies(config);
    ASSERT_EQ(all.results.front().first, "tiers");
    EXPECT_DOUBLE_EQ(all.results.front().second.max_drawdown, c.drawdown) << c.name;
    EXPECT_DOUBLE_EQ(all.results.front().second.max_drawdown_percent, c.percent) << c.name;
  }
}

TEST(Backtest, AggressiveProgressionOutgrowsTheCapitalAndStopsBetting) {
  BacktestConfig c = tiers_config();
  c.martingale_type = "aggressive";
  c.max_martingale = 10;
  const BacktestResult r = run_backtest(c);
  // Accumulated losses 12, 12, 24, 48, 84 over a divisor of 24; the next bet of 72 exceeds 52.
  EXPECT_EQ(levels(r), (std::vector<uint32_t>{1, 1, 1, 1, 2, 3, 6}));
  EXPECT_EQ(stakes(r), (std::vector<double>{12, 12, 12, 12, 12, 24, 36}));
  // The replay stops at the bet it cannot afford, so only 7 of the 10 spins are settled and the
  // capital stays at 52.
  EXPECT_EQ(r.total_spins, 7u);
  EXPECT_DOUBLE_EQ(r.final_capital, 52);
  EXPECT_DOUBLE_EQ(r.profit, -48);
  // Total staked is 5 × 12 + 24 + 36 = 120, so ROI is -48 / 120 = -40 %.
  EXPECT_DOUBLE_EQ(r.roi, -40);
}

// Figures beyond a double end the replay before the bet that cannot be settled. With a chip of
// 1e307 the aggressive divisor overflows: its level was once made from infinity over infinity, a
// NaN turned into level 0 and followed by zero-stake "wins".
TEST(Backtest, OverflowingFiguresEndTheReplayCleanly) {
  // Capitals near the top of the double range, chips a tenth or a hundredth of them, both
  // progressions, and Kelly in one case.
  struct Case {
    double capital, chip;
    const char* progression;
    bool kelly;
  };
  const Case cases[] = {
      {1.7e308, 1e307, "aggressive", false},
      {1.7e308, 1e306, "aggressive", false},
      {1.7e308, 1e307, "classic", false},
      {1.7e308, 1e306, "classic", true},
      {1e308, 1e307, "classic", false},
  };
  for (const auto& k : cases) {
    BacktestConfig c = tiers_config();
    c.history.clear();
    // Sixty spins cycle through 0 to 36 in order, and the cap is 100 so stakes can keep growing
    // until a figure would leave the double range.
    for (int i = 0; i < 60; ++i) c.history.push_back(static_cast<uint8_t>(i % 37));
    c.initial_capital = k.capital;
    c.chip_value = k.chip;
    c.martingale_type = k.progression;
    c.max_martingale = 100;
    c.use_kelly = k.kelly;
    const BacktestResult r = run_backtest(c);
    SCOPED_TRACE(std::string(k.progression) + " chip " + std::to_string(k.chip));
    // Whatever spins were settled, every stake must be positive and finite and every level at
    // least 1, so no bet past the overflow may be kept.
    EXPECT_TRUE(std::isfinite(r.final_capital));
    for (const auto& s : r.spin_results) {
      EXPECT_TRUE(std::isfinite(s.stake) && s.stake > 0) << s.stake;
      EXPECT_TRUE(std::isfinite(s.capital_after)) << s.capital_after;
      EXPECT_GE(s.martingale_level, 1u);
    }
  }
}

// Ten bets is the threshold: the bets are the spins after the first window, and a history that
// would give fewer than ten bets gives none at all.
TEST(Backtest, HistoryShorterThanTheFirstWindowPlusTenGivesAllZeros) {
  struct Case {
    size_t length;
    uint32_t first_window;
    uint64_t bets;
  };
  const Case cases[] = {{9, 0, 0}, {10, 0, 10}, {29, 20, 0}, {30, 20, 10}, {0, 0, 0}};
  for (const auto& k : cases) {
    BacktestConfig c = tiers_config();
    c.history.assign(k.length, 8);  // 8 is in tiers: every bet wins
    c.min_history_for_prediction = k.first_window;
    const BacktestResult r = run_backtest(c);
    EXPECT_EQ(r.total_spins, k.bets) << k.length << " spins, window " << k.first_window;
    if (k.bets == 0) {
      // An empty result reports a final capital of 0 rather than the initial capital, unlike the
      // unknown strategy below.
      EXPECT_EQ(r.final_capital, 0);
      EXPECT_TRUE(r.capital_history.empty());
    } else {
      // The first bet falls on the spin just past the window, counted from the oldest spin.
      EXPECT_EQ(r.spin_results.front().spin_index, k.first_window);
    }
  }
}

// An unrecognised strategy places no bet, so the capital stays at 100 and every ratio reads 0.
TEST(Backtest, UnknownStrategyNeverBets) {
  BacktestConfig c = tiers_config();
  c.strategy = "martingale";
  const BacktestResult r = run_backtest(c);
  EXPECT_EQ(r.total_spins, 0u);
  EXPECT_DOUBLE_EQ(r.final_capital, 100);
  EXPECT_EQ(r.profit, 0);
  EXPECT_EQ(r.win_rate, 0);
  EXPECT_EQ(r.roi, 0);
  EXPECT_EQ(r.sharpe_ratio, 0);
}

TEST(Backtest, MarkovSkipsSpinsWhoseRowIsTooThin) {
  // The spins alternate 3 and 7. The row of the newest training spin holds the pairs two, four,
  // six ... places back, weighing 0.97 + 0.97^3 + ...: it reaches 3 only with four such pairs,
  // that is from 9 training spins on; every earlier spin is skipped.
  BacktestConfig c = tiers_config();
  c.strategy = "markov";
  c.history.clear();
  for (int i = 0; i < 12; ++i) c.history.push_back(i % 2 ? 7 : 3);
  const BacktestResult r = run_backtest(c);
  ASSERT_EQ(r.total_spins, 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& s = r.spin_results[i];
    EXPECT_EQ(s.spin_index, 9 + i);
    EXPECT_EQ(s.bet_numbers, std::vector<uint8_t>{s.number});  // the only successor ever seen
    EXPECT_TRUE(s.win);
    // One number at chip 1 returns 36 on a win.
    EXPECT_DOUBLE_EQ(s.payout, 36);
  }
  EXPECT_EQ(r.strategy_stats.markov_predictions, 3u);
  EXPECT_EQ(r.strategy_stats.markov_hits, 3u);
  EXPECT_EQ(r.strategy_stats.signature_predictions, 0u);
  // One pocket of 37 is covered.
  EXPECT_DOUBLE_EQ(r.strategy_stats.sector_coverage, 100.0 / 37);
}

// With Kelly on, the stake ignores the progression: with so few transitions the sizing drops to
// one chip on each of the 12 tiers numbers, and the level stays 1 through every loss.
TEST(Backtest, KellyWithFewTransitionsStakesTheChipFloor) {
  BacktestConfig c = tiers_config();
  c.use_kelly = true;
  c.kelly_safety = 1;
  c.initial_capital = 1000;
  const BacktestResult r = run_backtest(c);
  ASSERT_EQ(r.total_spins, 10u);
  for (const auto& s : r.spin_results) {
    EXPECT_DOUBLE_EQ(s.stake, 12);
    EXPECT_EQ(s.martingale_level, 1u);
  }
}

// The profit percent divides by the initial capital, so a capital of 0 must give a value that is
// not finite.
TEST(Backtest, ZeroInitialCapitalGivesANonFiniteProfitPercent) {
  BacktestConfig c = tiers_config();
  c.initial_capital = 0;
  c.chip_value = 0;
  const BacktestResult r = run_backtest(c);
  EXPECT_FALSE(std::isfinite(r.profit_percent));
}

// --- The fast replay against the literal one ---------------------------------------------

// Histories of several shapes, so that both predictors have something to say: uniform spins,
// a dealer throwing at a steady distance, a handful of repeated numbers, values above 36.
std::vector<uint8_t> random_history(std::mt19937_64& g, size_t length, int shape) {
  std::vector<uint8_t> h;
  int position = static_cast<int>(g() % 37);
  // The dealer's offset is fixed for the whole history, from -18 to 18 pockets.
  const int throw_distance = static_cast<int>(g() % 37) - 18;
  const uint8_t few[] = {7, 3, 26, 0, 19};
  for (size_t i = 0; i < length; ++i) {
    switch (shape) {
      case 0: h.push_back(static_cast<uint8_t>(g() % 37)); break;
      case 1:
        // One spin in 15 lands at random; the others move by the fixed offset with a jitter of -1,
        // 0 or 1 pocket, wrapped around the wheel.
        position = g() % 15 == 0 ? static_cast<int>(g() % 37)
                                 : wrap_position(position + throw_distance + static_cast<int>(g() % 3) - 1);
        h.push_back(WHEEL_ORDER[position]);
        break;
      case 2: h.push_back(few[g() % 5]); break;
      // One spin in 12 is an out-of-range value from 37 to 255.
      default: h.push_back(g() % 12 == 0 ? static_cast<uint8_t>(37 + g() % 219) : static_cast<uint8_t>(g() % 37));
    }
  }
  return h;
}

// Equal values pass at once, infinities included, and so do two NaNs. Otherwise the gap may be a
// billionth of the larger magnitude plus 1e-12, so figures near zero still compare.
void expect_close(double fast, double literal, const std::string& what) {
  if (fast == literal || (std::isnan(fast) && std::isnan(literal))) return;
  EXPECT_LE(std::abs(fast - literal), 1e-9 * std::max(std::abs(fast), std::abs(literal)) + 1e-12)
      << what << ": " << fast << " vs " << literal;
}

void expect_same_backtest(const BacktestResult& fast, const BacktestResult& literal, const std::string& label) {
  // The ASSERTs end the helper at the first bet that differs, so one divergence does not cascade
  // through every later bet.
  ASSERT_EQ(fast.spin_results.size(), literal.spin_results.size()) << label;
  for (size_t i = 0; i < fast.spin_results.size(); ++i) {
    const auto& a = fast.spin_results[i];
    const auto& b = literal.spin_results[i];
    const std::string at = label + " bet " + std::to_string(i);
    ASSERT_EQ(a.spin_index, b.spin_index) << at;
    ASSERT_EQ(a.number, b.number) << at;
    ASSERT_EQ(a.bet_numbers, b.bet_numbers) << at;
    ASSERT_EQ(a.win, b.win) << at;
    ASSERT_EQ(a.martingale_level, b.martingale_level) << at;
    expect_close(a.stake, b.stake, at + " stake");
    expect_close(a.payout, b.payout, at + " payout");
    expect_close(a.capital_after, b.capital_after, at + " capital");
  }
  EXPECT_EQ(fast.total_spins, literal.total_spins) << label;
  EXPECT_EQ(fast.wins, literal.wins) << label;
  EXPECT_EQ(fast.losses, literal.losses) << label;
  EXPECT_EQ(fast.best_streak, literal.best_streak) << label;
  EXPECT_EQ(fast.worst_streak, literal.worst_streak) << label;
  EXPECT_EQ(fast.strategy_stats.markov_predictions, literal.strategy_stats.markov_predictions) << label;
  EXPECT_EQ(fast.strategy_stats.markov_hits, literal.strategy_stats.markov_hits) << label;
  EXPECT_EQ(fast.strategy_stats.signature_predictions, literal.strategy_stats.signature_predictions) << label;
  EXPECT_EQ(fast.strategy_stats.signature_hits, literal.strategy_stats.signature_hits) << label;
  ASSERT_EQ(fast.capital_history.size(), literal.capital_history.size()) << label;
  for (size_t i = 0; i < fast.capital_history.size(); ++i)
    expect_close(fast.capital_history[i], literal.capital_history[i], label + " capital_history");
  // Derived figures compare with the same relative tolerance as the stakes.
  const std::pair<double, double> figures[] = {
      {fast.win_rate, literal.win_rate},
      {fast.final_capital, literal.final_capital},
      {fast.profit, literal.profit},
      {fast.profit_percent, literal.profit_percent},
      {fast.max_drawdown, literal.max_drawdown},
      {fast.max_drawdown_percent, literal.max_drawdown_percent},
      {fast.roi, literal.roi},
      {fast.sharpe_ratio, literal.sharpe_ratio},
      {fast.total_staked, literal.total_staked},
      {fast.avg_bet, literal.avg_bet},
      {fast.strategy_stats.sector_coverage, literal.strategy_stats.sector_coverage},
  };
  for (const auto& [a, b] : figures) expect_close(a, b, label + " figure");
}

// Twenty-four histories, six lengths by four shapes, are each replayed under 32 combinations of
// strategy, progression and Kelly, and the fixed seed makes any failure reproducible.
TEST(Backtest, FastReplayMatchesTheLiteralReplay) {
  std::mt19937_64 g(20240611);
  const size_t lengths[] = {9, 10, 31, 80, 150, 260};
  const uint32_t first_windows[] = {0, 3, 20};
  const double capitals[] = {60, 300, 5000};
  uint64_t markov_bets = 0, signature_bets = 0, sniper_bets = 0;
  int histories = 0;
  for (size_t length : lengths) {
    for (int shape = 0; shape < 4; ++shape) {
      BacktestConfig c;
      c.history = random_history(g, length, shape);
      // The window cycles with every history, the capital changes every third one, and chip, cap
      // and Kelly safety alternate, so the settings combine differently across histories.
      c.min_history_for_prediction = first_windows[histories % 3];
      c.initial_capital = capitals[(histories / 3) % 3];
      c.chip_value = histories % 2 ? 0.5 : 1;
      c.max_martingale = histories % 2 ? 4 : 10;
      c.kelly_safety = histories % 2 ? 1 : 0.2;
      ++histories;
      // "unknown" checks that both replays agree on placing no bet.
      for (const char* strategy :
           {"tiers", "voisins", "orphelins", "sectors", "markov", "signature", "sniper", "unknown"})
        for (const char* progression : {"classic", "aggressive"})
          for (bool kelly : {false, true}) {
            c.strategy = strategy;
            c.martingale_type = progression;
            c.use_kelly = kelly;
            const std::string label = std::string(strategy) + "/" + progression + (kelly ? "/kelly" : "") +
                                      " length " + std::to_string(length) + " shape " + std::to_string(shape);
            const BacktestResult fast = run_backtest(c);
            expect_same_backtest(fast, testing::literal_backtest(c), label);
            if (c.strategy == std::string("markov")) markov_bets += fast.total_spins;
            if (c.strategy == std::string("signature")) signature_bets += fast.total_spins;
            if (c.strategy == std::string("sniper")) sniper_bets += fast.total_spins;
          }
    }
  }
  // The comparison means something only if both predictors actually chose bets.
  EXPECT_GT(markov_bets, 100u);
  EXPECT_GT(signature_bets, 100u);
  EXPECT_GT(sniper_bets, 100u);
}

}  // namespace
}  // namespace ravoline
