// Test-only X client: opens a window at a known place and writes, one line each, what the
// window receives. Usage: x_event_recorder X Y WIDTH HEIGHT (root window coordinates).
//
//   ready                       the window is mapped and listening
//   motion X Y STATE            X Y relative to the window, STATE the modifier and button mask
//   press BUTTON X Y STATE
//   release BUTTON X Y STATE
//   enter | leave
//   key KEYSYM                  a key press while the window has the focus, e.g. "key space"
//
// Runs until killed (or the X server goes away).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_event_recorder: cannot open the display\n");
    return 1;
  }
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // placed exactly where asked, whatever the window manager
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  attributes.event_mask = StructureNotifyMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask |
                          EnterWindowMask | LeaveWindowMask | KeyPressMask;
  const Window window = XCreateWindow(
      display, DefaultRootWindow(display), std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
      std::atoi(argv[4]), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window);
  XFlush(display);

  for (;;) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      switch (e.type) {
        case MapNotify: std::printf("ready\n"); break;
        case MotionNotify: std::printf("motion %d %d %u\n", e.xmotion.x, e.xmotion.y, e.xmotion.state); break;
        case ButtonPress:
          std::printf("press %u %d %d %u\n", e.xbutton.button, e.xbutton.x, e.xbutton.y, e.xbutton.state);
          break;
        case ButtonRelease:
          std::printf("release %u %d %d %u\n", e.xbutton.button, e.xbutton.x, e.xbutton.y, e.xbutton.state);
          break;
        case EnterNotify: std::printf("enter\n"); break;
        case LeaveNotify: std::printf("leave\n"); break;
        case KeyPress: {
          const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
          std::printf("key %s\n", name ? name : "?");
          break;
        }
        default: break;
      }
      std::fflush(stdout);
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, -1);
  }
}
