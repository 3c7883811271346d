#include "x11_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace ravoline {

Display* X11Pointer::display() {
  if (display_) return display_.get();
  DisplayHandle display = open_display();
  int event_base, error_base, major, minor;
  require_extension(display.get(), XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor),
                    "XTest");
  has_monitors_ = XRRQueryExtension(display.get(), &event_base, &error_base) &&
                  XRRQueryVersion(display.get(), &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
  display_ = std::move(display);
  return display_.get();
}

std::pair<int, int> X11Pointer::origin() {
  Display* d = display();
  if (!has_monitors_) return {0, 0};
  // Asked on every call: monitors come and go while the program runs.
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
  std::pair<int, int> found{0, 0};
  for (int i = 0; i < count; ++i)
    if (monitors[i].primary) found = {monitors[i].x, monitors[i].y};
  XRRFreeMonitors(monitors);
  return found;
}

std::pair<int, int> X11Pointer::position() {
  Display* d = display();
  Window root, child;
  int root_x, root_y, window_x, window_y;
  unsigned int buttons;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &root_x, &root_y, &window_x, &window_y, &buttons);
  const auto [left, top] = origin();
  return {root_x - left, root_y - top};
}

void X11Pointer::move_to(int x, int y) {
  Display* d = display();
  const auto [left, top] = origin();
  XTestFakeMotionEvent(d, DefaultScreen(d), left + x, top + y, CurrentTime);
  // Round trip: when the command answers, the server has moved the pointer.
  XSync(d, False);
}

void X11Pointer::press_left() { post_left_button(true); }

void X11Pointer::release_left() { post_left_button(false); }

void X11Pointer::post_left_button(bool pressed) {
  Display* d = display();
  // The server stamps each press with its own time; it keeps no click count. Whether two
  // presses make a double click is for the receiving client to decide from times and places.
  XTestFakeButtonEvent(d, Button1, pressed ? True : False, CurrentTime);
  XSync(d, False);
}

}  // namespace ravoline
