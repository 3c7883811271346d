#pragma once
// The page's process can end under the window (a fault in a software graphics driver, the system
// short of memory). The window then loads the page again, which restores the game from the local
// copy it writes every frame. A page that keeps ending is not reloaded in a loop: after
// kReloadsAllowed ends within kSpan the window shows a message instead.
#include <chrono>
#include <deque>

namespace ravoline {

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kReloadsAllowed = 3;
  static constexpr std::chrono::seconds kSpan{60};

  // Called when the page's process ended at `now`: whether to load the page again.
  bool reload_after_end(Clock::time_point now) {
    while (!recent_ends_.empty() && now - recent_ends_.front() >= kSpan) recent_ends_.pop_front();
    recent_ends_.push_back(now);
    return static_cast<int>(recent_ends_.size()) <= kReloadsAllowed;
  }

 private:
  std::deque<Clock::time_point> recent_ends_;
};

}  // namespace ravoline
