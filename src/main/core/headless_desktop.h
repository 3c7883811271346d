#pragma once
// A desktop with no window and no pointer (the command line, the benchmarks): the pointer and
// window commands fail with one text, everything else answers as in the window.
#include <string>
#include <utility>

#include "platform.h"

namespace ravoline {

inline constexpr const char* kNoWindowText = "no Ravoline window in the command line";

class HeadlessDesktop final : public Pointer, public Shell {
 public:
  std::pair<int, int> position() override { refuse(); }
  std::vector<ScreenArea> screens() override { refuse(); }
  void move_to(int, int) override { refuse(); }
  void press_left() override { refuse(); }
  void release_left() override { refuse(); }
  void set_always_on_top(bool) override { refuse(); }
  void set_capture_keys(bool) override { refuse(); }
  std::optional<std::filesystem::path> choose_save_path(const std::string&) override { refuse(); }
  std::optional<std::filesystem::path> choose_open_path() override { refuse(); }

  Platform platform() { return Platform{*this, *this}; }

 private:
  [[noreturn]] static void refuse() { throw CommandFailure(kNoWindowText); }
};

}  // namespace ravoline
