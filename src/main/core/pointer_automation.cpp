#include "pointer_automation.h"

namespace ravoline {

void check_screen_coordinates(int x, int y) {
  const auto in_range = [](int v) { return v >= kMinScreenCoordinate && v <= kMaxScreenCoordinate; };
  if (in_range(x) && in_range(y)) return;
  throw CommandFailure("Coordinates out of bounds: (" + std::to_string(x) + ", " + std::to_string(y) +
                       "). Must be between " + std::to_string(kMinScreenCoordinate) + " and " +
                       std::to_string(kMaxScreenCoordinate));
}

void move_mouse(Pointer& pointer, int x, int y) {
  check_screen_coordinates(x, y);
  pointer.move_to(x, y);
}

void click_at_position(Pointer& pointer, const Wait& wait, int x, int y) {
  check_screen_coordinates(x, y);
  pointer.move_to(x, y);
  wait(kClickSettleTime);
  pointer.press_left();
  pointer.release_left();
}

}  // namespace ravoline
