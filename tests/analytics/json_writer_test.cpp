/*
 * Checks JsonWriter, used directly and through the write_json overloads, against nlohmann::json's
 * dump(). Doubles, integers, flags, escaped texts and nested containers must come out byte for
 * byte the same, non-finite numbers as null and object fields in the order written. A writer is
 * driven by opening containers, keys and values in sequence, then its text is moved out once with
 * take().
 */
#include "backtester/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace ravoline {
namespace {

// Writes one value with a fresh writer; take() is called on an rvalue, so the writer is not
// reused.
template <class Value>
std::string written(const Value& value) {
  JsonWriter w;
  write_json(w, value);
  return std::move(w).take();
}

// Pins the argument to double so literals take the double overload, as nlohmann::json(v) does with
// a double.
std::string written_number(double value) { return written(value); }

TEST(JsonWriter, NonFiniteNumbersAreWrittenAsNullAndFieldsKeepTheirOrder) {
  JsonWriter w;
  w.begin_object();
  w.field("c", std::nan(""));
  w.field("b", INFINITY);
  w.field("a", 1.5);
  w.end_object();
  // nlohmann's default object sorts its keys, but the writer keeps c, b, a as written.
  EXPECT_EQ(std::move(w).take(), R"({"c":null,"b":null,"a":1.5})");
}

// The page has always received nlohmann's number text: every double must come out the same.
TEST(JsonWriter, NumbersAreNlohmannsText) {
  const double table[] = {0.0,     -0.0,    1.0,     -1.0,    12.0,       0.1,         1e-5,         1e-4,
                          0.5,     2.5e-7,  1e15,    1e15 - 1, -1e15 + 1,  1e16,        1e17,         1e21,
                          1e300,   5e-324,  1.7976931348623157e308,    123456789012345.0, 0.30000000000000004,
                          32.432432432432435, 4294967295.0, 9007199254740993.0, -0.000123};
  for (const double v : table) EXPECT_EQ(written_number(v), nlohmann::json(v).dump()) << v;

  std::mt19937_64 bits(1);
  std::uniform_int_distribution<int64_t> whole(-(int64_t{1} << 53), int64_t{1} << 53);
  std::uniform_real_distribution<double> money(-1e6, 1e6);
  for (int i = 0; i < 100000; ++i) {
    // Casting 64 random bits reaches every double, NaNs and infinities included, which both sides
    // must write as null.
    const double any = std::bit_cast<double>(bits());
    const double w = static_cast<double>(whole(bits));
    const double m = money(bits);
    const double cents = std::round(m * 100) / 100;
    for (const double v : {any, w, m, cents}) ASSERT_EQ(written_number(v), nlohmann::json(v).dump()) << v;
  }
}

TEST(JsonWriter, IntegersAndFlags) {
  EXPECT_EQ(written(uint8_t{255}), "255");
  EXPECT_EQ(written(std::numeric_limits<int32_t>::min()), "-2147483648");
  // The largest uint64 would lose digits through a double or a signed type.
  EXPECT_EQ(written(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(written(true), "true");
  EXPECT_EQ(written(false), "false");
}

TEST(JsonWriter, TextsAreEscapedAsNlohmannDoes) {
  const std::string table[] = {"",       "hot",        "a\"b",         "back\\slash", "line\nfeed\ttab\r",
                               "\x01\x1f", "\x7f",     "numéros HOT",  "🟢 BIAIS STRONG", "Chi²: 12.5"};
  for (const auto& t : table) EXPECT_EQ(written(t), nlohmann::json(t).dump()) << t;

  // Bytes that are not UTF-8 are refused with nlohmann's own text.
  const std::string broken = "ab\xff";
  std::string expected_error;
  // dump() throws on the 0xff byte; its message is the one the writer must give.
  try {
    (void)nlohmann::json(broken).dump();
  } catch (const std::exception& e) {
    expected_error = e.what();
  }
  // Guards against an empty expected message, which could otherwise match by accident.
  ASSERT_FALSE(expected_error.empty());
  try {
    (void)written(broken);
    FAIL() << "a text that is not UTF-8 was written";
  } catch (const std::exception& e) {
    EXPECT_EQ(e.what(), expected_error);
  }
}

TEST(JsonWriter, ContainersSeparateTheirItemsWithCommas) {
  JsonWriter w;
  w.begin_object();
  w.field("empty_list", std::vector<int>{});
  w.field("pairs", std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}});
  // An empty optional is written as null; a present one as its value.
  w.field("absent", std::optional<uint8_t>{});
  w.field("present", std::optional<std::vector<uint8_t>>{{3, 4}});
  w.key("nested");
  w.begin_array();
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.null();
  w.end_array();
  // The 2 is a double, so it is written as 2.0, as nlohmann writes integral doubles.
  w.field("last", std::array<double, 2>{0.5, 2});
  w.end_object();
  EXPECT_EQ(std::move(w).take(), R"({"empty_list":[],"pairs":[["a",1],["b",2]],"absent":null,"present":[3,4],)"
                  R"("nested":[{},[],null],"last":[0.5,2.0]})");
}

// A long answer spans many blocks, and a text longer than any block gets one of its own: the text
// taken is still the whole answer, in order.
TEST(JsonWriter, LongAnswersComeOutWhole) {
  std::vector<std::pair<std::string, double>> items;
  for (int i = 0; i < 100000; ++i) items.emplace_back("item " + std::to_string(i), i * 0.25);
  // 3 << 20 is 3,145,728 characters, longer than any single block.
  const std::string long_text(3 << 20, 'x');
  JsonWriter w;
  w.begin_array();
  write_json(w, items);
  w.text(long_text);
  write_json(w, items);
  w.end_array();
  // Each pair turns into a two-item array, so the expected text nests [[name, value], ...] twice
  // around the long text.
  const nlohmann::json expected = {items, long_text, items};
  EXPECT_EQ(std::move(w).take(), expected.dump());
}

}  // namespace
}  // namespace ravoline
