/*
 * Turns a command's named JSON arguments into typed values, or throws ArgumentError naming the
 * command and the key. Each typed reader goes through require, which treats a null member like an
 * absent one, then checks the value's kind or range and calls wrong_value or fail, which never
 * return. The _or readers look the key up first, so an absent or null key yields the fallback,
 * while a present value of the wrong kind still throws. record hands back a reader over a member
 * of the same JSON value, held by reference, so the outer arguments must outlive it.
 */
#include "args.h"

#include <cmath>
#include <limits>

namespace ravoline {

ArgumentError::ArgumentError(const std::string& command, const std::string& key, const std::string& detail)
    : std::runtime_error("invalid args `" + key + "` for command `" + command + "`: " + detail) {}

// Strings and numbers show their dumped value, so 1.5 reads "number 1.5" and "x" reads string "x"
// with its quotes. Arrays, binary values and objects are named only by their kind, so a message
// never copies a whole spin list.
std::string describe_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean ") + (value.get<bool>() ? "true" : "false");
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer " + value.dump();
    case nlohmann::json::value_t::number_float: return "number " + value.dump();
    default: return "an unreadable value";
  }
}

namespace {

// Whole JSON numbers within [low, high]; a number with a fraction never qualifies.
std::optional<int64_t> whole_in_range(const nlohmann::json& v, int64_t low, int64_t high) {
  // An unsigned value is never negative, so only the upper bound is checked, and that check comes
  // before the cast. For example, count with most = UINT32_MAX rejects 4294967296 here.
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(high)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    if (i < low || i > high) return std::nullopt;
    return i;
  }
  // Floats land here even when whole, since 3.0 arrives as number_float, as do strings, booleans
  // and containers.
  return std::nullopt;
}

}  // namespace

const nlohmann::json* ArgReader::find(const char* key) const {
  if (!args_.is_object()) return nullptr;
  const auto it = args_.find(key);
  // {"k": null} counts as missing: it gets the missing-key message from require, or the fallback
  // from an _or reader.
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

const nlohmann::json& ArgReader::require(const char* key) const {
  const auto* v = find(key);
  // fail never returns, so *v below is reached only when v is non-null.
  if (!v) fail(key, Problem::Missing);
  return *v;
}

// A field of a record argument is reported under the record's key.
void ArgReader::fail(const char* key, Problem problem, const std::string& detail) const {
  // For a field f missing from record r of command c, the text is "invalid args `r` for command
  // `c`: missing field f".
  const bool in_record = !record_key_.empty();
  if (problem == Problem::Missing)
    throw in_record ? ArgumentError(command_, record_key_, std::string("missing field ") + key)
                    : ArgumentError(command_, key, "command " + command_ + " missing required key " + key);
  throw in_record ? ArgumentError(command_, record_key_, std::string("field ") + key + ": " + detail)
                  : ArgumentError(command_, key, detail);
}

std::vector<uint8_t> ArgReader::spins(const char* key) {
  const auto& v = require(key);
  if (!v.is_array() && !v.is_binary())
    wrong_value(key, "expected an array of integers from 0 to 255, found " + describe_json(v));
  // The size is checked before anything is copied, so an oversized list is refused without
  // building it.
  const std::size_t size = v.is_binary() ? v.get_binary().size() : v.size();
  if (size > kMaxSpins)
    wrong_value(key, "expected at most " + std::to_string(kMaxSpins) + " spins, found " + std::to_string(size));
  // A binary value is copied whole: each byte already lies in 0..255.
  if (v.is_binary()) return {v.get_binary().begin(), v.get_binary().end()};
  std::vector<uint8_t> out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    // The first bad element stops the read, and its index goes into the message.
    const auto n = whole_in_range(v[i], 0, 255);
    if (!n)
      wrong_value(key, "expected an integer from 0 to 255 at index " + std::to_string(i) + ", found " +
                           describe_json(v[i]));
    out.push_back(static_cast<uint8_t>(*n));
  }
  return out;
}

int32_t ArgReader::integer(const char* key) {
  const auto& v = require(key);
  const auto n = whole_in_range(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!n) wrong_value(key, "expected a signed 32-bit integer, found " + describe_json(v));
  return static_cast<int32_t>(*n);
}

uint32_t ArgReader::count(const char* key, uint32_t most) {
  const auto& v = require(key);
  // A low bound of 0 rejects every negative integer, and `most` caps the count.
  const auto n = whole_in_range(v, 0, most);
  if (!n) wrong_value(key, "expected a whole number from 0 to " + std::to_string(most) + ", found " + describe_json(v));
  return static_cast<uint32_t>(*n);
}

uint32_t ArgReader::count_or(const char* key, uint32_t fallback, uint32_t most) {
  return find(key) ? count(key, most) : fallback;
}

double ArgReader::number(const char* key) {
  const auto& v = require(key);
  if (!v.is_number()) wrong_value(key, "expected a number, found " + describe_json(v));
  // Integers pass is_number as well and are converted to double.
  return v.get<double>();
}

double ArgReader::number_or(const char* key, double fallback) { return find(key) ? number(key) : fallback; }

bool ArgReader::flag(const char* key) {
  const auto& v = require(key);
  if (!v.is_boolean()) wrong_value(key, "expected true or false, found " + describe_json(v));
  return v.get<bool>();
}

std::string ArgReader::text(const char* key) {
  const auto& v = require(key);
  if (!v.is_string()) wrong_value(key, "expected a string, found " + describe_json(v));
  return v.get<std::string>();
}

std::string ArgReader::text_or(const char* key, const std::string& fallback) { return find(key) ? text(key) : fallback; }

ArgReader ArgReader::record(const char* key) {
  const auto& v = require(key);
  if (!v.is_object()) wrong_value(key, "expected an object, found " + describe_json(v));
  return ArgReader(command_, v, key);
}

}  // namespace ravoline
