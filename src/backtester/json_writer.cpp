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

// Blocks start small (most answers are a few hundred characters) and double up to a megabyte.
constexpr std::size_t kFirstBlock = 256;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

// Texts that need no escaping and are UTF-8 as they stand: printable ASCII but the quote and
// the backslash.
bool is_plain(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  return true;
}

}  // namespace

std::string JsonWriter::take() && {
  const auto current = static_cast<std::size_t>(cursor_ - block_.get());
  std::size_t total = current;
  for (const Block& block : full_) total += block.size;
  std::string text;
  text.reserve(total);
  for (const Block& block : full_) text.append(block.characters.get(), block.size);
  if (block_) text.append(block_.get(), current);
  full_.clear();
  block_.reset();
  cursor_ = end_ = nullptr;
  return text;
}

void JsonWriter::grow(std::size_t bytes) {
  if (block_) {
    const auto used = static_cast<std::size_t>(cursor_ - block_.get());
    full_.push_back({std::move(block_), used});
  }
  block_size_ = std::max(bytes, block_size_ == 0 ? kFirstBlock : std::min(2 * block_size_, kLargestBlock));
  // Left uninitialised: only written characters are ever read.
  block_ = std::make_unique_for_overwrite<char[]>(block_size_);
  cursor_ = block_.get();
  end_ = cursor_ + block_size_;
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
