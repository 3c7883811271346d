// Test-only X client: acts as the player's hands through XTest.
// Usage: x_input move X Y | x_input key KEYSYM (e.g. space, Escape) | x_input click
//        x_input type TEXT  (printable ASCII, each character as its key, with Shift where it needs it)
//        x_input close TITLE  (the window's close button: what a window manager sends)
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Asks each top-level window titled `title` to close, as a window manager does for its close
// button. Returns how many were asked.
int close_windows(Display* display, const char* title) {
  Window root_return, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  int asked = 0;
  for (unsigned int i = 0; i < count; ++i) {
    char* name = nullptr;
    if (!XFetchName(display, children[i], &name) || !name) continue;
    if (std::strcmp(name, title) == 0) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(delete_window);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      ++asked;
    }
    XFree(name);
  }
  if (children) XFree(children);
  return asked;
}

// Presses the key of each character, holding Shift for those on a key's second level (capitals, "~", "_").
// Answers false at the first character no key of the keyboard gives.
bool type_text(Display* display, const char* text) {
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  for (const char* c = text; *c; ++c) {
    const KeySym symbol = static_cast<unsigned char>(*c);  // Latin-1 keysyms are their characters
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0) return false;
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  }
  return true;
}

}  // namespace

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
  } else if (argc == 3 && std::strcmp(argv[1], "type") == 0) {
    if (!type_text(display, argv[2])) {
      std::fprintf(stderr, "x_input: no key types %s\n", argv[2]);
      return 2;
    }
  } else if (argc == 2 && std::strcmp(argv[1], "click") == 0) {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
  } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    if (close_windows(display, argv[2]) == 0) {
      std::fprintf(stderr, "x_input: no window titled %s\n", argv[2]);
      return 3;
    }
  } else {
    std::fprintf(stderr, "usage: x_input move X Y | key KEYSYM | type TEXT | click | close TITLE\n");
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
