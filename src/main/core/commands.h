#pragma once
// The command table: each row reads its arguments in table order and calls its handler.
#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

#include "args.h"
#include "platform.h"

namespace ravoline {

struct Command {
  std::string_view name;
  // Answers are ordered JSON: record fields reach the page in the order they are documented.
  nlohmann::ordered_json (*run)(ArgReader& args, Platform& platform);
};

// The command of that exact name, or nullptr.
const Command* find_command(std::string_view name);

// Every command's name, in table order (the command line's help lists them).
std::vector<std::string_view> command_names();

}  // namespace ravoline
