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

std::vector<X11Pointer::Monitor> X11Pointer::monitors() {
  Display* d = display();
  std::vector<Monitor> found;
  if (!has_monitors_) return found;
  // Asked on every call: monitors come and go while the program runs.
  int count = 0;
  XRRMonitorInfo* listed = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
  for (int i = 0; i < count; ++i)
    found.push_back({{listed[i].x, listed[i].y, listed[i].width, listed[i].height}, listed[i].primary != 0});
  XRRFreeMonitors(listed);
  return found;
}

std::pair<int, int> X11Pointer::origin(const std::vector<Monitor>& monitors) {
  for (const auto& monitor : monitors)
    if (monitor.primary) return {monitor.area.x, monitor.area.y};
  return {0, 0};
}

std::vector<ScreenArea> X11Pointer::screens() {
  Display* d = display();
  const auto listed = monitors();
  const auto [left, top] = origin(listed);
  std::vector<ScreenArea> areas;
  for (const auto& monitor : listed)
    areas.push_back({monitor.area.x - left, monitor.area.y - top, monitor.area.width, monitor.area.height});
  // Without monitors to list, the whole root window is the screen.
  if (areas.empty()) areas.push_back({0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))});
  return areas;
}

std::pair<int, int> X11Pointer::position() {
  Display* d = display();
  Window root, child;
  int root_x, root_y, window_x, window_y;
  unsigned int buttons;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &root_x, &root_y, &window_x, &window_y, &buttons);
  const auto [left, top] = origin(monitors());
  return {root_x - left, root_y - top};
}

void X11Pointer::move_to(int x, int y) {
  Display* d = display();
  const auto [left, top] = origin(monitors());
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
