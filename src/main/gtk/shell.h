#pragma once
// The window shell: a GTK window hosting the web view that shows the embedded page,
// the ravoline:// scheme that serves it, the command bridge and the shell events.
#include <string>

namespace ravoline {

struct ShellOptions {
  bool automation = false;  // let WebKitWebDriver drive the web view
};

// Runs the window until it closes. Returns false with `error` set when the shell cannot start.
bool run_shell(const ShellOptions& options, std::string& error);

}  // namespace ravoline
