// ravoline-cli COMMAND [JSON]: the page's commands without the window, for scripts and tests.
// Prints the answer as JSON, or the error text on standard error with exit status 1.
// "-" in place of JSON reads the arguments from standard input.
// It links the dispatcher and the analytics only: no GTK, WebKit or X11 to load, so it starts
// about as fast as any program. The pointer and window commands answer "no Ravoline window in
// the command line".
#include <cstdio>
#include <string>

#include "dispatcher.h"
#include "headless_desktop.h"

namespace {

std::string read_all(std::FILE* in) {
  std::string text;
  char block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: ravoline-cli COMMAND [JSON|-]\n", stderr);
    return 2;
  }
  std::string text = argc == 3 ? argv[2] : "{}";
  if (text == "-") text = read_all(stdin);
  const auto args = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    std::fputs("the arguments are not valid JSON\n", stderr);
    return 1;
  }
  ravoline::HeadlessDesktop desktop;
  auto platform = desktop.platform();
  auto outcome = ravoline::dispatch(argv[1], args, platform);
  if (!outcome.ok) {
    std::fprintf(stderr, "%s\n", outcome.error.c_str());
    return 1;
  }
  outcome.wire.push_back('\n');
  std::fwrite(outcome.wire.data(), 1, outcome.wire.size(), stdout);
  return 0;
}
