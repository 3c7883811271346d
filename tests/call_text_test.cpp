// Calls as text, from the bridge (one JSON text) and from the CLI (a name and the argument text):
// every call settles, and text that cannot be read is an argument error naming the command.
#include "call_text.h"

#include <gtest/gtest.h>

#include "command_cases.h"

namespace ravoline {
namespace {

using Call = testing::CommandCase;  // `name` is the CLI's command, or nullptr for a bridge call

CommandOutcome run(const Call& c) {
  testing::FakeDesktop desktop;
  auto platform = desktop.platform();
  return c.name ? dispatch_arguments_text(c.name, c.args, platform) : dispatch_call_text(c.args, platform);
}

class CallTextTest : public ::testing::TestWithParam<Call> {};

TEST_P(CallTextTest, SettlesWithItsAnswerOrTheExactText) {
  const Call& c = GetParam();
  testing::expect_outcome(run(c), c.answer, c.error);
}

const Call kCalls[] = {
    {nullptr, R"({"command":"get_bias_spins_needed","args":{"currentSpins":40}})", "60", nullptr},
    {nullptr, R"({"command":"nope","args":{"currentSpins":40}})", nullptr, "command nope not found"},
    {nullptr, R"({"command":"nope","args":{"currentSpins":"\udc00"}})", nullptr, "command nope not found"},
    // A lone surrogate, as the page's JSON.stringify writes it, in a record's field.
    {nullptr, R"({"command":"run_backtest","args":{"config":{"strategy":"\udc00"}}})", nullptr,
     "invalid args `config` for command `run_backtest`: parse error at line 1, column 62: syntax error while parsing "
     "value - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\udc00'"},
    {nullptr, R"({"command":"run_walk_forward","args":{"history":[1],"strategy":"\ud800x"}})", nullptr,
     "invalid args `strategy` for command `run_walk_forward`: parse error at line 1, column 71: syntax error while "
     "parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: "
     "'\"\\ud800x'"},
    // Bytes that are not UTF-8.
    {nullptr, "{\"command\":\"detect_bias_full\",\"args\":{\"spins\":[1],\"note\":\"\xC3\x28\"}}", nullptr,
     "invalid args `note` for command `detect_bias_full`: parse error at line 1, column 60: syntax error while "
     "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xC3\x28'"},
    // The fault lies in a key, not in an argument's value.
    {nullptr, R"({"command":"get_bias_spins_needed","args":{"currentSpins":4,"\udc00":1}})", nullptr,
     "invalid args `args` for command `get_bias_spins_needed`: parse error at line 1, column 67: syntax error while "
     "parsing object key - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: "
     "'\"\\udc00'; expected string literal"},
    {nullptr, R"({"command":"get_bias_spins_needed","args":{"currentSpins":4)", nullptr,
     "invalid args `args` for command `get_bias_spins_needed`: parse error at line 1, column 60: syntax error "
     "while parsing object - unexpected end of input; expected '}'"},
    {nullptr, R"({"command":"run_backtest","args":{"config":{"history":[1,2)", nullptr,
     "invalid args `config` for command `run_backtest`: parse error at line 1, column 59: syntax error while "
     "parsing array - unexpected end of input; expected ']'"},
    // No name that a command could have.
    {nullptr, R"({"command":"\udc00","args":{}})", nullptr, "command \xEF\xBF\xBD not found"},
    {nullptr, "", nullptr, "command \xEF\xBF\xBD not found"},
    {nullptr, R"(["get_bias_spins_needed",{"currentSpins":4}])", nullptr, "command  not found"},
    // The CLI: a name and the argument text.
    {"get_bias_spins_needed", R"({"currentSpins":40})", "60", nullptr},
    {"get_bias_spins_needed", R"({"currentSpins":"\udc00"})", nullptr,
     "invalid args `currentSpins` for command `get_bias_spins_needed`: parse error at line 1, column 23: syntax "
     "error while parsing value - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: "
     "'\"\\udc00'"},
    {"get_bias_spins_needed", "not json", nullptr,
     "invalid args `args` for command `get_bias_spins_needed`: parse error at line 1, column 2: syntax error while "
     "parsing value - invalid literal; last read: 'no'"},
    {"nope", "{", nullptr, "command nope not found"},
};

INSTANTIATE_TEST_SUITE_P(Table, CallTextTest, ::testing::ValuesIn(kCalls));

// Nesting as deep as the page can send is refused while it is read: a 40,000-deep value once
// overflowed the stack when copied.
TEST(CallText, DeepNestingIsRefused) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  testing::FakeDesktop desktop;
  auto platform = desktop.platform();
  for (const int depth : {40000, 64}) {
    const auto outcome =
        dispatch_call_text(R"({"command":"calculate_all_stats","args":{"history":)" + nested(depth) + "}}", platform);
    EXPECT_EQ(outcome.error,
              "invalid args `history` for command `calculate_all_stats`: nested deeper than 64 levels");
  }
  // The CLI's argument object sits one level higher.
  const auto outcome = dispatch_arguments_text("calculate_all_stats", R"({"history":)" + nested(63) + "}", platform);
  EXPECT_EQ(outcome.error,
            "invalid args `history` for command `calculate_all_stats`: expected an integer from 0 to 255 at index 0, "
            "found an array");
}

// The JSON reader stops at a NUL byte: without a check, `{"currentSpins":5}\0garbage` answered 95.
TEST(CallText, NothingMayFollowTheJsonText) {
  using namespace std::string_literals;
  struct Case {
    const char* name;  // nullptr for a bridge call
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"get_bias_spins_needed", "{\"currentSpins\":5}\0garbage"s,
       "invalid args `args` for command `get_bias_spins_needed`: parse error at line 1, column 19: a NUL byte, which "
       "no JSON text holds"},
      {"get_bias_spins_needed", "{\"currentSpins\":5}\0"s,
       "invalid args `args` for command `get_bias_spins_needed`: parse error at line 1, column 19: a NUL byte, which "
       "no JSON text holds"},
      {"get_bias_spins_needed", "{\"currentSpins\":\"a\0b\"}"s,
       "invalid args `currentSpins` for command `get_bias_spins_needed`: parse error at line 1, column 19: a NUL "
       "byte, which no JSON text holds"},
      {"get_bias_spins_needed", "{\n\"currentSpins\":\n5}\0"s,
       "invalid args `args` for command `get_bias_spins_needed`: parse error at line 3, column 3: a NUL byte, which no "
       "JSON text holds"},
      // An earlier fault is the one reported.
      {"get_bias_spins_needed", "{\"currentSpins\":tru}\0"s,
       "invalid args `currentSpins` for command `get_bias_spins_needed`: parse error at line 1, column 20: syntax "
       "error while parsing value - invalid literal; last read: '\"currentSpins\":tru}'"},
      {"get_bias_spins_needed", "{\"currentSpins\":5}x",
       "invalid args `args` for command `get_bias_spins_needed`: parse error at line 1, column 19: syntax error while "
       "parsing value - invalid literal; last read: '5}x'; expected end of input"},
      {nullptr, "{\"command\":\"get_bias_spins_needed\",\"args\":{\"currentSpins\":5}}\0{}"s,
       "invalid args `args` for command `get_bias_spins_needed`: parse error at line 1, column 62: a NUL byte, which "
       "no JSON text holds"},
  };
  testing::FakeDesktop desktop;
  auto platform = desktop.platform();
  for (const auto& c : cases) {
    const auto outcome =
        c.name ? dispatch_arguments_text(c.name, c.text, platform) : dispatch_call_text(c.text, platform);
    testing::expect_outcome(outcome, nullptr, c.error);
  }
}

// Text beyond the bound is refused before it is read; text at the bound is read.
TEST(CallText, TextLongerThanTheBoundIsRefusedUnread) {
  const auto padded = [](std::string text, size_t size) {
    text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
  };
  const std::string call = R"({"command":"get_bias_spins_needed","args":{"currentSpins":40}})";
  const std::string arguments = R"({"currentSpins":40})";
  testing::FakeDesktop desktop;
  auto platform = desktop.platform();
  testing::expect_outcome(dispatch_call_text(padded(call, kMaxCallTextSize), platform), "60", nullptr);
  testing::expect_outcome(dispatch_arguments_text("get_bias_spins_needed", padded(arguments, kMaxCallTextSize), platform),
                          "60", nullptr);
  const char* refused =
      "invalid args `args` for command `get_bias_spins_needed`: the call's text is 16777217 bytes, more than the "
      "16777216 one call may hold";
  testing::expect_outcome(dispatch_call_text(padded(call, kMaxCallTextSize + 1), platform), nullptr, refused);
  testing::expect_outcome(
      dispatch_arguments_text("get_bias_spins_needed", padded(arguments, kMaxCallTextSize + 1), platform), nullptr,
      refused);
  testing::expect_outcome(dispatch_call_text(padded(R"({"command":"nope","args":{}})", kMaxCallTextSize + 1), platform),
                          nullptr, "command nope not found");
}

// The shell picks a call's lane from its name alone, read no further.
TEST(CallText, TheCommandsNameIsReadAloneFromTheTextsStart) {
  struct Case {
    const char* text;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {R"({"command":"click_at_position","args":{"x":1,"y":2}})", "click_at_position"},
      {R"({"command":"move_mouse"}}}] not json from here)", "move_mouse"},
      {R"({"command":"move_mouse")", "move_mouse"},
      {R"({"args":{"command":"run_backtest","x":[{"command":"a"}]},"command":"set_always_on_top"})", "set_always_on_top"},
      {R"({"command":5,"args":{}})", std::nullopt},
      {R"({"command":{"command":"move_mouse"}})", std::nullopt},
      {R"(["command","move_mouse"])", std::nullopt},
      {R"({"args":{"x":tru}, "command":"move_mouse"})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(command_named_in(c.text), c.name) << c.text;
}

}  // namespace
}  // namespace ravoline
