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
using SpinList = std::vector<uint8_t>;

// No command's arguments nest more than a few levels. Deeper text is refused while it is read, so
// that no value deep enough to exhaust a stack (copying a JSON value recurses) is ever built.
constexpr int kMaxNesting = 64;

// "line 1, column 19": where a byte of the text lies, as the JSON reader's messages say it.
std::string place_in_text(std::string_view text, size_t at) {
  const auto before = text.substr(0, at);
  const size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return "line " + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) + ", column " +
         std::to_string(at - line_start + 1);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The spin list whose "[" is at `at`: an array of integers from 0 to 255 written as JSON writes them
// (no leading zero, no fraction, no exponent). Where it ends, or npos when the text there is
// anything else.
std::size_t read_spin_list(std::string_view text, std::size_t at, SpinList& numbers) {
  std::size_t i = at + 1;
  const auto skip_spaces = [&] {
    while (i < text.size() && is_space(text[i])) ++i;
  };
  skip_spaces();
  if (i < text.size() && text[i] == ']') return i + 1;
  for (;;) {
    if (i >= text.size() || !is_digit(text[i])) return std::string_view::npos;
    unsigned value = text[i++] - '0';
    if (value != 0)
      while (i < text.size() && is_digit(text[i]) && value <= 255) value = value * 10 + (text[i++] - '0');
    if (value > 255 || (i < text.size() && is_digit(text[i]))) return std::string_view::npos;
    numbers.push_back(static_cast<uint8_t>(value));
    skip_spaces();
    if (i >= text.size()) return std::string_view::npos;
    if (text[i] == ']') return i + 1;
    if (text[i++] != ',') return std::string_view::npos;
    skip_spaces();
  }
}

// A call's text with its spin lists taken out: each array of integers from 0 to 255 outside the
// text's strings is read here in one pass and written as [] in the text left to the JSON reader,
// which would otherwise spend far longer on the numbers than the analysis does.
struct LiftedText {
  std::string text;
  std::vector<SpinList> spin_lists;  // in the order of the text
};

LiftedText lift_spin_lists(std::string_view text) {
  LiftedText lifted;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"';) i += text[i] == '\\' ? 2 : 1;
      ++i;
      continue;
    }
    if (text[i] == '[') {
      SpinList numbers;
      if (const std::size_t end = read_spin_list(text, i, numbers); end != std::string_view::npos) {
        lifted.text.append(text.substr(copied, i - copied)).append("[]");
        lifted.spin_lists.push_back(std::move(numbers));
        copied = i = end;
        continue;
      }
    }
    ++i;
  }
  lifted.text.append(text.substr(std::min(copied, text.size())));
  return lifted;
}

// Reads a call's text into its JSON value, event by event (nlohmann's SAX interface), and follows
// the reading so that a failure can be told apart: the command name read so far, and the argument
// whose value was being read when the text went wrong.
//
// Given the spin lists lifted out of the text, it puts each back where its [] stands, as a binary
// value holding its numbers (the argument reader takes either form, args.h).
class CallReader {
 public:
  // `argument_depth`: how deep the argument keys sit (1 in an argument object, 2 in a call).
  CallReader(int argument_depth, std::vector<SpinList>* spin_lists)
      : argument_depth_(argument_depth), spin_lists_(spin_lists) {}

  // False with the failure set when the text cannot be read.
  bool parse(std::string_view text) {
    text_size_ = text.size();
    return json::sax_parse(text, this);
  }

  json& value() { return root_; }
  const std::string& failure() const { return failure_; }
  // The text ran out before it was whole.
  bool failed_at_end() const { return failed_at_end_; }
  const std::string* command() const { return has_command_ ? &command_ : nullptr; }
  // The argument whose value the parser was in, or "args".
  std::string argument() const { return in_argument_ ? argument_ : "args"; }

  // The reading's events; the depth of an event is how many objects and arrays hold its place.
  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(json::number_integer_t v) { return scalar(v); }
  bool number_unsigned(json::number_unsigned_t v) { return scalar(v); }
  bool number_float(json::number_float_t v, const std::string&) { return scalar(v); }
  bool string(std::string& v) {
    if (depth() == 1 && top_key_ == "command" && argument_depth_ == 2) {
      command_ = v;
      has_command_ = true;
    }
    return scalar(std::move(v));
  }
  bool binary(json::binary_t& v) { return scalar(json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(json::object()); }
  bool key(std::string& k) {
    if (too_deep(depth())) return false;
    if (depth() == 1) top_key_ = k;
    if (depth() == argument_depth_ && among_arguments()) {
      argument_ = k;
      in_argument_ = true;
    }
    member_ = &(*open_.back())[k];
    return true;
  }
  bool end_object() { return close(); }

  bool start_array(std::size_t) { return open(json::array()); }
  bool end_array() {
    json& array = *open_.back();
    if (spin_lists_ && array.empty()) {
      SpinList& numbers = (*spin_lists_)[next_spin_list_++];
      // Its numbers, had they been read one by one, would have sat one level deeper.
      if (!numbers.empty() && too_deep(depth())) return false;
      array = json::binary(std::move(numbers));
    }
    return close();
  }

  bool parse_error(std::size_t at, const std::string&, const json::exception& e) {
    failed_at_end_ = dynamic_cast<const json::parse_error*>(&e) && at > text_size_;
    failure_ = e.what();
    // Drop nlohmann's "[json.exception.parse_error.101] " prefix.
    if (const auto end = failure_.find("] "); failure_.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
      failure_.erase(0, end + 2);
    return false;
  }

 private:
  int depth() const { return static_cast<int>(open_.size()); }

  bool too_deep(int depth) {
    if (depth <= kMaxNesting) return false;
    failure_ = "nested deeper than " + std::to_string(kMaxNesting) + " levels";
    return true;
  }

  bool among_arguments() const { return argument_depth_ == 1 || top_key_ == "args"; }

  // A value read at depth `at` ends the argument it is the value of.
  void ended(int at) {
    if (at == argument_depth_ && among_arguments()) in_argument_ = false;
  }

  template <class Value>
  bool scalar(Value&& v) {
    if (too_deep(depth())) return false;
    ended(depth());
    place(json(std::forward<Value>(v)));
    return true;
  }

  // Puts a value in the object or array being read (or makes it the whole text's value); where it lies.
  json* place(json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(v));
      return &container.back();
    }
    *member_ = std::move(v);
    return member_;
  }

  bool open(json&& container) {
    if (too_deep(depth())) return false;
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    ended(depth() - 1);
    open_.pop_back();
    return true;
  }

  int argument_depth_;
  std::vector<SpinList>* spin_lists_;  // nullptr: the text is read as it stands
  std::size_t next_spin_list_ = 0;
  json root_;
  std::vector<json*> open_;  // the objects and arrays being read, outermost first
  json* member_ = nullptr;   // the place of the object member whose key was just read
  std::size_t text_size_ = 0;
  std::string failure_;
  bool failed_at_end_ = false;
  std::string top_key_;
  std::string command_;
  bool has_command_ = false;
  std::string argument_;
  bool in_argument_ = false;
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

// A call's text read, or the rejection it earns.
struct ParsedText {
  json value;
  std::optional<ReadCall> rejection;
};

// The rejection of a call whose text could not be read.
ReadCall unreadable(std::string command, const CallReader& reader, const std::string& failure) {
  std::string rejection = find_command(command) ? ArgumentError(command, reader.argument(), failure).what()
                                                : "command " + command + " not found";
  return {std::move(command), nullptr, std::move(rejection)};
}

// Reads the text with its spin lists lifted out. Text that cannot be read is read once more as it
// stands, so that its rejection names the line, column and argument of the text that was sent.
// `command` is the command's name when the text does not hold it (the CLI's argument text).
//
// The JSON reader takes a NUL byte for the end of the text, so whatever follows one would go unread:
// the text is read up to it, and the NUL itself is the fault unless an earlier one is.
ParsedText parse_text(std::string_view text, int argument_depth, const std::optional<std::string>& command) {
  const size_t nul = text.find('\0');
  const std::string_view head = text.substr(0, nul);
  if (nul == std::string_view::npos) {
    LiftedText lifted = lift_spin_lists(head);
    CallReader reader(argument_depth, &lifted.spin_lists);
    if (reader.parse(lifted.text)) return {std::move(reader.value()), {}};
  }
  CallReader as_sent(argument_depth, nullptr);
  const bool read = as_sent.parse(head);
  // A name that cannot be read is shown as the replacement character: no command has it.
  const auto named = [&] { return command ? *command : as_sent.command() ? *as_sent.command() : "\xEF\xBF\xBD"; };
  if (nul != std::string_view::npos && (read || as_sent.failed_at_end()))
    return {json(), unreadable(named(), as_sent,
                               "parse error at " + place_in_text(text, nul) + ": a NUL byte, which no JSON text holds")};
  if (!read) return {json(), unreadable(named(), as_sent, as_sent.failure())};
  return {std::move(as_sent.value()), {}};
}

}  // namespace

std::optional<std::string> command_named_in(std::string_view call) {
  CommandNameReader reader;
  json::sax_parse(call, &reader, json::input_format_t::json, /*strict=*/false);
  return reader.name;
}

ReadCall read_call_text(std::string_view call) {
  if (call.size() > kMaxCallTextSize)
    return unreadable(command_named_in(call).value_or("\xEF\xBF\xBD"), CallReader(2, nullptr), too_long(call.size()));
  ParsedText parsed = parse_text(call, 2, std::nullopt);
  if (parsed.rejection) return std::move(*parsed.rejection);
  json& value = parsed.value;
  const auto command = value.is_object() ? value.find("command") : value.end();
  std::string name = command != value.end() && command->is_string() ? command->get<std::string>() : "";
  const auto args = value.is_object() ? value.find("args") : value.end();
  return {std::move(name), args != value.end() ? std::move(*args) : json::object(), {}};
}

ReadCall read_arguments_text(std::string_view command, std::string_view arguments) {
  if (arguments.size() > kMaxCallTextSize)
    return unreadable(std::string(command), CallReader(1, nullptr), too_long(arguments.size()));
  ParsedText parsed = parse_text(arguments, 1, std::string(command));
  if (parsed.rejection) return std::move(*parsed.rejection);
  return {std::string(command), std::move(parsed.value), {}};
}

CommandOutcome dispatch(const ReadCall& call, Platform& platform) {
  if (!call.rejection.empty()) return {false, call.rejection, {}};
  return dispatch(call.command, call.args, platform);
}

}  // namespace ravoline
