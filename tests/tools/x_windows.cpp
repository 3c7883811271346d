// Test-only X client: lists the shown top-level windows from the bottom of the stack to the top,
// one line each:
//
//   TITLE<TAB>ICONS             ICONS the sizes in the window's _NET_WM_ICON, e.g. "32x32,128x128",
//                               or "none"
//
// Usage: x_windows (on the display named by DISPLAY). Without a window manager the top-level windows
// are the root's children, so the last line is the window in front.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

namespace {

std::string title_of(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::string title;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type,
                         &format, &count, &remaining, &data) == Success &&
      data && format == 8)
    title.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) title = name;
    if (name) XFree(name);
  }
  return title;
}

// _NET_WM_ICON holds, one after the other, width, height and width x height pixels.
std::string icon_sizes_of(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::string sizes;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 22, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      data && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);  // 32-bit items come as longs
    for (unsigned long i = 0; i + 2 <= count;) {
      const unsigned long width = values[i], height = values[i + 1];
      if (!sizes.empty()) sizes += ',';
      sizes += std::to_string(width) + "x" + std::to_string(height);
      i += 2 + width * height;
    }
  }
  if (data) XFree(data);
  return sizes.empty() ? "none" : sizes;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_windows: cannot open the display\n");
    return 1;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned int i = 0; i < count; ++i) {  // bottom to top
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    std::printf("%s\t%s\n", title_of(display, children[i]).c_str(), icon_sizes_of(display, children[i]).c_str());
  }
  if (children) XFree(children);
  XCloseDisplay(display);
  return 0;
}
