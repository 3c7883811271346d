// The Space / Escape watcher under a private Xvfb, with keys typed through XTest as a
// keyboard would.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform.h"
#include "x11_capture_keys.h"
#include "xvfb.h"

namespace ravoline {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

class CaptureKeysTest : public testing::XvfbTest {
 protected:
  // Waits until `count` events came (or a few seconds passed) and answers all that came.
  Events events_after(size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 5s, [&] { return events_.size() >= count; });
    return events_;
  }

  static void tap(KeySym key) {
    const KeyCode code = XKeysymToKeycode(x(), key);
    XTestFakeKeyEvent(x(), code, True, CurrentTime);
    XTestFakeKeyEvent(x(), code, False, CurrentTime);
    XSync(x(), False);
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  Events events_;
  CaptureKeyWatcher watcher_{[this](std::string_view event) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event);
    arrived_.notify_all();
  }};
};

TEST_F(CaptureKeysTest, SpaceConfirmsEscapeCancelsAndNoOtherKeyCounts) {
  watcher_.start();
  watcher_.start();  // already watching: still one event per key
  for (KeySym key : {XK_a, XK_Return, XK_space, XK_Tab, XK_Escape}) tap(key);
  // Keys arrive in order: once Escape shows, every earlier key has been looked at.
  EXPECT_EQ(events_after(2), (Events{"calibration-confirm", "calibration-cancel"}));
}

TEST_F(CaptureKeysTest, TheFocusedApplicationStillGetsTheKeys) {
  warp_pointer(10, 10);
  testing::ChildProcess recorder({tool("x_event_recorder"), "250", "150", "200", "150"});
  ASSERT_EQ(recorder.next_line(), "ready");
  XSetInputFocus(x(), PointerRoot, RevertToPointerRoot, CurrentTime);
  warp_pointer(300, 200);  // into the window, which now has the focus

  watcher_.start();
  tap(XK_space);
  EXPECT_EQ(events_after(1), Events{"calibration-confirm"});
  std::optional<std::string> line;
  while ((line = recorder.next_line()) && line->rfind("key", 0) != 0) {
  }
  EXPECT_EQ(line, "key space");
}

TEST_F(CaptureKeysTest, NothingArrivesWhileOff) {
  tap(XK_space);  // never started
  watcher_.start();
  watcher_.stop();
  watcher_.stop();  // already stopped: harmless
  tap(XK_space);
  tap(XK_Escape);
  std::this_thread::sleep_for(300ms);  // time for a stray event to show up
  EXPECT_EQ(events_after(0), Events{});

  watcher_.start();  // and it can watch again later
  tap(XK_Escape);
  EXPECT_EQ(events_after(1), Events{"calibration-cancel"});
}

TEST(CaptureKeysWithoutDisplay, StartFailsWithAClearText) {
  testing::DisplayVariable display(":4711");
  CaptureKeyWatcher watcher([](std::string_view) {});
  try {
    watcher.start();
    FAIL() << "started without a display";
  } catch (const CommandFailure& e) {
    EXPECT_STREQ(e.what(), "Impossible d'ouvrir l'affichage X11 « :4711 »");
  }
  EXPECT_FALSE(watcher.watching());
}

}  // namespace
}  // namespace ravoline
