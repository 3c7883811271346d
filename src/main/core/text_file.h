#pragma once
// Text files written by the app (atomically, so that a failed write never leaves half a file) and
// read for it (bounded, and always handed on as UTF-8).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ravoline {

// A name that stays in the folder it is offered in: not empty, no separator, neither "." nor "..".
bool is_plain_file_name(std::string_view name);

// Writes a new temporary file of its own beside `file` (created exclusively under a random name, so
// nothing already there is opened), then renames it over `file`. Throws CommandFailure with the
// reason when either step fails (the temporary file is removed).
void write_text_file(const std::filesystem::path& file, std::string_view content);

// The most a file opened for the page may hold: a 100,000-spin log with its times is a few MB.
inline constexpr std::uintmax_t kMaxOpenedBytes = 16 * 1024 * 1024;

// The whole file as UTF-8 text: a file that is not UTF-8 is read as Latin-1 (the other encoding
// spreadsheets write), so that its bytes always reach the page. Throws CommandFailure when the file
// cannot be read or holds more than `max_bytes`.
std::string read_text_file(const std::filesystem::path& file, std::uintmax_t max_bytes = kMaxOpenedBytes);

// Is `text` well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF)?
bool is_utf8(std::string_view text);

}  // namespace ravoline
