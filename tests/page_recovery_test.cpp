#include "page_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace ravoline {
namespace {

TEST(PageRecovery, ReloadsUnlessThePageKeepsEnding) {
  struct Case {
    const char* what;
    std::vector<int> ends_at_seconds;
    std::vector<bool> reloads;
  };
  const Case cases[] = {
      {"one end", {10}, {true}},
      {"three ends within a minute", {0, 5, 10}, {true, true, true}},
      {"a fourth within the minute", {0, 5, 10, 20}, {true, true, true, false}},
      {"ends spread over the session", {0, 50, 100, 150, 200}, {true, true, true, true, true}},
      // The first end leaves the minute exactly 60 s later.
      {"a fourth a minute after the first", {0, 5, 10, 60}, {true, true, true, true}},
      // Refused ends count too: a page that keeps failing stays refused until it has been quiet.
      {"failing on", {0, 1, 2, 3, 30, 59}, {true, true, true, false, false, false}},
      {"quiet again after a minute", {0, 1, 2, 3, 100}, {true, true, true, false, true}},
  };
  for (const auto& c : cases) {
    PageRecovery recovery;
    const PageRecovery::Clock::time_point start{};
    std::vector<bool> reloads;
    for (int at : c.ends_at_seconds) reloads.push_back(recovery.reload_after_end(start + std::chrono::seconds(at)));
    EXPECT_EQ(reloads, c.reloads) << c.what;
  }
}

}  // namespace
}  // namespace ravoline
