#include "pointer_automation.h"

#include <algorithm>

#include "args.h"

namespace ravoline {

void check_screen_coordinates(int x, int y) {
  const auto in_range = [](int v) { return v >= kMinScreenCoordinate && v <= kMaxScreenCoordinate; };
  if (in_range(x) && in_range(y)) return;
  throw CommandFailure("Coordinates out of bounds: (" + std::to_string(x) + ", " + std::to_string(y) +
                       "). Must be between " + std::to_string(kMinScreenCoordinate) + " and " +
                       std::to_string(kMaxScreenCoordinate));
}

void check_on_a_screen(Pointer& pointer, const std::string& command, int x, int y) {
  const auto screens = pointer.screens();
  if (std::ranges::any_of(screens, [&](const ScreenArea& s) { return s.contains(x, y); })) return;
  const bool column_on_a_screen = std::ranges::any_of(screens, [&](const ScreenArea& s) { return s.spans_column(x); });
  std::string detail = "(";
  detail.append(std::to_string(x)).append(", ").append(std::to_string(y)).append(") is on no screen (screens:");
  for (size_t i = 0; i < screens.size(); ++i) {
    const ScreenArea& s = screens[i];
    detail.append(i ? "; " : " ").append(std::to_string(s.width)).append("x").append(std::to_string(s.height));
    detail.append(" at ").append(std::to_string(s.x)).append(",").append(std::to_string(s.y));
  }
  throw ArgumentError(command, column_on_a_screen ? "y" : "x", detail + ")");
}

void move_mouse(Pointer& pointer, int x, int y) {
  check_screen_coordinates(x, y);
  check_on_a_screen(pointer, "move_mouse", x, y);
  pointer.move_to(x, y);
}

void click_at_position(Pointer& pointer, const Wait& wait, int x, int y) {
  check_screen_coordinates(x, y);
  check_on_a_screen(pointer, "click_at_position", x, y);
  pointer.move_to(x, y);
  wait(kClickSettleTime);
  pointer.press_left();
  pointer.release_left();
}

}  // namespace ravoline
