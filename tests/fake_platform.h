#pragma once
// A desktop that records what handlers asked of it, for dispatcher tests.
#include <functional>
#include <string>
#include <vector>

#include "platform.h"

namespace ravoline::testing {

struct FakeDesktop : Pointer, Shell {
  std::vector<std::string> calls;
  std::pair<int, int> cursor{0, 0};
  std::string refuse_with;          // when set, window requests fail with this text
  std::function<void()> on_wait;    // runs in place of a command's wait (the player moving the pointer, say)

  // One screen over the whole accepted range unless a test lays them out.
  std::vector<ScreenArea> screen_areas{{-10000, -10000, 20001, 20001}};

  std::pair<int, int> position() override { return cursor; }
  std::vector<ScreenArea> screens() override { return screen_areas; }
  void move_to(int x, int y) override {
    cursor = {x, y};
    calls.push_back("move " + at(cursor));
  }
  void press_left() override { calls.push_back("press " + at(cursor)); }
  void release_left() override { calls.push_back("release " + at(cursor)); }
  void set_always_on_top(bool value) override {
    if (!refuse_with.empty()) throw CommandFailure(refuse_with);
    calls.push_back(std::string("on top ") + (value ? "true" : "false"));
  }
  void set_capture_keys(bool value) override { calls.push_back(std::string("capture ") + (value ? "true" : "false")); }
  // The save dialog's answer: the path the player picks, or nothing for a cancel.
  std::optional<std::filesystem::path> save_choice;
  std::optional<std::filesystem::path> choose_save_path(const std::string& suggested_name) override {
    calls.push_back("save dialog " + suggested_name);
    return save_choice;
  }
  // The open dialog's answer, the same way.
  std::optional<std::filesystem::path> open_choice;
  std::optional<std::filesystem::path> choose_open_path() override {
    calls.push_back("open dialog");
    return open_choice;
  }

  Platform platform() {
    return Platform{*this, *this, [this](std::chrono::milliseconds d) {
                      calls.push_back("wait " + std::to_string(d.count()) + "ms");
                      if (on_wait) on_wait();
                    }};
  }

 private:
  static std::string at(std::pair<int, int> p) { return std::to_string(p.first) + "," + std::to_string(p.second); }
};

}  // namespace ravoline::testing
