// Test-only X client: acts as the player's hands through XTest.
// Usage: x_input move X Y | x_input key KEYSYM (e.g. space, Escape) | x_input click
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_input: cannot open the display\n");
    return 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "move") == 0) {
    XTestFakeMotionEvent(display, -1, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
  } else if (argc == 3 && std::strcmp(argv[1], "key") == 0) {
    const KeySym symbol = XStringToKeysym(argv[2]);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (code == 0) {
      std::fprintf(stderr, "x_input: unknown key %s\n", argv[2]);
      return 2;
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
  } else if (argc == 2 && std::strcmp(argv[1], "click") == 0) {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
  } else {
    std::fprintf(stderr, "usage: x_input move X Y | key KEYSYM | click\n");
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
