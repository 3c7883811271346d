#pragma once
// The system pointer on X11. XTest posts motion and button events as if they came from the
// mouse, XQueryPointer reads where the pointer is, XRandR tells where the primary monitor
// starts (the origin of our coordinates). X11 counts in pixels: a point here is a pixel.
#include "platform.h"
#include "x11_display.h"

namespace ravoline {

// Connects to the display named by DISPLAY on the first call, so a machine without one only
// sees the pointer commands fail with a clear text. Calls must not overlap (the commands run
// one at a time); the connection is this object's own.
class X11Pointer final : public Pointer {
 public:
  std::pair<int, int> position() override;
  // The monitors XRandR lists, else the root window.
  std::vector<ScreenArea> screens() override;
  // X11 has no separate drag event: a motion carries the held buttons in its state and goes
  // to the window that took the press, which is what a drag is to the receiving client.
  void move_to(int x, int y) override;
  void press_left() override;
  void release_left() override;

 private:
  struct Monitor {
    ScreenArea area;  // in root window coordinates
    bool primary;
  };

  Display* display();
  // Empty without RandR 1.5.
  std::vector<Monitor> monitors();
  // Top-left corner of the primary monitor, in root window coordinates; (0, 0) when the
  // server names no primary monitor.
  static std::pair<int, int> origin(const std::vector<Monitor>& monitors);
  void post_left_button(bool pressed);

  DisplayHandle display_;
  bool has_monitors_ = false;  // RandR 1.5 or later: monitors can be listed
};

}  // namespace ravoline
