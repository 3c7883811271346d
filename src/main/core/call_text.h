#pragma once
// Calls as text: the bridge sends each call as one JSON text {"command": name, "args": {...}}, the
// CLI a command name and the JSON text of its arguments. Both are parsed here, so that every call
// settles: text that is not valid JSON (a lone surrogate, bytes that are not UTF-8, a cut-off
// text) is rejected as an argument error naming the command and the argument whose value holds the
// fault ("args" when the fault lies outside every argument's value). Values nested deeper than 64
// levels are refused the same way, and so is a text longer than kMaxCallTextSize or anything after
// the JSON text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dispatcher.h"

namespace ravoline {

// The longest call text read: 16 MiB, some forty times a call with the longest spin list a command
// takes (100,000 numbers), and room for the CSV export of 100,000 spins at 160 bytes a row. Longer
// text is refused unread.
inline constexpr std::size_t kMaxCallTextSize = 16 * 1024 * 1024;

// The command a call's text names, read no further than that name (the bridge writes it first), so
// that the shell can send the call to its lane without reading the rest. Nothing when no name comes
// before the text ends or goes wrong (reading the call then says why).
std::optional<std::string> command_named_in(std::string_view call);

// A call read from its text: the command's name, and its arguments or the rejection their text earns.
struct ReadCall {
  std::string command;
  nlohmann::json args;
  std::string rejection;  // set when the text could not be read: the call answers with it
};

ReadCall read_call_text(std::string_view call);
ReadCall read_arguments_text(std::string_view command, std::string_view arguments);

// Runs a call read from its text (the rejection, when its text could not be read).
CommandOutcome dispatch(const ReadCall& call, Platform& platform);

inline CommandOutcome dispatch_call_text(std::string_view call, Platform& platform) {
  return dispatch(read_call_text(call), platform);
}

inline CommandOutcome dispatch_arguments_text(std::string_view command, std::string_view arguments,
                                              Platform& platform) {
  return dispatch(read_arguments_text(command, arguments), platform);
}

}  // namespace ravoline
