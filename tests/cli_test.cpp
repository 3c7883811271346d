// ravoline-cli as a script sees it: the answer on standard output, failures as status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct CliRun {
  int status;
  std::string output;
};

// Runs the CLI through the shell with `redirect` applied to its standard output.
CliRun run_cli(const std::string& arguments, const std::string& redirect = "") {
  const std::string command = std::string(RAVOLINE_CLI) + " " + arguments + " " + redirect + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Cli, AnswersOnStandardOutput) {
  const CliRun run = run_cli(R"(get_bias_spins_needed '{"currentSpins":40}')");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "60\n");
  EXPECT_EQ(run_cli(R"(get_bias_spins_needed '{"currentSpins":-1}')").status, 1);
  EXPECT_EQ(run_cli("nope").status, 1);
}

TEST(Cli, AnAnswerThatCannotBeWrittenIsAFailure) {
  EXPECT_EQ(run_cli(R"(get_bias_spins_needed '{"currentSpins":40}')", "> /dev/full").status, 1);
}

}  // namespace
