#pragma once
// The processor time this thread spent on a piece of work, its page faults included: on a machine
// shared with other work, ratios of these stay those of the work itself.
#include <ctime>

namespace ravoline::bench {

template <class Work>
double seconds_of(Work&& work) {
  timespec start{}, end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  work();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

}  // namespace ravoline::bench
