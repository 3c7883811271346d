// Atomic writes with something already sitting at the name a temporary file used to take
// (`{file}.tmp`): a named pipe must not block the write, a link must not be followed.
#include "text_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>

#include "platform.h"

namespace ravoline {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `write`; false, with a failure, when it blocks (a writer blocked on a named pipe at `pipe` is
// let go by a reader, so that the suite goes on).
bool finishes_promptly(const std::function<void()>& write, const fs::path& pipe) {
  auto done = std::async(std::launch::async, write);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    done.get();
    return true;
  }
  ADD_FAILURE() << "the write blocked on the named pipe at " << pipe;
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  done.wait();
  ::close(reader);
  return false;
}

struct Planted {
  const char* what;
  std::function<void(const fs::path& at, const fs::path& victim)> plant;
};
void PrintTo(const Planted& planted, std::ostream* out) { *out << planted.what; }

class WriteTextFile : public ::testing::TestWithParam<Planted> {
 protected:
  fs::path folder = fs::temp_directory_path() / ("ravoline-text-file-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_P(WriteTextFile, NeverOpensWhatSitsAtTheOldTemporaryName) {
  const auto file = folder / "window_position.json";
  const auto old_temporary = fs::path(file).concat(".tmp");
  const auto victim = folder / "victim";
  std::ofstream(victim) << "keep me";
  GetParam().plant(old_temporary, victim);

  if (!finishes_promptly([&] { write_text_file(file, R"({"x":1})"); }, old_temporary)) return;
  EXPECT_EQ(read(file), R"({"x":1})");
  EXPECT_EQ(read(victim), "keep me");
  EXPECT_FALSE(fs::exists(folder / "elsewhere"));
  // Only what was there before and the file itself: the temporary file went in the rename.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++entries;
    EXPECT_TRUE(entry.path() == file || entry.path() == victim || entry.path() == old_temporary) << entry.path();
  }
  EXPECT_EQ(entries, 3u);
}

const Planted kPlanted[] = {
    {"named pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"link to another file", [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
    {"link to nothing yet", [](const fs::path& at, const fs::path&) { fs::create_symlink(at.parent_path() / "elsewhere", at); }},
    {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
};

INSTANTIATE_TEST_SUITE_P(Planted, WriteTextFile, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

TEST(WriteTextFileModes, TheFileIsReadableAsAnyOtherTheAppWrites) {
  const auto file = fs::temp_directory_path() / ("ravoline-text-file-mode-" + std::to_string(::getpid()));
  const mode_t mask = ::umask(022);
  write_text_file(file, "x");
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  fs::remove(file);
}

}  // namespace
}  // namespace ravoline
