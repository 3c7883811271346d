#pragma once
// The command dispatcher: name -> argument readers -> handler -> JSON answer.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "platform.h"

namespace ravoline {

struct CommandOutcome {
  bool ok;
  std::string error;  // the rejection text when not ok
  std::string wire;   // the answer as the page receives it when ok: compact JSON, non-finite numbers as null
};

// Runs one call to the end. Never throws: every failure becomes a rejection text.
CommandOutcome dispatch(std::string_view name, const nlohmann::json& args, Platform& platform);

}  // namespace ravoline
