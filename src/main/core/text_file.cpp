#include "text_file.h"

#include <fstream>

#include "platform.h"

namespace ravoline {

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

void write_text_file(const std::filesystem::path& file, std::string_view content) {
  const auto temporary = std::filesystem::path(file).concat(".tmp");
  std::error_code ignored;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ignored);
      throw CommandFailure("could not write " + file.string());
    }
  }
  std::error_code rename_failed;
  std::filesystem::rename(temporary, file, rename_failed);
  if (rename_failed) {
    std::filesystem::remove(temporary, ignored);
    throw CommandFailure("could not write " + file.string() + ": " + rename_failed.message());
  }
}

}  // namespace ravoline
