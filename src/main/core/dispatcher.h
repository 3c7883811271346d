#pragma once
// The command dispatcher: name -> argument readers -> handler -> JSON answer.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "platform.h"

namespace ravoline {

struct CommandOutcome {
  bool ok;
  nlohmann::ordered_json value;  // the answer when ok
  std::string error;             // the rejection text otherwise
  std::string wire;              // the answer as written for the page (to_wire), when ok
};

// Runs one call to the end. Never throws: every failure becomes a rejection text.
CommandOutcome dispatch(std::string_view name, const nlohmann::json& args, Platform& platform);

// The answer as the page receives it: compact, non-finite numbers written as null.
std::string to_wire(const nlohmann::ordered_json& value);

}  // namespace ravoline
