// ravoline-cli COMMAND [JSON]: the page's commands without the window, for scripts and tests.
// Prints the answer as JSON, or the error text on standard error with exit status 1.
// "-" in place of JSON reads the arguments from standard input.
#include <iostream>
#include <iterator>
#include <string>

#include "dispatcher.h"
#include "x11_pointer.h"

namespace {

class NoWindow : public ravoline::Shell {
 public:
  void set_always_on_top(bool) override { throw ravoline::CommandFailure("no Ravoline window in the command line"); }
  void set_capture_keys(bool) override { throw ravoline::CommandFailure("no Ravoline window in the command line"); }
  std::optional<std::filesystem::path> choose_save_path(const std::string&) override {
    throw ravoline::CommandFailure("no Ravoline window in the command line");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: ravoline-cli COMMAND [JSON|-]\n";
    return 2;
  }
  std::string text = argc == 3 ? argv[2] : "{}";
  if (text == "-") text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  const auto args = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    std::cerr << "the arguments are not valid JSON\n";
    return 1;
  }
  NoWindow shell;
  ravoline::X11Pointer pointer;  // the display named by DISPLAY
  ravoline::Platform platform{pointer, shell};
  const auto outcome = ravoline::dispatch(argv[1], args, platform);
  if (!outcome.ok) {
    std::cerr << outcome.error << "\n";
    return 1;
  }
  std::cout << outcome.wire << "\n";
  return 0;
}
