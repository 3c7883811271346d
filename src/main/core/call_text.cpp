#include "call_text.h"

#include <algorithm>
#include <optional>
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

// "line 1, column 19": where a byte of the text lies, as the JSON reader's messages say it.
std::string place_in_text(std::string_view text, size_t at) {
  const auto before = text.substr(0, at);
  const size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return "line " + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) + ", column " +
         std::to_string(at - line_start + 1);
}

// Follows the parser through the text so that a failure can be told apart: the command name read
// so far, and the argument whose value was being read when the text went wrong.
class CallReader {
 public:
  // `argument_depth`: how deep the argument keys sit (1 in an argument object, 2 in a call).
  explicit CallReader(int argument_depth) : argument_depth_(argument_depth) {}

  json parse(std::string_view text, std::string& failure) {
    // The JSON reader takes a NUL byte for the end of the text, so whatever follows one would go
    // unread: the text is read up to it, and the NUL itself is the fault unless an earlier one is.
    const size_t nul = text.find('\0');
    json parsed = parse_json(text.substr(0, nul), failure);
    if (nul != std::string_view::npos && (failure.empty() || failed_at_end_)) {
      failure = "parse error at " + place_in_text(text, nul) + ": a NUL byte, which no JSON text holds";
      return json();
    }
    return parsed;
  }

  const std::string* command() const { return has_command_ ? &command_ : nullptr; }

  // The argument whose value the parser was in, or "args".
  std::string argument() const { return in_argument_ ? argument_ : "args"; }

 private:
  json parse_json(std::string_view text, std::string& failure) {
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
      if (const auto* parse_error = dynamic_cast<const json::parse_error*>(&e))
        failed_at_end_ = parse_error->byte > text.size();
      failure = e.what();
      // Drop nlohmann's "[json.exception.parse_error.101] " prefix.
      if (const auto end = failure.find("] "); failure.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
        failure.erase(0, end + 2);
      return json();
    }
  }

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
  bool failed_at_end_ = false;  // the text ran out before it was whole
};

// Reads a call's text only up to the top-level "command" value, building nothing on the way.
class CommandNameReader final : public json::json_sax_t {
 public:
  std::optional<std::string> name;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool string(string_t& text) override {
    if (depth_ == 1 && at_command_) {
      name = text;
      return false;  // found: read no further
    }
    return value();
  }
  bool key(string_t& key) override {
    if (depth_ == 1) at_command_ = key == "command";
    return true;
  }
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool value() {
    if (depth_ == 1) at_command_ = false;
    return true;
  }
  bool open() {
    value();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool at_command_ = false;
};

std::string too_long(size_t size) {
  return "the call's text is " + std::to_string(size) + " bytes, more than the " + std::to_string(kMaxCallTextSize) +
         " one call may hold";
}

// The rejection of a call whose text could not be read.
ReadCall unreadable(std::string command, const CallReader& reader, const std::string& failure) {
  std::string rejection = find_command(command) ? ArgumentError(command, reader.argument(), failure).what()
                                                : "command " + command + " not found";
  return {std::move(command), nullptr, std::move(rejection)};
}

}  // namespace

std::optional<std::string> command_named_in(std::string_view call) {
  CommandNameReader reader;
  json::sax_parse(call, &reader, json::input_format_t::json, /*strict=*/false);
  return reader.name;
}

ReadCall read_call_text(std::string_view call) {
  CallReader reader(2);
  std::string failure;
  if (call.size() > kMaxCallTextSize)
    return unreadable(command_named_in(call).value_or("\xEF\xBF\xBD"), reader, too_long(call.size()));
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
  if (arguments.size() > kMaxCallTextSize) return unreadable(std::string(command), reader, too_long(arguments.size()));
  json args = reader.parse(arguments, failure);
  if (!failure.empty()) return unreadable(std::string(command), reader, failure);
  return {std::string(command), std::move(args), {}};
}

CommandOutcome dispatch(const ReadCall& call, Platform& platform) {
  if (!call.rejection.empty()) return {false, call.rejection, {}};
  return dispatch(call.command, call.args, platform);
}

}  // namespace ravoline
