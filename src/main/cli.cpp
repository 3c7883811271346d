// ravoline-cli COMMAND [JSON]: the page's commands without the window, for scripts and tests.
// Prints the answer as JSON, or the error text on standard error with exit status 1.
// "-" in place of JSON reads the arguments from standard input. --help lists the commands.
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "commands.h"
#include "dispatcher.h"
#include "x11_pointer.h"

namespace {

class NoWindow : public ravoline::Shell {
 public:
  void set_always_on_top(bool) override { throw ravoline::CommandFailure("no Ravoline window in the command line"); }
  void set_capture_keys(bool) override { throw ravoline::CommandFailure("no Ravoline window in the command line"); }
};

constexpr const char* kUsage = "usage: ravoline-cli COMMAND [JSON|-]\n";

void print_help() {
  std::cout << kUsage
            << "Runs one of Ravoline's commands without the window and prints its answer as JSON.\n"
               "JSON is the object of named arguments ({} when left out); - reads it from standard input.\n"
               "Pointer commands act on the X display named by DISPLAY.\n\n"
               "Commands:\n";
  for (const auto name : ravoline::command_names()) std::cout << "  " << name << "\n";
  std::cout << "\nSee ravoline-cli(1) for each command's arguments.\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    print_help();
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::cerr << kUsage;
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
