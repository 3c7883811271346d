// "Export CSV" through save_text_file: the dialog's choice is where the text goes, a cancel writes
// nothing, and a suggested name never reaches outside the folder it is offered in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_cases.h"
#include "dispatcher.h"

namespace ravoline {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Each test gets its own folder under the temporary directory, named from the run's random seed
// and the test's name, so tests and repeated runs never share files; SetUp creates it and TearDown
// removes it with everything in it.
struct SaveTextFile : ::testing::Test {
  fs::path folder = fs::temp_directory_path() / ("ravoline-save-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  testing::FakeDesktop desktop;
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  // Sends save_text_file through dispatch on the fake desktop's platform; desktop.save_choice is
  // what the dialog answers, and left unset the outcome is null, as the cancel test shows.
  CommandOutcome save(const std::string& name, const std::string& content) {
    auto platform = desktop.platform();
    return dispatch("save_text_file", json{{"suggestedName", name}, {"content", content}}, platform);
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(SaveTextFile, WritesTheTextWhereThePlayerChoseAndAnswersThePath) {
  // An accented name in the chosen path checks that the path reaches the file and the answer as it
  // was chosen, the answer being that path as a JSON string.
  const auto file = folder / "Téléchargements ravoline.csv";
  desktop.save_choice = file;
  const auto outcome = save("ravoline_export_2025-01-15.csv", "Spin,Numéro\n1,5\n");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.wire, json(file.string()).dump());
  EXPECT_EQ(read(file), "Spin,Numéro\n1,5\n");
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"save dialog ravoline_export_2025-01-15.csv"}));
  // The write must leave no `.tmp` file beside the export.
  EXPECT_FALSE(fs::exists(fs::path(file).concat(".tmp")));

  // Over an older export: replaced whole.
  ASSERT_TRUE(save("ravoline_export_2025-01-15.csv", "Spin\n").ok);
  EXPECT_EQ(read(file), "Spin\n");
}

TEST_F(SaveTextFile, ACancelledDialogWritesNothing) {
  const auto outcome = save("ravoline_export_2025-01-15.csv", "Spin\n");
  testing::expect_outcome(outcome, "null", nullptr);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SaveTextFile, RefusesANameThatIsNotAPlainFileNameBeforeAnyDialog) {
  // Each of these, including the empty name and "..", is refused with its own name in the error
  // text, and the dialog is never opened.
  for (const char* name : {"../ravoline.csv", "/etc/ravoline.csv", "", ".."}) {
    testing::expect_outcome(save(name, "x"), nullptr, (std::string("not a plain file name: ") + name).c_str());
  }
  EXPECT_TRUE(desktop.calls.empty());
}

TEST_F(SaveTextFile, TellsWhyAFileCouldNotBeWritten) {
  // A folder that does not exist under the chosen path makes the write fail; the error names the
  // chosen path.
  desktop.save_choice = folder / "missing-folder" / "ravoline.csv";
  const auto outcome = save("ravoline.csv", "x");
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "could not write " + desktop.save_choice->string());
}

}  // namespace
}  // namespace ravoline
