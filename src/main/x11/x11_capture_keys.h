#pragma once
// Watches Space and Escape on the whole X11 desktop, whichever window has the keyboard focus.
// It listens to XInput2 raw key events on the root window: passive, no grab, so the focused
// application still gets its keys. Every other key is ignored.
#include <functional>
#include <string_view>
#include <thread>

#include "x11_display.h"

namespace ravoline {

class CaptureKeyWatcher {
 public:
  // Receives kCaptureConfirmEvent for Space and kCaptureCancelEvent for Escape, on the
  // watcher's own thread: a GUI shell hands the event over to its main loop from there. The
  // callback must not throw, nor call stop() on this watcher.
  using OnKey = std::function<void(std::string_view event)>;

  explicit CaptureKeyWatcher(OnKey on_key);
  ~CaptureKeyWatcher();
  CaptureKeyWatcher(const CaptureKeyWatcher&) = delete;
  CaptureKeyWatcher& operator=(const CaptureKeyWatcher&) = delete;

  // Opens its own connection to the display named by DISPLAY and starts watching; keys
  // pressed after it returns are seen. Does nothing while already watching. Throws
  // CommandFailure when there is no display or it lacks XInput 2.
  void start();
  // Stops watching and waits for the watcher thread to end. Does nothing when not watching.
  void stop();
  bool watching() const { return thread_.joinable(); }

 private:
  void watch(Display* display, int xinput_opcode, int wake_fd);

  OnKey on_key_;
  DisplayHandle display_;
  int wake_write_fd_ = -1;  // written by stop() to end the watch
  std::thread thread_;
};

}  // namespace ravoline
