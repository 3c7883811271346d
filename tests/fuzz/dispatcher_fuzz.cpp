// libFuzzer target: the dispatcher fed one call as the bridge sends it (an input that starts with
// "{" is the call's JSON text) or as the CLI runs it (a command name, a line break, the argument
// text). Besides the sanitizers it checks what the page relies on: every answer is JSON text the
// page can parse, every rejection has one of the documented forms, and a text holding a NUL byte
// (which no JSON text holds) is never answered. The desktop has two screens, so that positions on
// none are refused too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "call_text.h"
#include "fake_platform.h"

namespace {

// Long analyses stop after this many cancellation checks (each one a block of 1024 replayed spins,
// a simulation or a window), so that each input runs for milliseconds: the work bounds themselves
// are checked by the command tests.
constexpr int kChecksPerInput = 256;

bool documented_rejection(const std::string& error) {
  for (const char* form : {"command ", "invalid args `", "Coordinates out of bounds: (", "the analysis was cancelled",
                           "not a plain file name: "})
    if (error.rfind(form, 0) == 0) return true;
  return false;
}

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ravoline::testing::FakeDesktop desktop;
  desktop.screen_areas = {{0, 0, 1920, 1080}, {-1080, 0, 1080, 1920}};
  ravoline::Platform platform = desktop.platform();
  int checks = 0;
  platform.cancel = ravoline::Cancellation([&checks] { return ++checks > kChecksPerInput; });

  const auto outcome = [&] {
    if (input.starts_with('{')) return ravoline::dispatch_call_text(input, platform);
    const auto line_break = input.find('\n');
    const std::string name(input.substr(0, line_break));
    const auto arguments = line_break == std::string_view::npos ? std::string_view("{}") : input.substr(line_break + 1);
    return ravoline::dispatch_arguments_text(name, arguments, platform);
  }();

  if (outcome.ok) {
    if (!nlohmann::json::accept(outcome.wire)) fail("an answer the page cannot parse", outcome.wire);
    if (input.find('\0') != std::string_view::npos) fail("an answer to a text holding a NUL byte", outcome.wire);
  } else if (!documented_rejection(outcome.error)) {
    fail("a rejection of no documented form", outcome.error);
  }
  return 0;
}
