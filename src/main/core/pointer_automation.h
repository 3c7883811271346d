#pragma once
// The pointer commands: where the pointer is, moving it and clicking, with the coordinate
// check that keeps a bad position from ever reaching the desktop.
#include <chrono>
#include <string>

#include "platform.h"

namespace ravoline {

inline constexpr int kMinScreenCoordinate = -10000;
inline constexpr int kMaxScreenCoordinate = 10000;

// Between the move and the press of a click, so the target under the pointer sees it arrive first.
inline constexpr std::chrono::milliseconds kClickSettleTime{50};

// Throws CommandFailure when x or y lies outside the accepted range.
void check_screen_coordinates(int x, int y);

// Throws an ArgumentError of `command` when (x, y) lies on no screen: the pointer would stop at a
// screen's edge and the click land there instead. It names `x` when no screen spans that column,
// else `y`.
void check_on_a_screen(Pointer& pointer, const std::string& command, int x, int y);

void move_mouse(Pointer& pointer, int x, int y);

// Moves there, waits, then presses and releases the left button where the pointer is by
// then (the player may have moved it meanwhile).
void click_at_position(Pointer& pointer, const Wait& wait, int x, int y);

}  // namespace ravoline
