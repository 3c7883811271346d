// ravoline-cli COMMAND [JSON]: the page's commands without the window, for scripts and tests.
// Prints the answer as JSON, or the error text on standard error with exit status 1 (also when
// the answer cannot be written). "-" in place of JSON reads the arguments from standard input.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "call_text.h"
#include "x11_pointer.h"

namespace {

class NoWindow : public ravoline::Shell {
 public:
  void set_always_on_top(bool) override { throw ravoline::CommandFailure("no Ravoline window in the command line"); }
  void set_capture_keys(bool) override { throw ravoline::CommandFailure("no Ravoline window in the command line"); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: ravoline-cli COMMAND [JSON|-]\n";
    return 2;
  }
  std::string text = argc == 3 ? argv[2] : "{}";
  if (text == "-") text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  NoWindow shell;
  ravoline::X11Pointer pointer;  // the display named by DISPLAY
  ravoline::Platform platform{pointer, shell};
  const auto outcome = ravoline::dispatch_arguments_text(argv[1], text, platform);
  if (!outcome.ok) {
    std::cerr << outcome.error << "\n";
    return 1;
  }
  errno = 0;
  std::cout << outcome.wire << "\n" << std::flush;
  if (!std::cout) {
    std::cerr << "ravoline-cli: cannot write the answer: " << (errno ? std::strerror(errno) : "write failed") << "\n";
    return 1;
  }
  return 0;
}
