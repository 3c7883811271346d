// Every command's answer, byte for byte, on a set of recorded arguments, given as a JSON value and
// as the text the command line reads. The answers were
// recorded from the dispatcher as it stood before its JSON writer was rewritten: a changed key,
// field order, number text or error text shows here.
// Each line of the file: command TAB arguments TAB "answer" or "error" TAB the text.
// RAVOLINE_RECORD_ANSWERS=1 rewrites the texts from the current code; only for a figure that is
// meant to change, and the diff then shows exactly which answers moved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "call_text.h"
#include "command_cases.h"

namespace ravoline {
namespace {

const char* const kAnswersFile = RAVOLINE_TEST_FIXTURES_DIR "/answers.tsv";

struct Recorded {
  std::string command, args, kind, text;
};

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::vector<Recorded> read_recorded() {
  std::ifstream in(kAnswersFile);
  std::vector<Recorded> lines;
  for (std::string line; std::getline(in, line);) {
    auto f = split_tabs(line);
    f.resize(4);
    lines.push_back({f[0], f[1], f[2], f[3]});
  }
  return lines;
}

Recorded recorded_form(const Recorded& call, const CommandOutcome& outcome) {
  return outcome.ok ? Recorded{call.command, call.args, "answer", outcome.wire}
                    : Recorded{call.command, call.args, "error", outcome.error};
}

// The arguments as a JSON value.
Recorded answer_now(const Recorded& call) {
  return recorded_form(call, testing::run_command(call.command.c_str(), nlohmann::json::parse(call.args)));
}

// The arguments as the command line reads them: from their text.
Recorded answer_from_text(const Recorded& call) {
  testing::FakeDesktop desktop;
  auto platform = desktop.platform();
  return recorded_form(call, dispatch_arguments_text(call.command, call.args, platform));
}

// Where two long texts part, with a little of each around it.
std::string first_difference(const std::string& expected, const std::string& actual) {
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  const size_t from = i < 40 ? 0 : i - 40;
  return "at byte " + std::to_string(i) + "\n  recorded: ..." + expected.substr(from, 100) + "\n  now:      ..." +
         actual.substr(from, 100);
}

TEST(RecordedAnswers, EveryCommandAnswersAsRecorded) {
  const auto recorded = read_recorded();
  ASSERT_GT(recorded.size(), 100u) << "cannot read " << kAnswersFile;

  if (std::getenv("RAVOLINE_RECORD_ANSWERS")) {
    std::ofstream out(kAnswersFile, std::ios::trunc);
    for (const auto& call : recorded) {
      const auto now = answer_now(call);
      out << now.command << '\t' << now.args << '\t' << now.kind << '\t' << now.text << '\n';
    }
    GTEST_SKIP() << "recorded " << recorded.size() << " answers into " << kAnswersFile;
  }

  for (size_t line = 0; line < recorded.size(); ++line) {
    const auto& call = recorded[line];
    for (const auto& now : {answer_now(call), answer_from_text(call)}) {
      EXPECT_EQ(now.kind, call.kind) << "line " << line + 1 << " " << call.command << ": " << now.text;
      if (now.kind == call.kind && now.text != call.text)
        ADD_FAILURE() << "line " << line + 1 << " " << call.command << " " << first_difference(call.text, now.text);
    }
  }
}

}  // namespace
}  // namespace ravoline
