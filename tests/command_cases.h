#pragma once
// Shared by the command-table tests: a call with the answer it must give on the wire or the
// exact text it must reject with.
#include <gtest/gtest.h>

#include <ostream>

#include "dispatcher.h"
#include "fake_platform.h"

namespace ravoline::testing {

struct CommandCase {
  const char* name;
  const char* args;
  const char* answer;  // the answer on the wire, or nullptr when the call must reject
  const char* error;   // the rejection text when answer is nullptr
};

inline void PrintTo(const CommandCase& call, std::ostream* out) { *out << call.name << " " << call.args; }

// A call's outcome with its answer read back into a tree, for the tests that look inside it.
struct TestOutcome : CommandOutcome {
  nlohmann::ordered_json value;
};

// One call on a fresh recording desktop.
inline TestOutcome run_command(const char* name, const nlohmann::json& args) {
  FakeDesktop desktop;
  auto platform = desktop.platform();
  TestOutcome outcome{dispatch(name, args, platform), {}};
  if (outcome.ok) outcome.value = nlohmann::ordered_json::parse(outcome.wire);
  return outcome;
}

inline void expect_outcome(const CommandOutcome& outcome, const char* answer, const char* error) {
  if (answer) {
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.wire, answer);
  } else {
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, error);
  }
}

}  // namespace ravoline::testing
