/*
 * Checks run_walk_forward and the strategy trainers it uses. It slides a training window and a
 * following test window along an oldest-first history, trains the strategy on each training slice
 * and scores its picks on the test slice. Windows start at train_window and advance by step_size,
 * and a window is laid only while its test slice fits in the history.
 */
#include "walk_forward/walk_forward.h"

#include <gtest/gtest.h>

namespace ravoline {
namespace {

using Numbers = std::vector<uint8_t>;

WalkForwardConfig small_config(std::string strategy, uint64_t numbers) {
  WalkForwardConfig c;
  c.train_window = 4;
  c.test_window = 2;
  c.step_size = 2;
  c.strategy = std::move(strategy);
  c.numbers_to_play = numbers;
  c.initial_capital = 100;
  c.chip_value = 1;
  return c;
}

const Numbers kTwelve = {7, 7, 3, 9, 7, 1, 3, 3, 5, 3, 2, 2};

TEST(WalkForward, TwelveSpinsHotWithTwoNumbers) {
  const WalkForwardResult r = run_walk_forward(kTwelve, small_config("hot", 2));
  struct Window {
    uint64_t start;
    Numbers predicted;
    double profit, win_rate;
    uint64_t hits;
  };
  // Each window trains on the four spins before test_start. The first sees 7 7 3 9 and picks 7
  // then 3; its test spins are 7 and 1, so it scores one hit. Each spin stakes two chips and a hit
  // returns 36, so one hit gives 34 - 2 = 32 and no hit gives -4.
  const Window expected[] = {
      {4, {7, 3}, 32, 50, 1}, {6, {1, 3}, 68, 100, 2}, {8, {3, 1}, 32, 50, 1}, {10, {3, 5}, -4, 0, 0}};
  ASSERT_EQ(r.windows.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const auto& w = r.windows[i];
    EXPECT_EQ(w.test_start, expected[i].start) << i;
    EXPECT_EQ(w.test_end, expected[i].start + 2) << i;
    EXPECT_EQ(w.predicted_numbers, expected[i].predicted) << i;
    EXPECT_DOUBLE_EQ(w.profit, expected[i].profit) << i;
    EXPECT_DOUBLE_EQ(w.win_rate, expected[i].win_rate) << i;
    EXPECT_EQ(w.hits, expected[i].hits) << i;
    EXPECT_EQ(w.total, 2u) << i;
  }
  const AggregateMetrics& a = r.aggregate;
  EXPECT_DOUBLE_EQ(a.avg_win_rate, 50);
  // This is the population spread of 50, 100, 50 and 0 around their mean of 50: sqrt(5000 / 4) =
  // 35.355, rounded to 35.36.
  EXPECT_DOUBLE_EQ(a.win_rate_std, 35.36);
  EXPECT_DOUBLE_EQ(a.worst_win_rate, 0);
  EXPECT_DOUBLE_EQ(a.best_win_rate, 100);
  EXPECT_DOUBLE_EQ(a.total_profit, 128);
  // ROI is total profit as a percentage of the initial capital of 100.
  EXPECT_DOUBLE_EQ(a.roi, 128);
  EXPECT_EQ(a.profitable_windows, 3u);
  EXPECT_EQ(a.total_windows, 4u);
  // Mean window profit over its population spread: profits 32, 68, 32 and -4 give 32 / sqrt(2592 /
  // 4) = 1.2571, rounded to 1.257.
  EXPECT_DOUBLE_EQ(a.sharpe_ratio, 1.257);
  // Cumulative profit runs 32, 100, 132, 128, so the deepest fall from a peak is 4.
  EXPECT_DOUBLE_EQ(a.max_drawdown, 4);
  EXPECT_DOUBLE_EQ(a.reliability_score, 57.14);
}

TEST(WalkForward, WindowCountAtTheBoundaryLengths) {
  const WalkForwardConfig c = small_config("hot", 2);
  // Six spins fit exactly one train-and-test window; five fit none, and that empty result reports
  // zero for its metrics.
  EXPECT_EQ(run_walk_forward(Numbers(kTwelve.begin(), kTwelve.begin() + 6), c).windows.size(), 1u);
  const WalkForwardResult none = run_walk_forward(Numbers(kTwelve.begin(), kTwelve.begin() + 5), c);
  EXPECT_TRUE(none.windows.empty());
  EXPECT_EQ(none.aggregate.total_windows, 0u);
  EXPECT_EQ(none.aggregate.reliability_score, 0);
  EXPECT_EQ(none.aggregate.sharpe_ratio, 0);
  // A step longer than the history still ends the layout.
  WalkForwardConfig long_step = c;
  long_step.step_size = 4000000000u;
  EXPECT_EQ(run_walk_forward(kTwelve, long_step).windows.size(), 1u);
}

TEST(WalkForward, NoNumbersToPlayMeansNoWindow) {
  // Asking for zero numbers yields no window under any of the five strategies.
  for (const char* strategy : {"hot", "cold", "sector", "markov", "sniper"}) {
    const WalkForwardResult r = run_walk_forward(kTwelve, small_config(strategy, 0));
    EXPECT_TRUE(r.windows.empty()) << strategy;
    EXPECT_EQ(r.aggregate.avg_win_rate, 0) << strategy;
  }
}

TEST(WalkForward, SectorPredictsNineButIsChargedForEveryNumberAskedFor) {
  WalkForwardConfig c = small_config("sector", 13);
  c.train_window = 4;
  c.test_window = 3;
  const Numbers spins = {0, 32, 15, 0, 32, 8, 8};
  const WalkForwardResult r = run_walk_forward(spins, c);
  ASSERT_EQ(r.windows.size(), 1u);
  EXPECT_EQ(r.windows[0].predicted_numbers, (Numbers{0, 32, 15, 19, 4, 21, 2, 25, 17}));
  EXPECT_DOUBLE_EQ(r.windows[0].profit, (36 - 13) - 13 - 13);  // one hit, two misses at 13 chips
}

TEST(WalkForward, MarkovSkipsWindowsWhoseLastTrainingRowIsThin) {
  WalkForwardConfig c = small_config("markov", 2);
  c.train_window = 8;
  c.step_size = 1;
  // The first window trains on 3 7 3 7 3 7 9 7 and its row 7 totals 3.66; the next one ends on 3,
  // whose row totals 2.77; the third ends on 1, whose row holds a single pair.
  const Numbers spins = {3, 7, 3, 7, 3, 7, 9, 7, 3, 1, 3, 3};
  const WalkForwardResult r = run_walk_forward(spins, c);
  ASSERT_EQ(r.windows.size(), 1u);
  EXPECT_EQ(r.windows[0].test_start, 8u);
  EXPECT_EQ(r.windows[0].predicted_numbers, (Numbers{3, 9}));
  EXPECT_EQ(r.windows[0].hits, 1u);
}

TEST(WalkForward, Trainers) {
  struct Case {
    const char* name;
    Numbers got, expected;
  };
  const Numbers t = {7, 7, 3, 9, 40};  // 40 is not a wheel number and is never counted
  const Numbers arc = {0, 32, 15, 0};
  const Numbers chain = {3, 7, 3, 7, 3, 7, 9, 7};
  const auto last_three = [](Numbers n) { return Numbers(n.end() - 3, n.end()); };
  // Hot ranks by count, breaking ties in ascending order, and fills with unseen numbers from 0 up.
  // Cold puts unseen numbers first, ascending, so asking for 40 returns all 37 with 3 and 9 ahead
  // of 7, which fell twice. Markov ranks the successors of the current number, here 3 (twice) and
  // 9 (once), and returns fewer numbers than asked when fewer successors exist.
  const Case cases[] = {
      {"hot", train_hot_strategy(t, 3), {7, 3, 9}},
      {"hot fills with unseen numbers", train_hot_strategy(t, 5), {7, 3, 9, 0, 1}},
      {"cold", train_cold_strategy(t, 3), {0, 1, 2}},
      {"cold of all 37", last_three(train_cold_strategy(t, 40)), {3, 9, 7}},
      {"sector, lowest start on ties", train_sector_strategy(arc, 3), {0, 32, 15}},
      {"markov ranks raw weights", train_markov_strategy(chain, 7, 5), {3, 9}},
      {"markov, current above 36", train_markov_strategy(chain, 37, 5), {}},
      // ceil(0.4 * 4) = 2 from Markov (3, 9), ceil(0.35 * 4) = 2 from the arc (7, 3), 1 hot (7).
      {"sniper", train_sniper_strategy(chain, 7, 4), {3, 7, 9}},
      {"sniper keeps the first k", train_sniper_strategy(chain, 7, 2), {3, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

}  // namespace
}  // namespace ravoline
