#include "backtester/json_writer.h"

#include <cmath>
#include <nlohmann/detail/conversions/to_chars.hpp>
#include <nlohmann/json.hpp>

namespace ravoline {
namespace {

// Below this a whole double is written in nlohmann's fixed form, its digits and ".0"; from it on
// nlohmann switches to an exponent ("1e+15").
constexpr double kLargestFixedWhole = 1e15;

// Texts that need no escaping and are UTF-8 as they stand: printable ASCII but the quote and
// the backslash.
bool is_plain(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  return true;
}

}  // namespace

void JsonWriter::number(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  separate();
  // Most figures of an answer are whole (stakes, capitals, counts kept as doubles): their text is
  // their digits, without the general shortest-digits search.
  if (std::fabs(value) < kLargestFixedWhole && value == std::trunc(value)) {
    if (std::signbit(value)) out_ += '-';
    std::array<char, 24> digits;
    const auto whole = static_cast<uint64_t>(std::fabs(value));
    out_.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), whole).ptr);
    out_ += ".0";
    return;
  }
  std::array<char, 64> digits;
  out_.append(digits.data(), nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value));
}

void JsonWriter::text(std::string_view value) {
  separate();
  if (is_plain(value)) {
    out_ += '"';
    out_ += value;
    out_ += '"';
    return;
  }
  // Escapes, non-ASCII and invalid bytes: nlohmann's own writer, for its exact text and errors.
  out_ += nlohmann::json(std::string(value)).dump();
}

}  // namespace ravoline
