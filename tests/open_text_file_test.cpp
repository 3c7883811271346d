// Importing a history through open_text_file: the open dialog's choice is the file read, a cancel reads
// nothing, the text reaches the page as UTF-8 whatever the file's encoding, and a file too large or
// unreadable is refused with the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "command_cases.h"
#include "dispatcher.h"
#include "headless_desktop.h"
#include "text_file.h"

namespace ravoline {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct OpenTextFile : ::testing::Test {
  fs::path folder = fs::temp_directory_path() / ("ravoline-open-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  testing::FakeDesktop desktop;
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const auto file = folder / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  CommandOutcome open(const json& args = json::object()) {
    auto platform = desktop.platform();
    return dispatch("open_text_file", args, platform);
  }
};

TEST_F(OpenTextFile, AnswersThePathAndTheTextOfTheChosenFile) {
  desktop.open_choice = write("spins relevés.csv", "\xEF\xBB\xBFNuméro\n17\n0;36\r\n");
  const auto outcome = open({{"ignored", true}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(json::parse(outcome.wire),
            (json{{"path", desktop.open_choice->string()}, {"content", "\xEF\xBB\xBFNuméro\n17\n0;36\r\n"}}));
  // The path comes first, as the page reads it.
  EXPECT_EQ(outcome.wire.rfind("{\"path\":", 0), 0u);
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"open dialog"}));
}

TEST_F(OpenTextFile, ACancelledDialogAnswersNull) {
  testing::expect_outcome(open(), "null", nullptr);
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"open dialog"}));
}

TEST_F(OpenTextFile, HandsOnTextThatIsNotUtf8AsLatin1) {
  struct Case {
    const char* what;
    std::string bytes, text;
  };
  for (const Case& c : std::vector<Case>{
           {"Latin-1 accents", "Num\xE9ro;R\xE9sultat\n5\n", "Numéro;Résultat\n5\n"},
           {"a cut multi-byte sequence", "17\n\xC3", "17\n\xC3\x83"},
           {"an overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
           {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
           {"UTF-8 of every length stays as it is", "é € 🎰", "é € 🎰"},
       }) {
    desktop.open_choice = write("history.txt", c.bytes);
    const auto outcome = open();
    ASSERT_TRUE(outcome.ok) << c.what << ": " << outcome.error;
    EXPECT_EQ(json::parse(outcome.wire)["content"], c.text) << c.what;
  }
}

TEST_F(OpenTextFile, RefusesAFileTooLargeOrUnreadable) {
  desktop.open_choice = write("huge.csv", std::string(kMaxOpenedBytes + 1, '7'));
  testing::expect_outcome(open(), nullptr,
                          ("too large to open: " + desktop.open_choice->string() + " (more than 16777216 bytes)").c_str());

  desktop.open_choice = write("just-fits.csv", std::string(kMaxOpenedBytes, '7'));
  const auto fits = open();
  ASSERT_TRUE(fits.ok) << fits.error;
  EXPECT_EQ(json::parse(fits.wire)["content"].get<std::string>().size(), kMaxOpenedBytes);

  // A named pipe would hold the command until something wrote to it.
  const auto pipe = folder / "pipe.csv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& unreadable : {folder / "gone.csv", folder, pipe}) {
    desktop.open_choice = unreadable;
    testing::expect_outcome(open(), nullptr, ("could not read " + unreadable.string()).c_str());
  }
}

TEST(OpenTextFileHeadless, TheCommandLineHasNoDialog) {
  HeadlessDesktop headless;
  auto platform = headless.platform();
  testing::expect_outcome(dispatch("open_text_file", json::object(), platform), nullptr, kNoWindowText);
}

}  // namespace
}  // namespace ravoline
