#include "call_text.h"

#include <string>
#include <vector>

#include "args.h"
#include "commands.h"

namespace ravoline {
namespace {

using nlohmann::json;

// No command's arguments nest more than a few levels. Deeper text is refused while it is read, so
// that no value deep enough to exhaust a stack (copying a JSON value recurses) is ever built.
constexpr int kMaxNesting = 64;

struct NestedTooDeep {};

// Follows the parser through the text so that a failure can be told apart: the command name read
// so far, and the argument whose value was being read when the text went wrong.
class CallReader {
 public:
  // `argument_depth`: how deep the argument keys sit (1 in an argument object, 2 in a call).
  explicit CallReader(int argument_depth) : argument_depth_(argument_depth) {}

  json parse(std::string_view text, std::string& failure) {
    try {
      return json::parse(text, [this](int depth, json::parse_event_t event, json& parsed) {
        if (depth > kMaxNesting) throw NestedTooDeep();
        follow(depth, event, parsed);
        return true;
      });
    } catch (const NestedTooDeep&) {
      failure = "nested deeper than " + std::to_string(kMaxNesting) + " levels";
      return json();
    } catch (const json::exception& e) {
      failure = e.what();
      // Drop nlohmann's "[json.exception.parse_error.101] " prefix.
      if (const auto end = failure.find("] "); failure.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
        failure.erase(0, end + 2);
      return json();
    }
  }

  const std::string* command() const { return has_command_ ? &command_ : nullptr; }

  // The argument whose value the parser was in, or "args".
  std::string argument() const { return in_argument_ ? argument_ : "args"; }

 private:
  void follow(int depth, json::parse_event_t event, const json& parsed) {
    using Event = json::parse_event_t;
    if (depth == 1 && event == Event::key) top_key_ = parsed.get<std::string>();
    if (depth == 1 && event == Event::value && top_key_ == "command" && parsed.is_string() && argument_depth_ == 2) {
      command_ = parsed.get<std::string>();
      has_command_ = true;
    }
    const bool among_arguments = argument_depth_ == 1 || top_key_ == "args";
    if (depth != argument_depth_ || !among_arguments) return;
    if (event == Event::key) {
      argument_ = parsed.get<std::string>();
      in_argument_ = true;
    } else if (event == Event::value || event == Event::object_end || event == Event::array_end) {
      in_argument_ = false;
    }
  }

  int argument_depth_;
  std::string top_key_;
  std::string command_;
  bool has_command_ = false;
  std::string argument_;
  bool in_argument_ = false;
};

// The rejection of a call whose text could not be read.
ReadCall unreadable(std::string command, const CallReader& reader, const std::string& failure) {
  std::string rejection = find_command(command) ? ArgumentError(command, reader.argument(), failure).what()
                                                : "command " + command + " not found";
  return {std::move(command), nullptr, std::move(rejection)};
}

}  // namespace

ReadCall read_call_text(std::string_view call) {
  CallReader reader(2);
  std::string failure;
  json parsed = reader.parse(call, failure);
  if (!failure.empty()) {
    // A name that cannot be read is shown as the replacement character: no command has it.
    return unreadable(reader.command() ? *reader.command() : "\xEF\xBF\xBD", reader, failure);
  }
  const auto command = parsed.is_object() ? parsed.find("command") : parsed.end();
  std::string name = command != parsed.end() && command->is_string() ? command->get<std::string>() : "";
  const auto args = parsed.is_object() ? parsed.find("args") : parsed.end();
  return {std::move(name), args != parsed.end() ? std::move(*args) : json::object(), {}};
}

ReadCall read_arguments_text(std::string_view command, std::string_view arguments) {
  CallReader reader(1);
  std::string failure;
  json args = reader.parse(arguments, failure);
  if (!failure.empty()) return unreadable(std::string(command), reader, failure);
  return {std::string(command), std::move(args), {}};
}

CommandOutcome dispatch(const ReadCall& call, Platform& platform) {
  if (!call.rejection.empty()) return {false, call.rejection, {}};
  return dispatch(call.command, call.args, platform);
}

}  // namespace ravoline
