#pragma once
// A private X server for the X11 tests: each suite starts its own Xvfb on a free display,
// points DISPLAY at it and stops it afterwards, so the tests need no desktop and never touch
// the developer's own pointer.
// gtest first: Xlib's macros (None, Bool, ...) break its headers. Include this header last.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ravoline::testing {

using namespace std::chrono_literals;

// Reads whole lines from a file descriptor, waiting at most a given time for each.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  ~LineReader() { close(fd_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  std::optional<std::string> next_line(std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[512];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// A child process, stopped and reaped when this goes (and stopped by the kernel should the
// test program die first). Its standard output, when asked for, is read line by line;
// otherwise it goes nowhere. `inherited_fd` stays open in the child (and is closed here).
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv, bool read_output = true, int inherited_fd = -1) {
    int out[2] = {-1, -1};
    if (read_output && pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(read_output ? out[1] : quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      execvp(args[0], args.data());
      _exit(127);
    }
    if (inherited_fd >= 0) close(inherited_fd);
    if (read_output) {
      close(out[1]);
      output_ = std::make_unique<LineReader>(out[0]);
    }
    if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~ChildProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::optional<std::string> next_line(std::chrono::milliseconds timeout = 5s) { return output_->next_line(timeout); }

 private:
  pid_t pid_ = -1;
  std::unique_ptr<LineReader> output_;
};

// Sets DISPLAY (or removes it, for nullptr) until it goes, then puts the old value back.
class DisplayVariable {
 public:
  explicit DisplayVariable(const char* value) {
    if (const char* old = std::getenv("DISPLAY")) old_ = old;
    value ? setenv("DISPLAY", value, 1) : unsetenv("DISPLAY");
  }
  ~DisplayVariable() { old_ ? setenv("DISPLAY", old_->c_str(), 1) : unsetenv("DISPLAY"); }

 private:
  std::optional<std::string> old_;
};

// Root window coordinates of the primary monitor's top-left corner: deliberately not (0, 0),
// so every test sees the translation to our coordinates at work.
inline constexpr int kPrimaryLeft = 200;
inline constexpr int kPrimaryTop = 100;

class XvfbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    // -displayfd: the server takes the first free display number and writes it back to us.
    server_ = new ChildProcess({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1024x768x24",
                                "-nolisten", "tcp", "-noreset"},
                               false, ready[1]);
    LineReader number(ready[0]);
    const auto display = number.next_line(20s);
    ASSERT_TRUE(display) << "Xvfb did not start (scripts/install-deps installs it)";
    display_variable_ = new DisplayVariable((":" + *display).c_str());
    x_ = XOpenDisplay(nullptr);
    ASSERT_NE(x_, nullptr);
    make_primary_monitor();
  }

  static void TearDownTestSuite() {
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
    delete display_variable_;
    display_variable_ = nullptr;
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override { ASSERT_NE(x_, nullptr) << "the test X server is not running"; }

  // The tests' own connection, for what a person would do: warp the pointer, hold a button, type.
  static Display* x() { return x_; }

  static void warp_pointer(int root_x, int root_y) {
    XWarpPointer(x_, None, DefaultRootWindow(x_), 0, 0, 0, 0, root_x, root_y);
    XSync(x_, False);
  }

  static std::string tool(const std::string& name) { return std::string(RAVOLINE_TEST_TOOLS_DIR) + "/" + name; }

 private:
  static void make_primary_monitor() {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(x_, 0);
    monitor->name = XInternAtom(x_, "RAVOLINE-TEST", False);
    monitor->primary = True;
    monitor->x = kPrimaryLeft;
    monitor->y = kPrimaryTop;
    monitor->width = 600;
    monitor->height = 400;
    monitor->mwidth = 160;
    monitor->mheight = 107;
    XRRSetMonitor(x_, DefaultRootWindow(x_), monitor);
    XRRFreeMonitors(monitor);
    XSync(x_, False);
  }

  static inline ChildProcess* server_ = nullptr;
  static inline DisplayVariable* display_variable_ = nullptr;
  static inline Display* x_ = nullptr;
};

}  // namespace ravoline::testing
