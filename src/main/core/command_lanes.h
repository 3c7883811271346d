#pragma once
// Runs each command on the worker of its lane (command_lane): pointer and window commands on
// one, analyses on the other. Each lane runs its calls one at a time in the order they were
// posted, and a click never waits behind a Monte Carlo run.
#include <functional>

#include "commands.h"
#include "serial_worker.h"

namespace ravoline {

class CommandLanes {
 public:
  void post(Lane lane, std::function<void()> job) {
    (lane == Lane::Desktop ? desktop_ : analysis_).post(std::move(job));
  }

 private:
  SerialWorker analysis_;
  SerialWorker desktop_;
};

}  // namespace ravoline
