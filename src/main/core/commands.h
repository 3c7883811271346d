#pragma once
// The command table: each row reads its arguments in table order and calls its handler.
#include <string_view>
#include <vector>

#include "args.h"
#include "backtester/json_writer.h"
#include "platform.h"

namespace ravoline {

// The worker a command runs on. Pointer and window commands have their own, in order among
// themselves, so that a click never waits behind an analysis; analyses keep theirs.
enum class Lane { Analysis, Desktop };

struct Command {
  std::string_view name;
  Lane lane;
  // Writes the answer: record fields reach the page in the order they are documented.
  void (*run)(ArgReader& args, Platform& platform, JsonWriter& answer);
};

// The command of that exact name, or nullptr.
const Command* find_command(std::string_view name);

// The lane of that command; an unknown name is answered on the analysis lane.
Lane command_lane(std::string_view name);

// Whether the command moves the pointer or clicks (what a page that has gone must not leave behind).
bool moves_the_pointer(std::string_view name);

// Every command's name, in table order (the command line's help lists them).
std::vector<std::string_view> command_names();

}  // namespace ravoline
