// How long `ravoline-cli` takes to start and answer a trivial call, against /bin/true, the
// cheapest program the system has: `cli_per_true` is the ratio of the two, run in turn. Each is
// timed by the processor time the child process used (loading, relocations and page faults
// included), so the figure holds on a machine busy with other work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Runs the program to its end with its output thrown away; the processor seconds it took.
double run_program(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (!failed) wait4(child, &status, 0, &usage);
  if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cannot run " + words[0]);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_CliStartPerTrue(benchmark::State& state) {
  double cli = 0, truth = 0;
  for (auto _ : state) {
    truth += run_program({"/bin/true"});
    const double this_run = run_program({RAVOLINE_CLI, "get_bias_spins_needed", R"({"currentSpins":40})"});
    cli += this_run;
    state.SetIterationTime(this_run);
  }
  state.counters["cli_per_true"] = cli / truth;
}
BENCHMARK(BM_CliStartPerTrue)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
