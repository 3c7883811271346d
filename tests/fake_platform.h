#pragma once
// A desktop that records what handlers asked of it, for dispatcher tests.
#include <string>
#include <vector>

#include "platform.h"

namespace ravoline::testing {

struct FakeDesktop : Pointer, Shell {
  std::vector<std::string> calls;
  std::pair<int, int> cursor{0, 0};
  std::string refuse_with;  // when set, window requests fail with this text

  std::pair<int, int> position() override { return cursor; }
  void move_to(int x, int y) override { calls.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
  void click_at(int x, int y) override { calls.push_back("click " + std::to_string(x) + "," + std::to_string(y)); }
  void set_always_on_top(bool value) override {
    if (!refuse_with.empty()) throw CommandFailure(refuse_with);
    calls.push_back(std::string("on top ") + (value ? "true" : "false"));
  }
  void set_capture_keys(bool value) override { calls.push_back(std::string("capture ") + (value ? "true" : "false")); }

  Platform platform() { return Platform{*this, *this}; }
};

}  // namespace ravoline::testing
