#include "dispatcher.h"

#include "commands.h"

namespace ravoline {

CommandOutcome dispatch(std::string_view name, const nlohmann::json& args, Platform& platform) {
  const Command* command = find_command(name);
  if (!command) return {false, nullptr, "command " + std::string(name) + " not found", {}};
  try {
    ArgReader reader(std::string(name), args);
    nlohmann::ordered_json value = command->run(reader, platform);
    // Written once, here: a writer failure (invalid UTF-8 in a text) becomes a rejection, and the
    // shell and the CLI send this text as it is.
    std::string wire = to_wire(value);
    return {true, std::move(value), {}, std::move(wire)};
  } catch (const std::exception& e) {
    return {false, nullptr, e.what(), {}};
  }
}

std::string to_wire(const nlohmann::ordered_json& value) {
  // nlohmann writes NaN and infinities as null: the one place non-finite figures become null.
  return value.dump();
}

}  // namespace ravoline
