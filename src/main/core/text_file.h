#pragma once
// Text files written by the app: atomically, so that a failed write never leaves half a file.
#include <filesystem>
#include <string_view>

namespace ravoline {

// A name that stays in the folder it is offered in: not empty, no separator, neither "." nor "..".
bool is_plain_file_name(std::string_view name);

// Writes a new temporary file of its own beside `file` (created exclusively under a random name, so
// nothing already there is opened), then renames it over `file`. Throws CommandFailure with the
// reason when either step fails (the temporary file is removed).
void write_text_file(const std::filesystem::path& file, std::string_view content);

}  // namespace ravoline
