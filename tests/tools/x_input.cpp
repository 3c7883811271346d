// Test-only X client: drives the real pointer and keyboard through XTest, as a player's hand
// would. Usage:
//   x_input move X Y     puts the pointer at (X, Y) of the root window
//   x_input key KEYSYM   presses and releases one key, e.g. "space" or "Escape"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool move = argc == 4 && std::strcmp(argv[1], "move") == 0;
  const bool key = argc == 3 && std::strcmp(argv[1], "key") == 0;
  if (!move && !key) {
    std::fprintf(stderr, "usage: %s move X Y | key KEYSYM\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_input: cannot open the display\n");
    return 1;
  }
  int status = 0;
  if (move) {
    XTestFakeMotionEvent(display, -1, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
  } else {
    const KeySym keysym = XStringToKeysym(argv[2]);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (code == 0) {
      std::fprintf(stderr, "x_input: unknown key %s\n", argv[2]);
      status = 2;
    } else {
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
  }
  XSync(display, False);
  XCloseDisplay(display);
  return status;
}
