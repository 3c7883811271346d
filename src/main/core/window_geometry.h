#pragma once
// The window's saved geometry: frame position and content size in physical pixels,
// kept in quintar/window_position.json under the per-user data folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ravoline {

struct WindowPosition {
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
  bool operator==(const WindowPosition&) const = default;
};

// Compact JSON, keys in the order x, y, width, height.
std::string format_window_geometry(const WindowPosition& position);

// Keys in any order, extra keys ignored; all four required, each a whole number in its type's range.
std::optional<WindowPosition> parse_window_geometry(std::string_view text);

// Where the process's environment puts the file. `getenv` and `user_home` (the user database)
// are passed in so tests can choose them.
struct DataFolderEnvironment {
  std::function<const char*(const char*)> getenv;
  std::function<std::optional<std::string>()> user_home;
};
DataFolderEnvironment process_environment();
// $XDG_DATA_HOME, else .local/share in the home folder; empty (the current folder) without a home.
std::filesystem::path user_data_folder(const DataFolderEnvironment& env);
std::filesystem::path window_geometry_path(const DataFolderEnvironment& env);

// A window-geometry file is a few dozen bytes; anything larger is not one.
inline constexpr std::size_t kMaxWindowGeometryFileSize = 64 * 1024;

// Nothing when the file is missing, unreadable or invalid, not a regular file (a folder, a named
// pipe, a device) or larger than kMaxWindowGeometryFileSize.
std::optional<WindowPosition> read_window_geometry(const std::filesystem::path& file);

// Creates the folders, writes a temporary file and renames it over the old one. Never throws.
void save_window_geometry(const std::filesystem::path& file, const WindowPosition& position);

}  // namespace ravoline
