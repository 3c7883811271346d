#include "dispatcher.h"

#include "commands.h"

namespace ravoline {

CommandOutcome dispatch(std::string_view name, const nlohmann::json& args, Platform& platform) {
  const Command* command = find_command(name);
  if (!command) return {false, "command " + std::string(name) + " not found", {}};
  try {
    ArgReader reader(std::string(name), args);
    // Written once, here, straight to text: a writer failure (a text that is not UTF-8) becomes a
    // rejection, and the shell and the CLI send this text as it is.
    std::string wire;
    JsonWriter answer(wire);
    command->run(reader, platform, answer);
    return {true, {}, std::move(wire)};
  } catch (const std::exception& e) {
    return {false, e.what(), {}};
  }
}

}  // namespace ravoline
