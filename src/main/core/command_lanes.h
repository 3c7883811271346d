#pragma once
// Runs each call on the worker of its command's lane (command_lane): pointer and window commands on
// one, analyses on the other. Each lane runs its calls one at a time in the order they came, and a
// click never waits behind a Monte Carlo run. A call's text is read on its lane's worker: the thread
// that hands it in (the window's) reads no more than the command's name.
//
// The desktop lane holds at most kMaxWaitingDesktopCalls calls that have not started; a call beyond
// them is refused at once. Its waiting clicks and moves belong to the page that sent them: once that
// page has gone (reloaded, crashed, left for another screen, closed) they are answered without
// running, so no click lands for a page that is no longer there. Window calls still run (the capture
// keys turned off as the calibration screen goes, say).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "call_text.h"
#include "commands.h"
#include "serial_worker.h"

namespace ravoline {

class CommandLanes {
 public:
  // The page waits for each click it places ("Miser"), so a few calls wait at most; this is a runaway.
  static constexpr std::size_t kMaxWaitingDesktopCalls = 64;

  using Answer = std::function<void(const CommandOutcome&)>;

  explicit CommandLanes(Platform& platform) : platform_(platform) {}

  // Runs the call `text` (as the bridge sends it) and hands `answer` its outcome, once: on the lane's
  // worker, or at once on this thread when the desktop lane is full.
  void submit(std::string text, Answer answer) {
    // A text too long to read is refused on the analysis lane, unscanned here.
    const auto name = text.size() <= kMaxCallTextSize ? command_named_in(text) : std::nullopt;
    auto run = [this, text = std::move(text), answer] { answer(dispatch(read_call_text(text), platform_)); };
    if (command_lane(name.value_or("")) == Lane::Analysis) return analysis_.post(std::move(run));

    if (waiting_desktop_calls_.fetch_add(1) >= kMaxWaitingDesktopCalls) {
      --waiting_desktop_calls_;
      return answer({false, *name + " refused: " + std::to_string(kMaxWaitingDesktopCalls) +
                                " pointer and window calls are already waiting", {}});
    }
    desktop_.post([this, run = std::move(run), answer, name = *name, page = page_.load()] {
      --waiting_desktop_calls_;
      if (moves_the_pointer(name) && page != page_.load())
        return answer({false, name + " cancelled: the page that sent it has gone", {}});
      run();
    });
  }

  // The page has gone: the clicks and moves it sent that have not started yet will not run.
  void page_gone() { ++page_; }

 private:
  Platform& platform_;
  std::atomic<uint64_t> page_{0};
  std::atomic<std::size_t> waiting_desktop_calls_{0};
  // Last, so that they stop before what their jobs use goes.
  SerialWorker analysis_;
  SerialWorker desktop_;
};

}  // namespace ravoline
