/*
 * Checks that SerialWorker runs posted jobs one at a time and in posting order: each job counts
 * itself in and out through an atomic, and the last job releases the test, which waits before the
 * worker leaves scope.
 */
#include "serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

namespace ravoline {
namespace {

TEST(SerialWorker, RunsJobsOneAtATimeInPostedOrder) {
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  std::promise<void> done;
  {
    SerialWorker worker;
    for (int i = 0; i < 50; ++i)
      worker.post([&, i] {
        if (running.fetch_add(1) != 0) overlapped = true;
        order.push_back(i);
        running.fetch_sub(1);
        if (i == 49) done.set_value();
      });
    done.get_future().wait();
  }
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace ravoline
