// The pointer commands against a recording desktop: what reaches the desktop, in which order,
// and that a refused call leaves it untouched.
#include <gtest/gtest.h>

#include "dispatcher.h"
#include "command_cases.h"

namespace ravoline {
namespace {

using nlohmann::json;
using Calls = std::vector<std::string>;

struct PointerCall {
  const char* name;
  const char* args;
  const char* answer;  // on the wire, or nullptr when the call must reject
  const char* error;   // the rejection text when answer is nullptr
  Calls desktop;       // what the desktop was asked, in order
};

class PointerCommandTest : public ::testing::TestWithParam<PointerCall> {};

TEST_P(PointerCommandTest, PostsExactlyThisOrNothing) {
  testing::FakeDesktop desktop;
  desktop.cursor = {-1920, 30};  // on a monitor left of the primary one
  auto platform = desktop.platform();
  const PointerCall& c = GetParam();
  const auto outcome = dispatch(c.name, json::parse(c.args), platform);
  testing::expect_outcome(outcome, c.answer, c.error);
  EXPECT_EQ(desktop.calls, c.desktop);
}

const PointerCall kPointerCalls[] = {
    {"get_cursor_position", "{}", "[-1920,30]", nullptr, {}},
    {"click_at_position", R"({"x":120,"y":45})", "null", nullptr,
     {"move 120,45", "wait 50ms", "press 120,45", "release 120,45"}},
    {"click_at_position", R"({"x":-10000,"y":10000})", "null", nullptr,
     {"move -10000,10000", "wait 50ms", "press -10000,10000", "release -10000,10000"}},
    {"click_at_position", R"({"x":-10001,"y":0})", nullptr,
     "Coordinates out of bounds: (-10001, 0). Must be between -10000 and 10000", {}},
    {"click_at_position", R"({"x":0,"y":10001})", nullptr,
     "Coordinates out of bounds: (0, 10001). Must be between -10000 and 10000", {}},
    {"click_at_position", R"({"x":10001,"y":5})", nullptr,
     "Coordinates out of bounds: (10001, 5). Must be between -10000 and 10000", {}},
    {"click_at_position", R"({"x":-2147483648,"y":2147483647})", nullptr,
     "Coordinates out of bounds: (-2147483648, 2147483647). Must be between -10000 and 10000", {}},
    {"click_at_position", R"({"x":12.5,"y":5})", nullptr,
     "invalid args `x` for command `click_at_position`: expected a signed 32-bit integer, found number 12.5", {}},
    {"click_at_position", R"({"x":5})", nullptr,
     "invalid args `y` for command `click_at_position`: command click_at_position missing required key y", {}},
    {"move_mouse", R"({"x":3,"y":-4})", "null", nullptr, {"move 3,-4"}},
    {"move_mouse", R"({"x":3,"y":-10001})", nullptr,
     "Coordinates out of bounds: (3, -10001). Must be between -10000 and 10000", {}},
    {"move_mouse", R"({"y":1})", nullptr,
     "invalid args `x` for command `move_mouse`: command move_mouse missing required key x", {}},
    {"set_capture_keys", R"({"value":true})", "null", nullptr, {"capture true"}},
    {"set_capture_keys", R"({"value":false})", "null", nullptr, {"capture false"}},
    {"set_capture_keys", R"({"value":"on"})", nullptr,
     "invalid args `value` for command `set_capture_keys`: expected true or false, found string \"on\"", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, PointerCommandTest, ::testing::ValuesIn(kPointerCalls));

// Inside the accepted range but on no screen: X would stop the pointer at a screen's edge and click
// there. Two screens, the primary one and a taller one to its left, leave corners and a strip on none.
TEST(PointerCommands, APositionOnNoScreenIsRefusedAndNothingIsPosted) {
  struct Case {
    const char* name;
    int x, y;
    const char* key;  // nullptr when the position is on a screen
  };
  const Case cases[] = {
      {"click_at_position", 0, 0, nullptr},
      {"click_at_position", 1919, 1079, nullptr},
      {"click_at_position", -1080, 1919, nullptr},  // the bottom-left corner of the left screen
      {"move_mouse", -1, 1500, nullptr},
      {"click_at_position", 9999, 9999, "x"},
      {"click_at_position", 1920, 0, "x"},
      {"click_at_position", -1081, 0, "x"},
      {"click_at_position", 100, 1080, "y"},  // below the primary screen, beside the taller one
      {"click_at_position", -5, -1, "y"},
      {"move_mouse", 5000, 5, "x"},
      {"move_mouse", 0, -9999, "y"},
  };
  for (const auto& c : cases) {
    testing::FakeDesktop desktop;
    desktop.screen_areas = {{0, 0, 1920, 1080}, {-1080, 0, 1080, 1920}};
    auto platform = desktop.platform();
    const auto outcome = dispatch(c.name, json{{"x", c.x}, {"y", c.y}}, platform);
    const std::string at = std::to_string(c.x) + "," + std::to_string(c.y);
    if (!c.key) {
      EXPECT_TRUE(outcome.ok) << c.name << " " << at << ": " << outcome.error;
      EXPECT_EQ(desktop.calls.at(0), "move " + at);
      continue;
    }
    EXPECT_EQ(outcome.error, std::string("invalid args `") + c.key + "` for command `" + c.name + "`: (" +
                                 std::to_string(c.x) + ", " + std::to_string(c.y) +
                                 ") is on no screen (screens: 1920x1080 at 0,0; 1080x1920 at -1080,0)");
    EXPECT_EQ(desktop.calls, Calls{}) << c.name << " " << at;
  }
}

TEST(ClickAtPosition, PressesWhereThePointerIsAfterTheWait) {
  testing::FakeDesktop desktop;
  desktop.on_wait = [&] { desktop.cursor = {300, 200}; };  // the player nudges the mouse
  auto platform = desktop.platform();
  ASSERT_TRUE(dispatch("click_at_position", json{{"x", 10}, {"y", 20}}, platform).ok);
  EXPECT_EQ(desktop.calls, (Calls{"move 10,20", "wait 50ms", "press 300,200", "release 300,200"}));
}

}  // namespace
}  // namespace ravoline
