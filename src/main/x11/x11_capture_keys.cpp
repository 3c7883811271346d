#include "x11_capture_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

namespace ravoline {
namespace {

// XInput 2.1 or later delivers raw events to the root window even while another client holds
// a grab; the version must be announced before selecting them.
bool has_xinput_2_1(Display* display, int* opcode) {
  int event_base, error_base;
  if (!XQueryExtension(display, "XInputExtension", opcode, &event_base, &error_base)) return false;
  int major = 2, minor = 2;
  return XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1));
}

void select_raw_key_presses(Display* display) {
  unsigned char bits[XIMaskLen(XI_RawKeyPress)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  // Round trip: once start() returns, the server sends every later key press.
  XSync(display, False);
}

}  // namespace

CaptureKeyWatcher::CaptureKeyWatcher(OnKey on_key) : on_key_(std::move(on_key)) {}

CaptureKeyWatcher::~CaptureKeyWatcher() { stop(); }

void CaptureKeyWatcher::start() {
  if (watching()) return;
  DisplayHandle display = open_display();
  int opcode = 0;
  require_extension(display.get(), has_xinput_2_1(display.get(), &opcode), "XInput 2.1");
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) throw CommandFailure("Impossible de surveiller les touches Espace et Échap");
  select_raw_key_presses(display.get());
  display_ = std::move(display);
  wake_write_fd_ = wake[1];
  const int wake_read_fd = wake[0];
  thread_ = std::thread([this, opcode, wake_read_fd] {
    watch(display_.get(), opcode, wake_read_fd);
    close(wake_read_fd);
  });
}

void CaptureKeyWatcher::stop() {
  if (!watching()) return;
  const char byte = 0;
  while (write(wake_write_fd_, &byte, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  close(wake_write_fd_);
  wake_write_fd_ = -1;
  display_.reset();
}

void CaptureKeyWatcher::watch(Display* display, int xinput_opcode, int wake_fd) {
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      XGenericEventCookie& cookie = event.xcookie;
      if (cookie.type != GenericEvent || cookie.extension != xinput_opcode || !XGetEventData(display, &cookie))
        continue;
      if (cookie.evtype == XI_RawKeyPress) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        // Level 0 of the first group: Space and Escape whatever the layout or modifiers.
        const KeySym key = XkbKeycodeToKeysym(display, static_cast<KeyCode>(raw->detail), 0, 0);
        if (key == XK_space) on_key_(kCaptureConfirmEvent);
        if (key == XK_Escape) on_key_(kCaptureCancelEvent);
      }
      XFreeEventData(display, &cookie);
    }
    pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
    if (watched[1].revents) return;
    if (watched[0].revents & (POLLHUP | POLLERR)) return;  // the server went away
  }
}

}  // namespace ravoline
