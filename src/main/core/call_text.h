#pragma once
// Calls as text: the bridge sends each call as one JSON text {"command": name, "args": {...}}, the
// CLI a command name and the JSON text of its arguments. Both are parsed here, so that every call
// settles: text that is not valid JSON (a lone surrogate, bytes that are not UTF-8, a cut-off
// text) is rejected as an argument error naming the command and the argument whose value holds the
// fault ("args" when the fault lies outside every argument's value). Values nested deeper than 64
// levels are refused the same way.
#include <string_view>

#include "dispatcher.h"

namespace ravoline {

CommandOutcome dispatch_call_text(std::string_view call, Platform& platform);

CommandOutcome dispatch_arguments_text(std::string_view command, std::string_view arguments, Platform& platform);

}  // namespace ravoline
