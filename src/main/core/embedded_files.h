#pragma once
// The built page compiled into the executable: one zlib-compressed entry per file.
#include <cstddef>
#include <span>
#include <string_view>

namespace ravoline {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-abc.js", ...
  const unsigned char* compressed;
  size_t compressed_size;
  size_t size;  // size once inflated
};

// Defined by the file the build generates from ui/dist.
std::span<const EmbeddedFile> embedded_files();

}  // namespace ravoline
