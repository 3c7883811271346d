// Calls as text, from the bridge (one JSON text) and from the CLI (a name and the argument text):
// every call settles, and text that cannot be read is an argument error naming the command.
#include "call_text.h"

#include <gtest/gtest.h>

#include "command_cases.h"

namespace ravoline {
namespace {

using Call = testing::CommandCase;  // `name` is the CLI's command, or nullptr for a bridge call

// Runs one table entry on a fresh FakeDesktop. An entry with a name goes through the CLI path with
// its argument text; an entry without one goes through the bridge path with the whole call text.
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

// Each entry holds either the expected answer or the exact error text, with columns counted in the
// text as sent. The error names the argument holding the fault, or `args` when the fault lies in a
// key or in the object's structure. A bad value behind "nope" still reports the command as not
// found. An unreadable name shows up as replacement-character bytes, and a top-level array yields
// an empty name.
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
    // Spin lists that are not JSON: each rejection names the place in the text as it was sent.
    {"detect_bias_chi_square", R"({"spins":[01]})", nullptr,
     "invalid args `spins` for command `detect_bias_chi_square`: parse error at line 1, column 12: syntax error while "
     "parsing array - unexpected number literal; expected ']'"},
    {"detect_bias_chi_square", R"({"spins":[1 2]})", nullptr,
     "invalid args `spins` for command `detect_bias_chi_square`: parse error at line 1, column 13: syntax error while "
     "parsing array - unexpected number literal; expected ']'"},
    {"detect_bias_chi_square", R"({"spins":[1,]})", nullptr,
     "invalid args `spins` for command `detect_bias_chi_square`: parse error at line 1, column 13: syntax error while "
     "parsing value - unexpected ']'; expected '[', '{', or a literal"},
    {"detect_bias_chi_square", R"({"spins":[1,2)", nullptr,
     "invalid args `spins` for command `detect_bias_chi_square`: parse error at line 1, column 14: syntax error while "
     "parsing array - unexpected end of input; expected ']'"},
    {"detect_bias_chi_square", R"({"spins":[25]5]})", nullptr,
     "invalid args `args` for command `detect_bias_chi_square`: parse error at line 1, column 14: syntax error while "
     "parsing object - unexpected number literal; expected '}'"},
    {"detect_bias_chi_square", R"({"spins":[1,2,3],"note":"x\q"})", nullptr,
     "invalid args `note` for command `detect_bias_chi_square`: parse error at line 1, column 28: syntax error while "
     "parsing value - invalid string: forbidden character after backslash; last read: '\"x\\q'"},
};

// Runs SettlesWithItsAnswerOrTheExactText once for each row of kCalls.
INSTANTIATE_TEST_SUITE_P(Table, CallTextTest, ::testing::ValuesIn(kCalls));

// Nesting as deep as the page can send is refused while it is read: a 40,000-deep value once
// overflowed the stack when copied.
TEST(CallText, DeepNestingIsRefused) {
  // Builds depth opening brackets followed by as many closing ones: an array nested depth levels
  // deep.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  testing::FakeDesktop desktop;
  auto platform = desktop.platform();
  // In a bridge call the history array sits below both the call object and the args object, so
  // even 64 nested arrays go past the 64-level limit and are refused.
  for (const int depth : {40000, 64}) {
    const auto outcome =
        dispatch_call_text(R"({"command":"calculate_all_stats","args":{"history":)" + nested(depth) + "}}", platform);
    EXPECT_EQ(outcome.error,
              "invalid args `history` for command `calculate_all_stats`: nested deeper than 64 levels");
  }
  // The CLI's argument object sits one level higher.
  const auto outcome = dispatch_arguments_text("calculate_all_stats", R"({"history":)" + nested(63) + "}", platform);
  // Here the args object is level 1, so 63 arrays reach exactly level 64 and are read. The refusal
  // then comes from the spin-list check, because index 0 is an array.
  EXPECT_EQ(outcome.error,
            "invalid args `history` for command `calculate_all_stats`: expected an integer from 0 to 255 at index 0, "
            "found an array");
  // A number counts as deep as it sits, also inside a spin list.
  const auto around_a_number = [](int depth) { return std::string(depth, '[') + "5" + std::string(depth, ']'); };
  // The number adds one level: 64 arrays put it at level 65 and are refused, while 63 put it at
  // level 64 and reach the type check.
  EXPECT_EQ(dispatch_arguments_text("calculate_all_stats", R"({"history":)" + around_a_number(64) + "}", platform).error,
            "invalid args `history` for command `calculate_all_stats`: nested deeper than 64 levels");
  EXPECT_EQ(dispatch_arguments_text("calculate_all_stats", R"({"history":)" + around_a_number(63) + "}", platform).error,
            "invalid args `history` for command `calculate_all_stats`: expected an integer from 0 to 255 at index 0, "
            "found an array");
}

// A spin list is read from text without a JSON value per number; every answer and every rejection
// text must stay those of the same arguments read as a JSON value.
TEST(CallText, ArgumentsReadFromTextAnswerAsTheirJsonValue) {
  // Builds a comma-separated spin list cycling through 0 to 36, for long inputs.
  const auto spin_list = [](int length) {
    std::string text = "[";
    for (int i = 0; i < length; ++i) {
      if (i) text += ',';
      text += std::to_string(i % 37);
    }
    return text + "]";
  };
  // Edge cases for the text reader: the ends of the 0 to 255 range and values just past them, -0,
  // 1.0 and 1e1, null, nested and non-array values, and a duplicate key. It also covers stray
  // whitespace, strings and keys that contain brackets, two long lists one spin apart, list values
  // for arguments that are not spin lists, and run_backtest configs.
  const std::pair<const char*, std::string> table[] = {
      {"detect_bias_chi_square", R"({"spins":[1,2,3,36,0,255]})"},
      {"detect_bias_chi_square", R"({"spins":[]})"},
      {"detect_bias_chi_square", R"({"spins":[1,2,"x"]})"},
      {"detect_bias_chi_square", R"({"spins":[1,-1]})"},
      {"detect_bias_chi_square", R"({"spins":[-0,1]})"},
      {"detect_bias_chi_square", R"({"spins":[4,256]})"},
      {"detect_bias_chi_square", R"({"spins":[4,1.0]})"},
      {"detect_bias_chi_square", R"({"spins":[4,null]})"},
      {"detect_bias_chi_square", R"({"spins":[[1,2],[3]]})"},
      {"detect_bias_chi_square", R"({"spins":[1,[2],3]})"},
      {"detect_bias_chi_square", R"({"spins":{"0":1}})"},
      {"detect_bias_chi_square", R"({"spins":[1,2],"spins":[3]})"},
      {"detect_bias_chi_square", "{\"spins\":[ 1 ,\t2\r\n,3 ] }"},
      {"detect_bias_chi_square", R"({"spins":[1e1]})"},
      {"detect_bias_chi_square", R"({"spins":[2550]})"},
      {"detect_bias_chi_square", R"({"note":"[1,2] \"[3]","spins":[4],"more":"\\[5]"})"},
      {"detect_bias_chi_square", R"({"[1]":[2],"spins":[[3],[]]})"},
      {"detect_bias_chi_square", R"({"spins":)" + spin_list(100000) + "}"},
      {"detect_bias_chi_square", R"({"spins":)" + spin_list(100001) + "}"},
      {"get_bias_spins_needed", R"({"currentSpins":[1,2]})"},
      {"get_bias_spins_needed", R"({"currentSpins":[]})"},
      {"click_at_position", R"({"x":[1],"y":2})"},
      {"set_always_on_top", R"({"value":[true]})"},
      {"run_walk_forward", R"({"history":[1,2,3],"strategy":[104,111,116]})"},
      {"run_backtest", R"({"config":[1,2]})"},
      {"run_backtest", R"({"config":{"history":[3,300]}})"},
      {"run_backtest",
       R"({"config":{"history":[36,17,13,4,3,2,1,5,27,0,5,8],"initial_capital":100,"chip_value":1,"strategy":"tiers",)"
       R"("martingale_type":"classic","max_martingale":3,"use_kelly":false,"kelly_safety":0.2,)"
       R"("min_history_for_prediction":[0]}})"},
      {"run_backtest",
       R"({"config":{"history":[36,17,13,4,3,2,1,5,27,0,5,8],"initial_capital":100,"chip_value":1,"strategy":"tiers",)"
       R"("martingale_type":"classic","max_martingale":3,"use_kelly":false,"kelly_safety":0.2,)"
       R"("min_history_for_prediction":0}})"},
  };
  testing::FakeDesktop desktop;
  auto platform = desktop.platform();
  for (const auto& entry : table) {
    const char* command = entry.first;
    const std::string& args = entry.second;
    // The reference outcome parses the arguments with nlohmann::json and dispatches that value.
    // Both text paths must match its ok flag, its error and its wire text.
    const CommandOutcome from_value = dispatch(command, nlohmann::json::parse(args), platform);
    // Compares one text path's outcome with the reference, labelling each failure with the path's
    // name and the first 200 bytes of the arguments.
    const auto expect_same = [&](const CommandOutcome& from_text, const char* how) {
      EXPECT_EQ(from_text.ok, from_value.ok) << how << " " << command << " " << args.substr(0, 200);
      EXPECT_EQ(from_text.error, from_value.error) << how << " " << command;
      EXPECT_EQ(from_text.wire, from_value.wire) << how << " " << command;
    };
    expect_same(dispatch_arguments_text(command, args, platform), "CLI");
    // The bridge form wraps the same argument text in a call object, so its outcome must match as
    // well.
    expect_same(dispatch_call_text(std::string(R"({"command":")") + command + R"(","args":)" + args + "}", platform),
                "bridge");
  }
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
    // Each case must fail with exactly its text and give no answer.
    testing::expect_outcome(outcome, nullptr, c.error);
  }
}

// Text beyond the bound is refused before it is read; text at the bound is read.
TEST(CallText, TextLongerThanTheBoundIsRefusedUnread) {
  // Inserts spaces before the closing brace until the text is exactly size bytes long, so it stays
  // valid JSON.
  const auto padded = [](std::string text, size_t size) {
    text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
  };
  const std::string call = R"({"command":"get_bias_spins_needed","args":{"currentSpins":40}})";
  const std::string arguments = R"({"currentSpins":40})";
  testing::FakeDesktop desktop;
  auto platform = desktop.platform();
  // At exactly kMaxCallTextSize bytes, both paths still read the text and answer 60.
  testing::expect_outcome(dispatch_call_text(padded(call, kMaxCallTextSize), platform), "60", nullptr);
  testing::expect_outcome(dispatch_arguments_text("get_bias_spins_needed", padded(arguments, kMaxCallTextSize), platform),
                          "60", nullptr);
  // One byte past the bound, the error names `args` on both paths and sets the text's size against
  // the limit.
  const char* refused =
      "invalid args `args` for command `get_bias_spins_needed`: the call's text is 16777217 bytes, more than the "
      "16777216 one call may hold";
  testing::expect_outcome(dispatch_call_text(padded(call, kMaxCallTextSize + 1), platform), nullptr, refused);
  testing::expect_outcome(
      dispatch_arguments_text("get_bias_spins_needed", padded(arguments, kMaxCallTextSize + 1), platform), nullptr,
      refused);
  // For an unknown command, the not-found error is reported in place of the size refusal, even
  // past the bound.
  testing::expect_outcome(dispatch_call_text(padded(R"({"command":"nope","args":{}})", kMaxCallTextSize + 1), platform),
                          nullptr, "command nope not found");
}

// The shell picks a call's lane from its name alone, read no further.
TEST(CallText, TheCommandsNameIsReadAloneFromTheTextsStart) {
  struct Case {
    const char* text;
    std::optional<std::string> name;
  };
  // command_named_in returns the string value of the top-level "command" key. Text after that
  // value need not be JSON, and "command" keys nested inside args are passed over. A non-string
  // value, a non-object, an unreadable value before the key, or empty text all give nullopt.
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
