// ravoline-cli COMMAND [JSON]: the page's commands without the window, for scripts and tests.
// Prints the answer as JSON, or the error text on standard error with exit status 1 (also when
// the answer cannot be written). "-" in place of JSON reads the arguments from standard input.
// --help lists the commands. It links the dispatcher and the analytics only: no GTK, WebKit or
// X11 to load, so it starts about as fast as any program. The pointer and window commands answer
// "no Ravoline window in the command line".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "call_text.h"
#include "commands.h"
#include "headless_desktop.h"

namespace {

std::string read_all(std::FILE* in) {
  std::string text;
  char block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
  return text;
}

constexpr const char* kUsage = "usage: ravoline-cli COMMAND [JSON|-]\n";

void print_help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Runs one of Ravoline's commands without the window and prints its answer as JSON.\n"
      "JSON is the object of named arguments ({} when left out); - reads it from standard input.\n"
      "The pointer and window commands need the window: here they answer an error.\n\n"
      "Commands:\n",
      stdout);
  for (const auto name : ravoline::command_names()) std::printf("  %.*s\n", static_cast<int>(name.size()), name.data());
  std::fputs("\nSee ravoline-cli(1) for each command's arguments.\n", stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    print_help();
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string text = argc == 3 ? argv[2] : "{}";
  if (text == "-") text = read_all(stdin);
  ravoline::HeadlessDesktop desktop;
  auto platform = desktop.platform();
  auto outcome = ravoline::dispatch_arguments_text(argv[1], text, platform);
  if (!outcome.ok) {
    std::fprintf(stderr, "%s\n", outcome.error.c_str());
    return 1;
  }
  errno = 0;
  // The line break apart: appended to a long answer it would copy it.
  const bool written = std::fwrite(outcome.wire.data(), 1, outcome.wire.size(), stdout) == outcome.wire.size() &&
                       std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  if (!written) {
    std::fprintf(stderr, "ravoline-cli: cannot write the answer: %s\n", errno ? std::strerror(errno) : "write failed");
    return 1;
  }
  return 0;
}
