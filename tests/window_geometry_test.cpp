/*
 * Tests how the window position file is parsed, formatted, placed, saved and read back. Parsing
 * needs all four fields as integers, with x and y within int range and width and height
 * nonnegative up to 4294967295; extra keys and any key order are accepted. The path comes from
 * XDG_DATA_HOME, else HOME, else the user home of the environment object. Reading takes only a
 * regular file of bounded size and follows links, and saving replaces the file whole and never
 * throws on failure.
 */
#include "window_geometry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <map>

namespace ravoline {
namespace {

TEST(WindowGeometry, ReadRulesForFileContents) {
  struct Case {
    const char* text;
    std::optional<WindowPosition> expected;
  };
  const Case cases[] = {
      {R"({"x":10,"y":20,"width":380,"height":520})", WindowPosition{10, 20, 380, 520}},
      {R"({"height":520,"width":380,"y":20,"x":-1910,"extra":"ok"})", WindowPosition{-1910, 20, 380, 520}},
      {R"({"x":10,"y":20,"width":-5,"height":520})", std::nullopt},
      {R"({"x":10,"y":20,"width":380})", std::nullopt},
      {R"({"x":10.5,"y":20,"width":380,"height":520})", std::nullopt},
      {R"({"x":"10","y":20,"width":380,"height":520})", std::nullopt},
      {R"({"x":2147483648,"y":20,"width":380,"height":520})", std::nullopt},
      {R"({"x":0,"y":0,"width":4294967295,"height":0})", WindowPosition{0, 0, 4294967295u, 0}},
      {"not json", std::nullopt},
      {"[1,2,3,4]", std::nullopt},
      {"", std::nullopt},
  };
  // The text goes into each failure message so a failing case can be found.
  for (const auto& c : cases) EXPECT_EQ(parse_window_geometry(c.text), c.expected) << c.text;
}

TEST(WindowGeometry, WrittenCompactlyInKeyOrder) {
  EXPECT_EQ(format_window_geometry({-5, 7, 380, 520}), R"({"x":-5,"y":7,"width":380,"height":520})");
}

TEST(WindowGeometry, PathFollowsTheDesktopDataFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> user_home;
    std::string expected;
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/a"}}, "/etc/b", "/data/quintar/window_position.json"},
      {{{"HOME", "/home/a"}}, "/home/b", "/home/a/.local/share/quintar/window_position.json"},
      {{{"HOME", ""}, {"XDG_DATA_HOME", ""}}, "/home/b", "/home/b/.local/share/quintar/window_position.json"},
      {{}, std::nullopt, "quintar/window_position.json"},
  };
  for (const auto& c : cases) {
    // Names missing from the map come back as nullptr, so an unset variable and an empty one are
    // both possible; the third case sets both to empty and still falls through to the user home,
    // and with nothing at all the path is left relative.
    DataFolderEnvironment env{[&](const char* name) -> const char* {
                               const auto it = c.env.find(name);
                               return it == c.env.end() ? nullptr : it->second.c_str();
                             },
                             [&] { return c.user_home; }};
    EXPECT_EQ(window_geometry_path(env).string(), c.expected);
  }
}

TEST(WindowGeometry, SaveCreatesFoldersAndReadsBack) {
  const auto dir = std::filesystem::temp_directory_path() / ("ravoline-window-geometry-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto file = dir / "quintar" / "window_position.json";
  EXPECT_EQ(read_window_geometry(file), std::nullopt);
  save_window_geometry(file, {-100, 40, 400, 600});
  // The second save replaces the first; the folder count below being 1 shows that no temporary
  // file is left.
  save_window_geometry(file, {12, 34, 380, 520});  // replaces, leaves no temporary behind
  EXPECT_EQ(read_window_geometry(file), (WindowPosition{12, 34, 380, 520}));
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, R"({"x":12,"y":34,"width":380,"height":520})");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "quintar"), {}), 1);
  std::filesystem::remove_all(dir);
}

// Only a regular file of at most 64 KiB is read: a named pipe must not block the start, and a
// huge file must not be parsed.
TEST(WindowGeometry, ReadsOnlyASmallRegularFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("ravoline-window-geometry-kinds-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string valid = R"({"x":1,"y":2,"width":380,"height":520})";
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  };
  // Pads the valid JSON with spaces to exactly `size` bytes, so "at-limit" is exactly
  // kMaxWindowGeometryFileSize bytes and "over-limit" one byte more.
  const auto padded = [&](std::size_t size) { return valid + std::string(size - valid.size(), ' '); };

  EXPECT_EQ(read_window_geometry(write("at-limit", padded(kMaxWindowGeometryFileSize))), (WindowPosition{1, 2, 380, 520}));
  EXPECT_EQ(read_window_geometry(write("over-limit", padded(kMaxWindowGeometryFileSize + 1))), std::nullopt);
  // Twenty MiB of '[' is refused by its size, before any parse could recurse through it.
  EXPECT_EQ(read_window_geometry(write("brackets", std::string(20 << 20, '['))), std::nullopt);
  EXPECT_EQ(read_window_geometry(dir), std::nullopt);  // a folder
  // A character device is not a regular file, so it is refused without reading endless zeros.
  EXPECT_EQ(read_window_geometry("/dev/zero"), std::nullopt);
  // A link to a valid regular file is followed and read.
  std::filesystem::create_symlink(write("target", valid), dir / "link");
  EXPECT_EQ(read_window_geometry(dir / "link"), (WindowPosition{1, 2, 380, 520}));

  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Reading runs on another thread so a blocking open shows up as a timeout after 5 seconds rather
  // than hanging the suite.
  auto read = std::async(std::launch::async, [&] { return read_window_geometry(dir / "pipe"); });
  if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Opening the pipe's write end without blocking and closing it lets a reader stuck in its open
    // go on.
    ADD_FAILURE() << "reading a named pipe blocked";
    ::close(::open((dir / "pipe").c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader go
  }
  EXPECT_EQ(read.get(), std::nullopt);
  std::filesystem::remove_all(dir);
}

TEST(WindowGeometry, SaveIntoAnUnwritablePlaceFailsQuietly) {
  // Folders cannot be created under /proc, so the save must fail and swallow the failure.
  EXPECT_NO_THROW(save_window_geometry("/proc/ravoline/quintar/window_position.json", {1, 2, 3, 4}));
}

}  // namespace
}  // namespace ravoline
