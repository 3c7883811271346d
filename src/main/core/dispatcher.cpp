#include "dispatcher.h"

#include "commands.h"

namespace ravoline {

CommandOutcome dispatch(std::string_view name, const nlohmann::json& args, Platform& platform) {
  const Command* command = find_command(name);
  if (!command) return {false, nullptr, "command " + std::string(name) + " not found"};
  try {
    ArgReader reader(std::string(name), args);
    nlohmann::ordered_json value = command->run(reader, platform);
    // Serialising once here surfaces a writer failure (invalid UTF-8 in a text) as a rejection.
    (void)to_wire(value);
    return {true, std::move(value), {}};
  } catch (const std::exception& e) {
    return {false, nullptr, e.what()};
  }
}

std::string to_wire(const nlohmann::ordered_json& value) {
  // nlohmann writes NaN and infinities as null: the one place non-finite figures become null.
  return value.dump();
}

}  // namespace ravoline
