// Test-only X client: lists the shown top-level windows from the bottom of the stack to the top,
// one line each:
//
//   TITLE<TAB>ICONS             ICONS the sizes in the window's _NET_WM_ICON, e.g. "32x32,128x128",
//                               or "none"
//
// Usage: x_windows (on the display named by DISPLAY). Without a window manager the top-level windows
// are the root's children, so the last line is the window in front.
//
// x_windows image TITLE writes what the screen shows of the window named TITLE (the one in front) as a
// binary PPM image on standard output.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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

// One colour channel of a screen pixel, scaled to 0–255.
unsigned channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / top);
}

// The screen's pixels under the window, as they are shown (read off the root, where every window is drawn).
bool write_image(Display* display, const XWindowAttributes& window) {
  const Visual* screen = DefaultVisual(display, DefaultScreen(display));
  XImage* image = XGetImage(display, DefaultRootWindow(display), window.x, window.y, static_cast<unsigned>(window.width),
                            static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
  if (!image) return false;
  std::printf("P6\n%d %d\n255\n", window.width, window.height);
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      std::putchar(static_cast<int>(channel(pixel, screen->red_mask)));
      std::putchar(static_cast<int>(channel(pixel, screen->green_mask)));
      std::putchar(static_cast<int>(channel(pixel, screen->blue_mask)));
    }
  XDestroyImage(image);
  return true;
}

// The shown top-level windows, bottom of the stack first.
std::vector<std::pair<Window, XWindowAttributes>> shown_windows(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  std::vector<std::pair<Window, XWindowAttributes>> shown;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
      shown.emplace_back(children[i], attributes);
  }
  if (children) XFree(children);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  const bool image = argc == 3 && std::string(argv[1]) == "image";
  if (argc != 1 && !image) {
    std::fprintf(stderr, "usage: x_windows [image TITLE]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_windows: cannot open the display\n");
    return 1;
  }
  const auto windows = shown_windows(display);
  int status = 0;
  if (image) {
    const auto front = std::find_if(windows.rbegin(), windows.rend(),
                                    [&](const auto& w) { return title_of(display, w.first) == argv[2]; });
    if (front == windows.rend() || !write_image(display, front->second)) {
      std::fprintf(stderr, "x_windows: no image of a shown window named %s\n", argv[2]);
      status = 1;
    }
  } else {
    for (const auto& [window, attributes] : windows)
      std::printf("%s\t%s\n", title_of(display, window).c_str(), icon_sizes_of(display, window).c_str());
  }
  XCloseDisplay(display);
  return status;
}
