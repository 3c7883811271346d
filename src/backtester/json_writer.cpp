#include "backtester/json_writer.h"

#include <algorithm>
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

std::size_t JsonWriter::written() const {
  return cursor_ ? static_cast<std::size_t>(cursor_ - buffer_.data()) : 0;
}

std::string JsonWriter::take() && {
  buffer_.resize(written());
  cursor_ = end_ = nullptr;
  return std::move(buffer_);
}

void JsonWriter::reserve(std::size_t bytes) {
  if (static_cast<std::size_t>(end_ - cursor_) < bytes) grow(bytes);
}

void JsonWriter::grow(std::size_t bytes) {
  const std::size_t used = written();
  buffer_.resize(std::max({used + bytes, 2 * buffer_.size(), std::size_t{256}}));
  cursor_ = buffer_.data() + used;
  end_ = buffer_.data() + buffer_.size();
}

void JsonWriter::number(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  separate();
  char* out = room(64);
  // Most figures of an answer are whole (stakes, capitals, counts kept as doubles): their text is
  // their digits, without the general shortest-digits search.
  if (std::fabs(value) < kLargestFixedWhole && value == std::trunc(value)) {
    if (std::signbit(value)) *out++ = '-';
    out = std::to_chars(out, end_, static_cast<uint64_t>(std::fabs(value))).ptr;
    *out++ = '.';
    *out++ = '0';
  } else {
    out = nlohmann::detail::to_chars(out, end_, value);
  }
  cursor_ = out;
}

void JsonWriter::text(std::string_view value) {
  separate();
  if (is_plain(value)) {
    char* out = room(value.size() + 2);
    *out++ = '"';
    std::memcpy(out, value.data(), value.size());
    out += value.size();
    *out++ = '"';
    cursor_ = out;
    return;
  }
  // Escapes, non-ASCII and invalid bytes: nlohmann's own writer, for its exact text and errors.
  const std::string escaped = nlohmann::json(std::string(value)).dump();
  put(escaped.data(), escaped.size());
}

}  // namespace ravoline
