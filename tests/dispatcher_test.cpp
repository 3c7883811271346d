/*
 * Runs dispatch over a table of calls, each on a fresh recording desktop through run_command and
 * judged by expect_outcome against its exact wire answer or its exact rejection text. One test
 * makes the fake desktop refuse, and another calls ArgReader directly on edge values, including
 * the text built for a bad field inside a nested record.
 */
#include "dispatcher.h"

#include <gtest/gtest.h>

#include "args.h"
#include "command_cases.h"

namespace ravoline {
namespace {

using nlohmann::json;

using Call = testing::CommandCase;

// Parameterised over Call; the instantiation below makes one test for each row of kCalls, named in
// failures by PrintTo.
class DispatcherTest : public ::testing::TestWithParam<Call> {};

TEST_P(DispatcherTest, AnswersOrRejectsWithTheExactText) {
  const Call& c = GetParam();
  // The row's args are parsed here, so every args string in the table must be valid JSON; a
  // malformed one would throw instead of being rejected.
  testing::expect_outcome(testing::run_command(c.name, json::parse(c.args)), c.answer, c.error);
}

// The answers fit 100 minus currentSpins, floored at 0 (40 gives 60, 250 gives 0). An extra key is
// ignored, names match case-sensitively, null counts as missing, and fractions, negatives and
// strings are refused against the unsigned 32-bit range.
const Call kCalls[] = {
    {"get_bias_spins_needed", R"({"currentSpins":40})", "60", nullptr},
    {"get_bias_spins_needed", R"({"currentSpins":0})", "100", nullptr},
    {"get_bias_spins_needed", R"({"currentSpins":99})", "1", nullptr},
    {"get_bias_spins_needed", R"({"currentSpins":100})", "0", nullptr},
    {"get_bias_spins_needed", R"({"currentSpins":250,"extra":true})", "0", nullptr},
    {"nope", "{}", nullptr, "command nope not found"},
    {"Get_Bias_Spins_Needed", R"({"currentSpins":1})", nullptr, "command Get_Bias_Spins_Needed not found"},
    {"get_bias_spins_needed", "{}", nullptr,
     "invalid args `currentSpins` for command `get_bias_spins_needed`: command get_bias_spins_needed missing "
     "required key currentSpins"},
    {"get_bias_spins_needed", R"({"currentSpins":null})", nullptr,
     "invalid args `currentSpins` for command `get_bias_spins_needed`: command get_bias_spins_needed missing "
     "required key currentSpins"},
    {"get_bias_spins_needed", R"({"currentSpins":-1})", nullptr,
     "invalid args `currentSpins` for command `get_bias_spins_needed`: expected a whole number from 0 to "
     "4294967295, found integer -1"},
    {"get_bias_spins_needed", R"({"currentSpins":2.5})", nullptr,
     "invalid args `currentSpins` for command `get_bias_spins_needed`: expected a whole number from 0 to "
     "4294967295, found number 2.5"},
    {"get_bias_spins_needed", R"({"currentSpins":"40"})", nullptr,
     "invalid args `currentSpins` for command `get_bias_spins_needed`: expected a whole number from 0 to "
     "4294967295, found string \"40\""},
    {"set_always_on_top", R"({"value":true})", "null", nullptr},
    {"set_always_on_top", R"({"value":1})", nullptr,
     "invalid args `value` for command `set_always_on_top`: expected true or false, found integer 1"},
};

INSTANTIATE_TEST_SUITE_P(Table, DispatcherTest, ::testing::ValuesIn(kCalls));

TEST(Dispatcher, HandlerFailureBecomesItsOwnText) {
  testing::FakeDesktop desktop;
  // The handler's own failure comes back as it is, without the `invalid args` prefix.
  desktop.refuse_with = "the window manager refused";
  auto platform = desktop.platform();
  const auto outcome = dispatch("set_always_on_top", json{{"value", false}}, platform);
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "the window manager refused");
}

// Every reader of the table, on its edge values.
TEST(ArgReader, TypesAndRanges) {
  const json args = json::parse(R"({"s":[0,37,255],"bad":[1,-1],"big":[256],"i":-2147483648,"f":12.5,
    "n":3,"t":"hot","obj":{"initial_capital":"x"}})");
  ArgReader r("cmd", args);
  // Spins are bytes: 255 passes, while -1 and 256 are refused.
  EXPECT_EQ(r.spins("s"), (std::vector<uint8_t>{0, 37, 255}));
  EXPECT_THROW(r.spins("bad"), ArgumentError);
  EXPECT_THROW(r.spins("big"), ArgumentError);
  EXPECT_EQ(r.integer("i"), INT32_MIN);
  // integer refuses 12.5, while number takes both 12.5 and the whole 3.
  EXPECT_THROW(r.integer("f"), ArgumentError);
  EXPECT_DOUBLE_EQ(r.number("f"), 12.5);
  EXPECT_DOUBLE_EQ(r.number("n"), 3.0);
  // A missing key gives the supplied default.
  EXPECT_DOUBLE_EQ(r.number_or("missing", 0.97), 0.97);
  EXPECT_EQ(r.count_or("missing", 13u), 13u);
  EXPECT_EQ(r.text_or("t", "x"), "hot");
  EXPECT_EQ(r.text("t"), "hot");
  EXPECT_THROW(r.text("n"), ArgumentError);
  EXPECT_THROW(r.text("missing"), ArgumentError);
  // A failure inside a record names the record key in the prefix and then the field.
  try {
    r.record("obj").number("initial_capital");
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "invalid args `obj` for command `cmd`: field initial_capital: expected a number, found "
                           "string \"x\"");
  }
  try {
    r.record("obj").number("chip_value");
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "invalid args `obj` for command `cmd`: missing field chip_value");
  }
}

}  // namespace
}  // namespace ravoline
