/*
 * Saves and restores the window's position and size as a small JSON object in a per-user data
 * folder. window_geometry_path finds the folder through a DataFolderEnvironment, so tests can
 * supply their own getenv and home lookup. Saving formats the position and passes it to
 * write_text_file, which writes a temporary file and renames it over the old one. Reading opens
 * the file without blocking, caps its size and parses it with range-checked whole numbers; any
 * failure gives nothing back.
 */
#include "window_geometry.h"

#include "platform.h"
#include "text_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace ravoline {
namespace {

// Unsigned JSON numbers are tested first and checked only against T's maximum; signed ones are
// checked against both bounds. Floats, strings and other kinds give nothing, so 12.5 or "12" is
// refused. For example, width -1 is below uint32_t's minimum of 0, and x 3000000000 is above
// int32_t's maximum.
template <typename T>
std::optional<T> whole(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(v);
  }
  if (it->is_number_integer()) {
    const auto v = it->get<int64_t>();
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<T>::max()))
      return std::nullopt;
    return static_cast<T>(v);
  }
  return std::nullopt;
}

bool non_empty(const char* value) { return value && *value; }

}  // namespace

std::string format_window_geometry(const WindowPosition& p) {
  // For example, {-5, 10, 800, 600} gives {"x":-5,"y":10,"width":800,"height":600}.
  return "{\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) + ",\"width\":" + std::to_string(p.width) +
         ",\"height\":" + std::to_string(p.height) + "}";
}

std::optional<WindowPosition> parse_window_geometry(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object, so it
  // returns nothing here.
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  const auto x = whole<int32_t>(json, "x");
  const auto y = whole<int32_t>(json, "y");
  const auto width = whole<uint32_t>(json, "width");
  const auto height = whole<uint32_t>(json, "height");
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowPosition{*x, *y, *width, *height};
}

DataFolderEnvironment process_environment() {
  return {[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
          []() -> std::optional<std::string> {
            const passwd* entry = getpwuid(getuid());
            if (entry && non_empty(entry->pw_dir)) return std::string(entry->pw_dir);
            return std::nullopt;
          }};
}

std::filesystem::path user_data_folder(const DataFolderEnvironment& env) {
  // An empty XDG_DATA_HOME counts as unset and falls through to HOME, then to the user database.
  if (const char* data = env.getenv("XDG_DATA_HOME"); non_empty(data)) return data;
  if (const char* home = env.getenv("HOME"); non_empty(home)) return std::filesystem::path(home) / ".local/share";
  if (const auto user_home = env.user_home()) return std::filesystem::path(*user_home) / ".local/share";
  return {};
}

std::filesystem::path window_geometry_path(const DataFolderEnvironment& env) {
  return user_data_folder(env) / "quintar" / "window_position.json";
}

std::optional<WindowPosition> read_window_geometry(const std::filesystem::path& file) {
  // Non-blocking: opening a named pipe put in the file's place must not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= static_cast<off_t>(kMaxWindowGeometryFileSize)) {
    // One byte more than allowed tells a file that grew since fstat.
    text.resize(kMaxWindowGeometryFileSize + 1);
    size_t length = 0;
    // The loop stops at end of file, on a read error (-1), or once the buffer of 64 KiB plus one
    // byte is full.
    for (ssize_t got; length < text.size() && (got = ::read(fd, text.data() + length, text.size() - length)) > 0;)
      length += static_cast<size_t>(got);
    text.resize(length);
  }
  ::close(fd);
  // A non-regular or oversized file never fills text, so it stays empty and ends here.
  if (text.empty() || text.size() > kMaxWindowGeometryFileSize) return std::nullopt;
  return parse_window_geometry(text);
}

void save_window_geometry(const std::filesystem::path& file, const WindowPosition& position) {
  std::error_code ignored;
  // A failure to create the folders is ignored here; write_text_file then fails and its exception
  // is caught below.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  try {
    write_text_file(file, format_window_geometry(position));
  } catch (const CommandFailure&) {
    // The saved geometry is a convenience: a window that cannot save it still closes.
  }
}

}  // namespace ravoline
